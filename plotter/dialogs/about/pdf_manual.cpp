/*
 * Picks the manual file for a language and opens it with the desktop's handler, telling the user
 * when that fails.
 */
#include "about/pdf_manual.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include "win/messagebox.h"

QString pdfManualPath(const QString& folder, const QString& programName, const QString& localeName)
{
    const QString stem = folder + QLatin1Char('/') + programName + QStringLiteral("_manual_");
    // The first two letters are the language: "de_DE" gives "de".
    const QString localised = stem + localeName.left(2) + QStringLiteral(".pdf");
    if (QFileInfo::exists(localised))
        return localised;
    const QString german = stem + QStringLiteral("de.pdf");
    if (QFileInfo::exists(german))
        return german;
    // Returned without checking that it exists, so the caller has to test the path, as
    // openPdfManual does.
    return stem + QStringLiteral("en.pdf");
}

void openPdfManual(QWidget* parent, const QString& programName)
{
    const QString path = pdfManualPath(QCoreApplication::applicationDirPath(), programName, QLocale::system().name());
    // A desktop handler may accept a missing file without complaint.
    if (!QFileInfo::exists(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        win::MessageBox(parent, QStringLiteral("Cannot open pdf manual!"), programName,
                        win::MB_OK | win::MB_ICONINFORMATION);
}
