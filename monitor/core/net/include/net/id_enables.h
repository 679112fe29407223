#pragma once

#include "net/entry_points.h"
#include "net/message_sink.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The 11-bit (or LIN) identifiers the receive handle delivers: what the user
// wants (edited) and what is, or is to be, enabled on the handle (active).
namespace net {

inline constexpr int kIdTableSize = 2048;

enum IdState : std::uint8_t {
    kIdDisabled = 0,
    kIdToDisable = 1,
    kIdToEnable = 2,
    kIdEnabled = 3,
};

struct IdEnableTables {
    std::array<std::uint8_t, kIdTableSize> edited{};  // 0 or kIdToEnable
    std::array<std::uint8_t, kIdTableSize> active{};
    std::uint32_t enabledCount = 0;
    bool firstStart = true;

    void Clear();
    // Every identifier enabled (a profile without a valid map).
    void EnableAll(int count);
    // Copies the edited table to the active one (the net opens).
    void ActivateEdited();
};

// The limit of a typed identifier.
std::int64_t IdLimit(bool linMode, bool is29);

struct IdRangeFields {
    std::string from;
    std::string to;
    bool is29 = false;
    bool decimal = false;  // identifiers are shown in decimal
};
struct TypedIdRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    bool is29 = false;
};
// The range the From and To fields give. A value that is not a number,
// negative or above the limit counts as empty; both empty gives the whole
// range, one empty the other, and reversed bounds are swapped.
TypedIdRange ReadIdRangeFields(const IdRangeFields& fields, bool linMode);

// "&Add >" of an 11-bit range: identifiers not yet wanted become wanted.
// Returns how many were added.
int AddIdRange(IdEnableTables& tables, const TypedIdRange& range);
// "< &Del" of an 11-bit range. Not running, the identifiers are simply off;
// while running only enabled identifiers wait for removal. The count falls
// only for identifiers that were enabled. Returns how many were removed.
int DeleteIdRange(IdEnableTables& tables, const TypedIdRange& range, bool running);

// The answer of the CANopen identifiers dialog: per identifier 1 to
// disable, 2 to enable, anything else to leave. Identifier 2047 is never
// changed here. Returns whether anything changed.
bool ApplyWantedIdStates(IdEnableTables& tables, const std::array<std::uint8_t, kIdTableSize>& wanted, bool running);

// The progress window of a long enable run.
class IdEnableProgress {
public:
    virtual ~IdEnableProgress() = default;
    virtual void Show(int total) = 0;
    virtual bool Cancelled() = 0;
    // Text and position of the identifier in hand; pending events run.
    virtual void Step(const std::string& text, int position) = 0;
    virtual void Close() = 0;
};

struct IdEnableLimits {
    std::chrono::milliseconds progressDelay{300};
    // How long a call answered with "no system resources" is repeated
    // before that answer counts as a failure.
    std::chrono::milliseconds resourceRetry{2000};
};

// Brings the receive handle in line with the active table; failures are
// asked about with Abort, Retry and Ignore.
void ApplyIdEnables(IdEnableTables& tables, const NetEntryPoints& vylan, VYLAN_HANDLE rxHandle, MessageSink& sink,
                    IdEnableProgress* progress, const IdEnableLimits& limits = {});

// The runs of enabled identifiers of the active table ("%3.3X - %3.3X" or
// "%4.4d - %4.4d") with their bounds, as the ID filter list shows them.
struct IdRangeLine {
    std::string text;
    std::int32_t first = 0;
    std::int32_t last = 0;
};
std::vector<IdRangeLine> EnabledIdRuns(const IdEnableTables& tables, bool decimal);

// The text of a VYLAN result for messages.
std::string ResultText(VYLAN_RESULT result);

}  // namespace net
