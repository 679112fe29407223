#pragma once

#include <QFont>
#include <QString>

#include <optional>

// The script runner's five settings, kept in the registry under
// HKEY_CURRENT_USER\Software\Orvek\Macrune and read afresh at every use.
// Texts are REG_SZ in UTF-8 (paths and font names may hold any character);
// BgBrush is REG_SZ "true" or "false", and a REG_DWORD is read too. A value
// of another type counts as absent.
namespace macrune {

inline constexpr char kEditorName[] = "editorName";
inline constexpr char kDefaultPath[] = "defaultPath";
inline constexpr char kPythonPath[] = "PythonPath";
inline constexpr char kFont1[] = "Font1";
inline constexpr char kBgBrush[] = "BgBrush";

// The editor when none is set: the desktop's opener for the script.
inline constexpr char kDefaultEditor[] = "xdg-open";

std::optional<QString> readSetting(const char* name);
QString readSetting(const char* name, const QString& fallback);
bool readBoolSetting(const char* name, bool fallback);
// False when the registry could not store the value.
bool writeSetting(const char* name, const QString& text);
bool writeBoolSetting(const char* name, bool value);

// The registered interpreter (the default value of the machine key
// SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\Python.exe) when it is
// a non-empty text, else "python3" found on the search path.
QString defaultPythonPath();
// The interpreter a start runs: PythonPath, or defaultPythonPath when empty.
QString pythonCommand();

// The font of a Font1 text, when it parses and names a family.
std::optional<QFont> usableFont(const QString& text);
// The font of a new text view with no further settings.
QFont defaultConsoleFont();

}  // namespace macrune
