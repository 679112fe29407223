/*
 * Finds the help file and other programs in a list of folders and shows the help.
 * ProgramSearchFolders supplies the usual list, with the program's own folder before those in
 * PATH. ShowHelp uses FindHelpFile and either reports what it found or opens it through the given
 * opener.
 */
#include "shell/help_file.h"

#include "shell/new_instance.h"
#include "win/messagebox.h"

#include <QString>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace {

constexpr std::size_t kPathLimit = 259;
constexpr const char* kHelpFiles[] = {"Lumora_online_help.chm", "Hexmir_online_help.chm", "Lumora_manual_de.pdf",
                                      "Lumora_manual_en.pdf"};

bool endsWith(const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace

std::vector<std::string> ProgramSearchFolders()
{
    std::vector<std::string> folders;
    const std::string program = OwnProgramPath();
    if (!program.empty())
        folders.push_back(std::filesystem::path(program).parent_path().string());
    if (const char* path = std::getenv("PATH")) {
        std::istringstream list(path);
        std::string folder;
        while (std::getline(list, folder, ':'))
            if (!folder.empty())
                folders.push_back(folder);
    }
    return folders;
}

std::string FindHelpFile(const std::vector<std::string>& folders)
{
    // Names form the outer loop, so the order of names outweighs that of folders: the first name
    // in the last folder wins over the second name in the first folder.
    for (const char* name : kHelpFiles)
        for (const auto& folder : folders) {
            const std::string path = (std::filesystem::path(folder) / name).string();
            std::error_code error;
            // The error_code overload makes an unreadable folder count as no match instead of
            // throwing.
            if (path.size() <= kPathLimit && std::filesystem::is_regular_file(path, error))
                return path;
        }
    return {};
}

bool ShowHelp(QWidget* parent, bool checkOnly, const std::vector<std::string>& folders, const UrlOpener& open)
{
    const std::string file = FindHelpFile(folders);
    // Only answers whether a help file exists, without any message.
    if (checkOnly)
        return !file.empty();
    const auto tell = [parent](const char* text) {
        win::MessageBox(parent, QString::fromLatin1(text), QStringLiteral("Lumora"),
                        win::MB_OK | win::MB_ICONINFORMATION);
    };
    if (file.empty())
        tell("Help file not found.");
    else if (endsWith(file, ".chm"))
        // There is no HTML Help viewer to show a compiled help file.
        tell("Cannot start help browser.");
    else if (!open(QUrl::fromLocalFile(QString::fromStdString(file))))
        tell("Cannot start pdf viewer.");
    // True means a file was found, even if it could not be shown.
    return !file.empty();
}

std::string FindProgram(const std::string& program, const std::vector<std::string>& folders)
{
    for (const auto& folder : folders) {
        const std::string path = (std::filesystem::path(folder) / program).string();
        std::error_code error;
        // Both tests are needed, since a folder can also pass the X_OK check.
        if (std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}
