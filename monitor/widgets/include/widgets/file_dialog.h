#pragma once

#include <QFileDialog>
#include <QStringList>

// The multiple-selection open dialog for log files: every selected file
// comes back as folder plus name, however many there are.
class CFECFileDialog : public QFileDialog {
    Q_OBJECT
public:
    CFECFileDialog(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);
    // The chosen files after an accepted run, in the order shown.
    QStringList SelectedFiles() const;
};
