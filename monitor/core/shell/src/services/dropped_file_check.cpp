/*
 * Sorts dropped paths into folders and files with an unsuitable ending, collecting the problems of
 * the whole list instead of stopping at the first.
 */
#include "dropped_file_check.h"

#include <QString>

#include <filesystem>

DroppedFileProblems CheckLogFiles(const std::vector<std::string>& files, bool lin)
{
    DroppedFileProblems problems;
    for (const auto& file : files) {
        std::error_code error;
        // The error overload does not throw; a path that does not exist counts as no folder and is
        // judged by its name alone.
        if (std::filesystem::is_directory(file, error)) {
            problems.directory = true;
            continue;
        }
        const QString name = QString::fromStdString(file);
        const bool log = name.endsWith(lin ? ".linlog" : ".qrmlog", Qt::CaseInsensitive);
        if (!log && !name.endsWith(".txt", Qt::CaseInsensitive))
            problems.unsupportedExtension = true;
    }
    return problems;
}
