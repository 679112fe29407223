#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace processing {

// The VYLAN events a trigger condition reacts to. anyState and
// anySingleError are derived: set when none of the specific state or error
// kinds is chosen.
struct TriggerEventCondition {
    bool vyev_baud = false;  // bit-rate change
    bool vyev_cs = false;  // controller state
    bool vyev_cs_off = false;
    bool vyev_cs_pas = false;
    bool vyev_cs_wrn = false;
    bool vyev_cs_ok = false;
    bool vyev_cs_lst = false;
    bool vyev_se = false;  // single errors
    bool vyev_se_bit = false;
    bool vyev_se_frm = false;
    bool vyev_se_stf = false;
    bool vyev_se_oth = false;
    bool anyState = false;
    bool anySingleError = false;

    void DeriveAny();
    bool operator==(const TriggerEventCondition&) const = default;
};

// A frame condition as the user sets it, followed by the matcher that
// Compile makes of it for the frame test of the intake.
struct TriggerFrameCondition {
    std::int32_t can_id_from = -1;  // -1 = open
    std::int32_t can_id_to = -1;
    bool can_id_from_hex = false;
    bool can_id_to_hex = false;
    std::int32_t can_len = -1;  // -1 = any length
    bool can_29Bit = false;
    bool can_rtr = false;
    std::array<bool, 8> can_valid{};
    std::array<std::uint8_t, 8> can_data{};
    std::array<std::uint8_t, 8> can_mask{};
    std::array<std::uint8_t, 8> can_maskNE{};

    struct Compiled {
        bool exactLength = false;
        bool maskActive = false;
        bool maskNeActive = false;
        std::int32_t idFrom = 0;  // with 0x20000000 for 29-bit conditions
        std::int32_t idTo = 0;
        std::uint32_t lengthValue = 0;  // DLC, 0x10 for remote frames
        std::int32_t minimumLength = 0;
        std::array<std::uint8_t, 8> value{};
        std::array<std::uint8_t, 8> mask{};
        std::array<std::uint8_t, 8> neValue{};
        std::array<std::uint8_t, 8> neMask{};
        bool operator==(const Compiled&) const = default;
    } compiled;

    void Compile();
    // The one-line description used in log headers.
    std::string Summary() const;
    bool operator==(const TriggerFrameCondition&) const = default;
};

// What the log writer copies into the log header about the interface.
struct TriggerInterfaceCopy {
    std::uint64_t timestampFrequency = 0;  // 0 none, all bits set: deselected by the user
    std::uint8_t controllerType = 255;  // 255 unknown
    std::uint32_t controllerClock = 0;  // Hz, 0 unknown
    std::uint32_t boardSerial = 0;  // 0 unknown
    bool singleErrorEnabled = false;
    bool operator==(const TriggerInterfaceCopy&) const = default;
};

// The output (log file) part of the settings; copied on its own by
// SetOutputSettings and GetOutputSettings.
struct TriggerOutputSettings {
    bool output_check = false;
    bool prependdate_check = false;
    bool overwrite_check = false;
    bool append_check = false;
    bool convert_check = false;
    std::string filename;
    bool splitnumber_check = false;
    std::int32_t splitnumber_value = -1;
    bool splitsize_check = false;
    std::int32_t splitsize_value = -1;  // kilobytes
    bool splitdur_check = false;
    std::int32_t splitdur_value = -1;  // seconds
    bool splitcirc_check = false;
    std::int32_t splitcirc_value = -1;
    bool operator==(const TriggerOutputSettings&) const = default;
};

enum TriggerState : std::int32_t {
    kTriggerNone = 0,
    kTriggerWaiting = 1,
    kTriggerTriggered = 2,
    kTriggerDelay = 3,
    kTriggerEnded = 4,
};

// Everything the trigger and logging dialog sets, and the run state of one
// trigger run. The evaluation during a run belongs to the frame intake.
class CTriggerSettings {
public:
    CTriggerSettings();

    // Start conditions.
    bool staticViewMode = false;  // input of Validate only
    bool autorestart_check = false;
    bool preceding_check = false;
    std::int32_t preceding_value = -1;
    bool start_can_check = false;
    TriggerFrameCondition startFrame;
    bool start_vyev = false;
    TriggerEventCondition startEvent;

    // End conditions.
    bool number_check = false;
    std::int32_t number_value = -1;
    bool time_check = false;
    std::int32_t time_value = -1;  // milliseconds
    bool end_can_check = false;
    TriggerFrameCondition endFrame;
    bool end_vyev = false;
    TriggerEventCondition endEvent;
    bool buffer_check = false;
    bool endwostart_check = false;
    bool framestrail_check = false;
    std::int32_t framestrail_value = -1;
    bool timetrail_check = false;
    std::int32_t timetrail_value = -1;  // milliseconds

    TriggerOutputSettings output;
    TriggerInterfaceCopy interfaceCopy;
    std::int32_t dialogTabIndex = 0;  // not stored in the profile

    // Run state (not stored in the profile).
    bool triggerMode = false;
    bool instantLogging = false;
    std::int32_t state = kTriggerNone;
    bool waitingForStart = false;
    bool endPhase = false;
    bool trailing = false;
    bool noEndCondition = false;
    std::int32_t endFrameCounter = 0;
    std::int32_t trailingFrameCounter = 0;
    std::uint32_t triggerTick = 0;
    std::uint32_t delayTick = 0;
    bool loggingNow = false;
    bool hasEndConditions = false;
    bool hasTrailing = false;
    std::array<std::string, 5> stateNames;

    bool Validate(std::string* message);
    bool Arm(std::string* message);
    void Rearm();
    void FormatStateText(std::int32_t state, std::string& text) const;
    std::string StartSummary() const;
    std::string EndSummary() const;

    void SetOutputSettings(const CTriggerSettings& source);
    void GetOutputSettings(CTriggerSettings& destination) const;

    // The sections "Trig start", "Trig end" and "Trig output" of a profile.
    void WriteProfile(const std::string& file) const;
    void ReadProfile(const std::string& file);

private:
    void switchOffZeroValues();
};

// Control identifiers of the dialog's data, mask and not-equal-mask rows.
int DataByteEditId(int byteIndex);
int MaskByteEditId(int byteIndex);
int MaskNeByteEditId(int byteIndex);

}  // namespace processing
