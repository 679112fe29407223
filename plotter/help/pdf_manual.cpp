#include "help/pdf_manual.h"

#include "win/messagebox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

QString pdfManualPath(const QString& folder, const QString& programName, const QString& language)
{
    const QString stem = folder + QLatin1Char('/') + programName + QStringLiteral("_manual_");
    for (const QString& candidate : {language, QStringLiteral("de")}) {
        const QString path = stem + candidate + QStringLiteral(".pdf");
        if (QFileInfo::exists(path))
            return path;
    }
    return stem + QStringLiteral("en.pdf");
}

void openPdfManual(QWidget* parent, const QString& programName)
{
    const QString path =
        pdfManualPath(QCoreApplication::applicationDirPath(), programName, QLocale::system().name().left(2));
    // The desktop's opener starts (and so reports success) even for a file
    // that is not there, so a missing manual is told here.
    if (!QFileInfo::exists(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        win::MessageBox(parent, QStringLiteral("Cannot open pdf manual!"), programName,
                        win::MB_OK | win::MB_ICONINFORMATION);
}
