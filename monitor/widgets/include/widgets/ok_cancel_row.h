#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QPushButton;

// Adds the dialog's closing row to layout: OK (the default button, control 1)
// and Cancel (control 2) at the right, which accept and reject the dialog.
// Returns the OK button, for dialogs that enable it only after a change.
QPushButton* AddOkCancelRow(QDialog& dialog, QBoxLayout& layout, const QString& cancelText);
