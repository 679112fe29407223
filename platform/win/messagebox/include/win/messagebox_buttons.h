#pragma once

#include <QMessageBox>

// For Qt programs whose boxes have buttons no Win32 set offers (OK and
// Abort), with the same rule as win::MessageBox: with ORVEK_MESSAGEBOX=stderr
// (or without a QApplication) caption and text go to standard error and
// defaultButton is the answer. defaultButton is also the one Escape takes,
// and closing the box gives it.
namespace win {

QMessageBox::StandardButton messageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                       const QString& text, QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton defaultButton);

}  // namespace win
