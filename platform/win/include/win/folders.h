#pragma once

#include <filesystem>

// The folders a program of the suite uses; each is created on first use.
namespace win {

// $ORVEK_CONFIG_DIR, else $XDG_CONFIG_HOME/orvek, else ~/.config/orvek.
std::filesystem::path settingsFolder();
// $ORVEK_RUNTIME_DIR, else $XDG_RUNTIME_DIR/orvek, else /tmp/orvek-<uid>.
std::filesystem::path runtimeFolder();
// The per-user application-data folder (where Lumora.ini lives).
std::filesystem::path appDataFolder();

}  // namespace win
