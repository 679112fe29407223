#pragma once

#include "vylan/vylan.h"

#include <cstdint>
#include <string>

// What the about dialog reports, gathered by the main window when the
// dialog opens.
struct AboutFacts {
    std::uint32_t versionMajor = 0;
    std::uint32_t versionMinor = 0;
    // An empty plug-in name means no plug-in is active.
    std::string pluginName;
    std::string pluginVersion;

    bool netOpen = false;
    std::int32_t netNumber = 0;
    bool linMode = false;
    // Version words: major in bits 12..15, minor in 8..11, patch in 0..7.
    std::uint16_t hardware = 0;
    std::uint16_t firmware = 0;
    std::uint16_t firmware2 = 0;
    std::uint16_t driver = 0;
    std::uint16_t library = 0;
    std::uint16_t boardStatus = 0;
    std::string boardName;
    std::uint32_t features = 0;
    bool timestampsUsable = false;
    std::uint64_t timestampFrequency = 0;
    // Passed on to the feature letters as their "Rf" and "Ts" arguments.
    bool filterMarker = false;
    bool timestampsInUse = false;
    // Hides the net label and number, and the hint to press start.
    bool noNetLayout = false;

    bool detailsValid = false;
    BitrateDetails details{};
    BitrateSettingRecord setting{};
    std::string controllerText;
    std::string serialText;
};

// "%1X.%1X.%02X" of the word's major, minor and patch fields.
std::string FormatVersionWord(std::uint16_t word);
// The board name without a leading "CAN_" when more follows it.
std::string ShortBoardName(const std::string& name);
// The bit-rate setting in force with its timing details.
std::string FormatBitrateSetting(const BitrateDetails& details, const BitrateSettingRecord& setting, bool linMode);
// The whole information text of the dialog.
std::string BuildAboutText(const AboutFacts& facts);
// The text as the clipboard gets it: CR LF line ends and no tabs.
std::string CopyInfoText(const std::string& text);
