#pragma once

#include <string>
#include <vector>

// Which of a set of named files the monitor can open, and in which order:
// binary logs, send lists and text files, pre-trigger files before the
// files they belong to.
namespace logview {

struct LogFileName {
    std::string path;
    std::string name;  // without folder and extension
    std::string baseName;  // the name with every "-pretrig" removed
    bool preTrigger = false;
    std::string extension;  // with the dot
    std::string folder;  // with its trailing separator

    explicit LogFileName(const std::string& fullPath);
};

// Files of one recording stay together, its pre-trigger file first; other
// files by name, then by extension.
bool LogNameLess(const LogFileName& a, const LogFileName& b);

struct CollectedFiles {
    std::vector<std::string> files;  // the accepted ones, in LogNameLess order
    bool otherFiles = false;  // a file of another extension was met
    bool folder = false;  // a folder was met
};

// Names that match nothing on disk are skipped; with checkOnly nothing is
// collected, only the flags are set.
CollectedFiles CollectLogFiles(const std::vector<std::string>& names, bool linMode, bool checkOnly = false);

// The bookmark file of a log: its folder and name with ".qrmbm"; empty
// when the path has no folder or no name.
std::string BookmarkPathOfLog(const std::string& logPath);

}  // namespace logview
