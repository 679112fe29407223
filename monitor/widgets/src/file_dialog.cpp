/*
 * Multi-file open dialog whose SelectedFiles turns each chosen name into an absolute path,
 * resolved against the dialog's current folder, with the platform's own separators.
 */
#include "widgets/file_dialog.h"

#include <QDir>

CFECFileDialog::CFECFileDialog(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
    : QFileDialog(parent, caption, folder, filter)
{
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
}

QStringList CFECFileDialog::SelectedFiles() const
{
    QStringList files;
    for (const QString& file : selectedFiles())
        files << QDir::toNativeSeparators(QDir(directory()).absoluteFilePath(file));
    return files;
}
