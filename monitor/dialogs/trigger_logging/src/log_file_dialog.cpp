/*
 * Lets the user pick a log file for saving and closes only when the name passes a check. A name
 * that looks like part of a series is refused outright; a name with existing files needs the
 * user's consent. Either refusal leaves the chooser open for another try.
 */
#include "dialogs/log_file_dialog.h"

#include "dialogs/trigger_logging_input.h"
#include "processing/log_writer.h"
#include "win/messagebox.h"

#include <QFileInfo>

CLogFileDialog::CLogFileDialog(QWidget* parent, bool linMode, const QString& fileName, const QString& initialFolder)
    : QFileDialog(parent), linMode_(linMode)
{
    setAcceptMode(AcceptSave);
    setOption(DontUseNativeDialog);
    // OnFileNameOK asks about the file and its split files together, so Qt's own question would be
    // a second one.
    setOption(DontConfirmOverwrite);
    setDefaultSuffix(linMode ? QStringLiteral("linlog") : QStringLiteral("qrmlog"));
    setNameFilters({linMode ? QStringLiteral("Logfiles (*.linlog)") : QStringLiteral("Logfiles (*.qrmlog)"),
                    QStringLiteral("All files (*)")});
    // The initial folder counts only without a file name.
    if (fileName.isEmpty()) {
        if (!initialFolder.isEmpty())
            setDirectory(initialFolder);
    } else {
        selectFile(fileName);
    }
}

void CLogFileDialog::accept()
{
    const QStringList files = selectedFiles();
    if (files.isEmpty() || OnFileNameOK(files.first()))
        QFileDialog::accept();
}

bool CLogFileDialog::OnFileNameOK(const QString& path)
{
    const QString caption = QStringLiteral("Select output file");
    // Only the last path component is tested, so folder names cannot cause a refusal.
    if (dialogs::IsSeriesFileName(QFileInfo(path).fileName().toStdString())) {
        win::MessageBox(this,
                        QStringLiteral("A file of this pattern is possibly a 'split' or 'prepend' series and should "
                                       "not be used.\nEnter or select the base file name of the series instead."),
                        caption, win::MB_OK | win::MB_ICONWARNING);
        return false;
    }
    const std::string file = path.toStdString();
    // One hit in either mode is enough to ask, and any answer but OK keeps the chooser open.
    if (processing::LogFileExists(file, false, linMode_) || processing::LogFileExists(file, true, linMode_)) {
        return win::MessageBox(this,
                               QStringLiteral("The output file or some split files already exist.\nDo you want to "
                                              "select the file anyway?"),
                               caption, win::MB_OKCANCEL | win::MB_ICONWARNING) == win::IDOK;
    }
    return true;
}
