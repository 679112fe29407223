/*
 * Copies the settings into the form when the dialog is built and back to the registry when it is
 * accepted. In between, the buttons change only the form's fields and dialogFont, so leaving by
 * Cancel drops the edits. The browse and default slots are not connected here: the form's setupUi
 * finds them by their names.
 */
#include "mdialog_options.h"

#include "macrune_settings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>

namespace {

// Interpreters and editors are programs of any name: the dialog lists
// executable files (and folders to move through), whatever their names.
QString chooseProgram(QWidget* parent, const QString& title, const QString& start)
{
    QFileDialog dialog(parent, title, start);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);  // native dialogs ignore the executable filter
    dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDot);
    if (QFileInfo(start).isFile())
        dialog.selectFile(start);
    // An empty result means cancelled, and the callers then leave their field alone.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace

MDialogOptions::MDialogOptions(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                          Qt::WindowCloseButtonHint)
{
    setupUi(this);
    using namespace macrune;
    lineEditEditorFile->setText(readSetting(kEditorName, QLatin1String(kDefaultEditor)));
    lineEditDefaultPath->setText(readSetting(kDefaultPath, QString()));
    checkBoxBackgroundImage->setChecked(readBoolSetting(kBgBrush, true));
    lineEditPythonPath->setText(readSetting(kPythonPath, QString()));
    // The field stays empty when no path is set, and the fallback shows only as a placeholder. It
    // is therefore not stored by OK, and pythonCommand goes on looking it up at each call.
    lineEditPythonPath->setPlaceholderText(QStringLiteral("(default: %1)").arg(defaultPythonPath()));
    showFont(usableFont(readSetting(kFont1, QString())).value_or(defaultConsoleFont()));
    // Done after the fields are filled; takes the larger of hint and form size per direction: a
    // hint of 450 x 260 against 481 x 230 gives 481 x 260.
    setFixedSize(sizeHint().expandedTo(size()));
}

// OK reaches this override because accept is virtual in QDialog; the base call comes last, as it
// closes the dialog.
void MDialogOptions::accept()
{
    using namespace macrune;
    writeSetting(kEditorName, lineEditEditorFile->text());
    writeSetting(kDefaultPath, lineEditDefaultPath->text());
    writeSetting(kPythonPath, lineEditPythonPath->text());
    writeSetting(kFont1, dialogFont.toString());
    writeBoolSetting(kBgBrush, checkBoxBackgroundImage->isChecked());
    QDialog::accept();
}

void MDialogOptions::showFont(const QFont& font)
{
    // The label shows only the family, so the full font with size and style is kept here for
    // accept and for the next font dialog.
    dialogFont = font;
    labelFont->setText(font.family());
}

void MDialogOptions::on_pushButtonBrowseFont_clicked()
{
    bool chosen = false;
    const QFont font = QFontDialog::getFont(&chosen, dialogFont, this);
    if (chosen)
        showFont(font);
}

void MDialogOptions::on_pushButtonBrowseEditor_clicked()
{
    const QString file = chooseProgram(this, QStringLiteral("Select Editor for Python"),
                                       QFileInfo(lineEditEditorFile->text()).absoluteFilePath());
    if (!file.isEmpty())
        lineEditEditorFile->setText(QDir::toNativeSeparators(file));
}

void MDialogOptions::on_pushButtonBrowseDefaultPath_clicked()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Select Directory for Python Scripts"),
                                          lineEditDefaultPath->text(), QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        lineEditDefaultPath->setText(QDir::toNativeSeparators(folder));
}

void MDialogOptions::on_pushButtonDefaultPy_clicked()
{
    // Unlike clearing the field, this writes the path out, so OK stores it as a fixed choice.
    lineEditPythonPath->setText(macrune::defaultPythonPath());
}

void MDialogOptions::on_pushButtonBrowsePy_clicked()
{
    const QString start =
        lineEditPythonPath->text().isEmpty() ? macrune::defaultPythonPath() : lineEditPythonPath->text();
    const QString file = chooseProgram(this, QStringLiteral("Select Path to Python"), start);
    if (!file.isEmpty())
        lineEditPythonPath->setText(QDir::toNativeSeparators(file));
}

void MDialogOptions::on_pushButtonDefaultFont_clicked()
{
    showFont(macrune::defaultConsoleFont());
}
