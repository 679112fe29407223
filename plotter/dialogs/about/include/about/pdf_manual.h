#pragma once

#include <QString>

class QWidget;

// Opens the program's PDF manual in the language of the system locale
// ("<program>_manual_<xx>.pdf" beside the program), else the German, else
// the English one, with the desktop's handler; says so when that fails.
void openPdfManual(QWidget* parent, const QString& programName);

// The manual the call above opens, for a locale name such as "de_DE".
QString pdfManualPath(const QString& folder, const QString& programName, const QString& localeName);
