#pragma once

#include <filesystem>
#include <string>

// The folders a program of the suite uses; each is created on first use.
namespace win {

// $ORVEK_CONFIG_DIR, else $XDG_CONFIG_HOME/orvek, else ~/.config/orvek.
std::filesystem::path settingsFolder();
// $ORVEK_RUNTIME_DIR, else $XDG_RUNTIME_DIR/orvek, else /tmp/orvek-<uid>;
// made with mode 0700 when missing.
std::filesystem::path runtimeFolder();
// What makes a runtime folder unsafe to hold sockets and locks ("runtime
// folder /x is a symbolic link"), or "" when it is a folder of this user
// that no other user may write to.
std::string runtimeFolderProblem(const std::filesystem::path& folder);
// The per-user application-data folder (where Lumora.ini lives).
std::filesystem::path appDataFolder();

}  // namespace win
