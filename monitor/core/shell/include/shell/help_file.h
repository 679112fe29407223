#pragma once

#include <QUrl>

#include <functional>
#include <string>
#include <vector>

class QWidget;

// The monitor's help: the first of "Lumora_online_help.chm",
// "Hexmir_online_help.chm", "Lumora_manual_de.pdf" and
// "Lumora_manual_en.pdf" found in the program's folder or a folder of PATH.

// The program's folder, then the folders of PATH.
std::vector<std::string> ProgramSearchFolders();
// The first help file in the folders, or "" for none.
std::string FindHelpFile(const std::vector<std::string>& folders);

using UrlOpener = std::function<bool(const QUrl&)>;
// With checkOnly only tells whether a help file exists; otherwise opens it
// (a PDF with the desktop's viewer) or tells why it cannot, over parent.
bool ShowHelp(QWidget* parent, bool checkOnly, const std::vector<std::string>& folders, const UrlOpener& open);

// The first executable named program in the folders, or "" for none.
std::string FindProgram(const std::string& program, const std::vector<std::string>& folders);
