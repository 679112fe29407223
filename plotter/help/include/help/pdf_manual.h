#pragma once

#include <QString>

class QWidget;

// The manual in folder: <program>_manual_<language>.pdf, else the German
// one, else the English one (which need not exist).
QString pdfManualPath(const QString& folder, const QString& programName, const QString& language);

// Opens the manual beside the program, for the system locale's language,
// with the desktop's default handler. When there is none, or it cannot be
// opened, an information box titled with the program name says so.
void openPdfManual(QWidget* parent, const QString& programName);
