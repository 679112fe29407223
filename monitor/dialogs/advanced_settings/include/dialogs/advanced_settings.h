#pragma once

#include <array>
#include <cstdint>
#include <string>

// The monitor's advanced settings: one global record, kept in the section
// "settings" of every profile and of the monitor INI file. The advanced
// settings dialog edits a copy; the change flags tell the main window what
// to apply after it (it clears each flag once applied). Priority, the width
// reset request and the change flags are never stored.
struct CAdvancedSettings {
    static constexpr std::uint32_t kBackBufferMinimum = 1000;
    static constexpr std::uint32_t kBackBufferMaximum = 5000000;
    static constexpr std::uint32_t kBackBufferProfileDefault = 100000;
    // The longest Linux path (PATH_MAX without its terminating zero).
    static constexpr std::size_t kIdDescriptionLimit = 4095;
    // The fixed columns: 0 "Frame-No", 1 "Trg", 2 "Absolute Time",
    // 3 "RelTime", 4 "Description", 5 "Id&Data" (always visible), 6 "Text".
    static constexpr int kFixedColumns = 7;

    std::uint32_t backbuffer = kBackBufferMinimum;  // frames kept for scroll-back and trigger
    std::int32_t priority = 0;  // 0 normal, 1 raised, 2 high
    std::string id2description;  // path of the ID description file
    // The profile named a longer path than a file can have; none was taken,
    // so that no other file is loaded in its place.
    bool id2descriptionRefused = false;
    bool backbufferChanged = false;
    bool priorityChanged = false;
    bool id2descriptionChanged = false;
    bool prioritySetByCommandLine = false;
    std::array<std::int32_t, kFixedColumns> colvisible{1, 1, 1, 1, 1, 1, 1};  // 0 hidden
    std::array<std::int32_t, kFixedColumns> colarrange{0, 1, 2, 3, 4, 5, 6};  // display order
    bool lock_colwidth = false;
    bool tooltips = false;
    bool timeout = false;  // "static timeout"
    bool resetWidth = false;
    bool gridlines = false;
    bool colvisibleChanged = false;
    bool colarrangeChanged = false;
    bool lock_colwidthChanged = false;
    bool tooltipsChanged = false;
    bool timeoutChanged = false;
    bool gridlinesChanged = false;
    bool AbstimeDate = false;
    bool IRIG_BTime = true;
    bool HardwareTimestamp = true;
    bool HardwareSendSchedule = true;
    bool TZLocal = true;
    std::int32_t TZOffset = 0;  // minutes added to UTC when TZLocal is off
    bool timeDisplayChanged = false;

    // Writes the section "settings" into the INI file; false when the file
    // could not be written.
    bool WriteProfile(const std::string& file) const;
    // Reads the section with its defaults (an empty name gives them all)
    // and its bounds; priority and the flags are left as they are.
    void ReadProfile(const std::string& file);

    bool operator==(const CAdvancedSettings&) const = default;
};

// Clamps a frame count to what the capture buffer accepts.
std::uint32_t ClampBackBuffer(std::int64_t frames);
