/*
 * Keeps the table of identifiers the receive handle should deliver and brings the driver in line
 * with it. The table has two arrays: edited holds the wanted set that ActivateEdited copies into
 * active, while active also holds the pending states. Adding or deleting identifiers marks them
 * there and adjusts enabledCount at once; ApplyIdEnables later makes the driver calls and settles
 * each mark, correcting the count where a call fails or the run is aborted. The range helpers turn
 * typed fields into bounds and the table back into display lines.
 */
#include "net/id_enables.h"

#include "processing/interface_texts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace net {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int64_t kLinIdLimit = 63;
constexpr std::int64_t kId29Limit = 0x1FFFFFFF;
constexpr std::int64_t kId11Limit = 2047;
constexpr VYLAN_RESULT kNoSystemResources = VYLAN_INSUFFICIENT_RESOURCES;

// -1 for an empty field, a text that is not wholly a number, a negative
// value or one above the limit: none of them may index a table.
std::int64_t readIdField(const std::string& text, bool decimal, std::int64_t limit)
{
    if (text.empty())
        return -1;
    // strtoll leaves errno alone on success, so an old ERANGE would reject a good number if it
    // were not cleared here.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, decimal ? 10 : 16);
    if (end == text.c_str() || errno == ERANGE || value < 0 || value > limit)
        return -1;
    return value;
}

std::string formatted(const char* format, int id, VYLAN_RESULT result)
{
    char text[160];
    std::snprintf(text, sizeof text, format, id, unsigned(result), ResultText(result).c_str());
    return text;
}

// A call repeated while the driver lacks resources, for at most the limit.
template <typename Call>
VYLAN_RESULT callWithRetry(Call call, std::chrono::milliseconds limit)
{
    // The first call is made before the deadline is looked at, so a limit of zero still gives one
    // try. Any result other than lack of resources ends the loop at once.
    const auto deadline = Clock::now() + limit;
    VYLAN_RESULT result = call();
    while (result == kNoSystemResources && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        result = call();
    }
    return result;
}

// One pass over the table. Once aborted is set, by the user's Abort or a cancelled progress
// display, the remaining pending identifiers are still visited but get no driver call: they fall
// back to the state they had before they were marked.
struct ApplyRun {
    IdEnableTables& tables;
    const NetEntryPoints& vylan;
    VYLAN_HANDLE rxHandle;
    MessageSink& sink;
    IdEnableProgress* progress;
    IdEnableLimits limits;
    int total = 0;
    int handled = 0;
    bool aborted = false;
    bool progressShown = false;
    Clock::time_point started = Clock::now();

    void showProgress(int id)
    {
        if (aborted || !progress)
            return;
        if (!progressShown && Clock::now() - started > limits.progressDelay) {
            progress->Show(total);
            progressShown = true;
        }
        if (!progressShown)
            return;
        if (progress->Cancelled())
            aborted = true;
        const std::uint8_t state = tables.active[id];
        if (state == kIdToDisable || state == kIdToEnable) {
            char text[48];
            std::snprintf(text, sizeof text, "ID %d (0x%X)", id, unsigned(id));
            progress->Step(text, handled);
        }
    }

    // The state after a failed call; nullopt to retry the identifier.
    std::optional<std::uint8_t> askAfterFailure(const char* format, int id, VYLAN_RESULT result, std::uint8_t unchanged)
    {
        switch (sink.Show(formatted(format, id, result), kCaption, kAbortRetryIgnore | kIconError)) {
        case kIdRetry:
            return std::nullopt;
        case kIdAbort:
            aborted = true;
            return unchanged;
        default:
            return unchanged;
        }
    }

    void enable(int id)
    {
        std::uint8_t& state = tables.active[id];
        if (aborted) {
            state = kIdDisabled;
            countDown();
            return;
        }
        const VYLAN_RESULT result =
            callWithRetry([&] { return vylan.enableId(vylan, rxHandle, id); }, limits.resourceRetry);
        // An identifier the driver already has is as good as a new one. The count needs no change,
        // because it was raised when the identifier was marked.
        if (result == VYLAN_SUCCESS || result == VYLAN_ID_ALREADY_ENABLED) {
            state = kIdEnabled;
        } else if (const auto next =
                       askAfterFailure("ID %d enable failed.\n(Error $%08X %s)", id, result, kIdDisabled)) {
            state = *next;
            countDown();
        } else {
            return retry(id);
        }
        ++handled;
    }

    // A failed disable leaves the identifier enabled in the driver, so the
    // table keeps it enabled (and counted) too.
    void disable(int id)
    {
        std::uint8_t& state = tables.active[id];
        if (aborted) {
            state = kIdEnabled;
            // Marking it for removal already lowered the count, so keeping the identifier has to
            // raise it again.
            ++tables.enabledCount;
            return;
        }
        const VYLAN_RESULT result =
            callWithRetry([&] { return vylan.disableId(vylan, rxHandle, id); }, limits.resourceRetry);
        if (result == VYLAN_SUCCESS || result == VYLAN_ID_NOT_ENABLED) {
            state = kIdDisabled;
        } else if (const auto next =
                       askAfterFailure("ID %d disable failed.\n(Error $%08X %s)", id, result, kIdEnabled)) {
            state = *next;
            ++tables.enabledCount;
        } else {
            return retry(id);
        }
        ++handled;
    }

    // Works because the failed attempt left the state pending, so handle picks the same call
    // again. Going through handle also lets the user cancel from the progress display between
    // tries.
    void retry(int id) { handle(id); }

    void handle(int id)
    {
        showProgress(id);
        if (tables.active[id] == kIdToEnable)
            enable(id);
        else if (tables.active[id] == kIdToDisable)
            disable(id);
    }

    void countDown()
    {
        if (tables.enabledCount > 0)
            --tables.enabledCount;
    }
};

}  // namespace

void IdEnableTables::Clear()
{
    edited.fill(kIdDisabled);
    active.fill(kIdDisabled);
    enabledCount = 0;
}

void IdEnableTables::EnableAll(int count)
{
    for (int id = 0; id < count && id < kIdTableSize; ++id) {
        edited[id] = active[id] = kIdToEnable;
        ++enabledCount;
    }
}

void IdEnableTables::ActivateEdited()
{
    // Edits store wanted identifiers in edited as kIdToEnable, not kIdEnabled, so after this copy
    // the next ApplyIdEnables sends them all to the driver again.
    active = edited;
}

std::int64_t IdLimit(bool linMode, bool is29)
{
    return linMode ? kLinIdLimit : is29 ? kId29Limit : kId11Limit;
}

TypedIdRange ReadIdRangeFields(const IdRangeFields& fields, bool linMode)
{
    const bool is29 = fields.is29 && !linMode;
    const std::int64_t limit = IdLimit(linMode, is29);
    std::int64_t first = readIdField(fields.from, fields.decimal, limit);
    std::int64_t last = readIdField(fields.to, fields.decimal, limit);
    // An unusable field counts as a missing one. Both missing means 0 up to the limit, a lone
    // first value means just that identifier, and a lone last value starts at 0: an empty from
    // field with 20 as the last value gives 0 to 20.
    if (first < 0 && last < 0) {
        first = 0;
        last = limit;
    } else if (last < 0) {
        last = first;
    } else if (first < 0) {
        first = 0;
    }
    // Bounds typed backwards are swapped, 200 to 100 becoming 100 to 200, because the loops over a
    // range only count upwards.
    if (last < first)
        std::swap(first, last);
    return {std::uint32_t(first), std::uint32_t(last), is29};
}

int AddIdRange(IdEnableTables& tables, const TypedIdRange& range)
{
    tables.firstStart = false;
    int added = 0;
    for (std::uint32_t id = range.first; id <= range.last && id < kIdTableSize; ++id) {
        // Only disabled identifiers are taken, so nothing is counted twice: adding 5 to 7 while 6
        // is enabled returns 2 and raises the count by 2.
        if (tables.active[id] != kIdDisabled)
            continue;
        tables.active[id] = tables.edited[id] = kIdToEnable;
        ++tables.enabledCount;
        ++added;
    }
    return added;
}

// When not running, identifiers are cleared straight away. When running, only those already
// enabled in the driver change, to kIdToDisable, and wait for ApplyIdEnables; one still waiting to
// be enabled is left as it is and not counted as removed.
int DeleteIdRange(IdEnableTables& tables, const TypedIdRange& range, bool running)
{
    int removed = 0;
    for (std::uint32_t id = range.first; id <= range.last && id < kIdTableSize; ++id) {
        std::uint8_t& active = tables.active[id];
        const bool wasEnabled = active == kIdToEnable || active == kIdEnabled;
        if (!running) {
            active = tables.edited[id] = kIdDisabled;
        } else if (active == kIdEnabled) {
            active = kIdToDisable;
            tables.edited[id] = kIdDisabled;
        }
        if (wasEnabled && (!running || active == kIdToDisable)) {
            if (tables.enabledCount > 0)
                --tables.enabledCount;
            ++removed;
        }
    }
    return removed;
}

bool ApplyWantedIdStates(IdEnableTables& tables, const std::array<std::uint8_t, kIdTableSize>& wanted, bool running)
{
    bool changed = false;
    for (int id = 0; id < kIdTableSize - 1; ++id) {
        std::uint8_t& active = tables.active[id];
        // Wanted values other than kIdToEnable and kIdToDisable leave the entry alone. The removal
        // branch compares with greater-than, so it depends on the numeric order of the state
        // constants.
        if (wanted[id] == kIdToEnable && active == kIdDisabled) {
            active = tables.edited[id] = kIdToEnable;
            ++tables.enabledCount;
            changed = true;
        } else if (wanted[id] == kIdToDisable && active > kIdToDisable) {
            // While running only what is on the handle waits for removal.
            if (running && active != kIdEnabled)
                continue;
            active = running ? kIdToDisable : kIdDisabled;
            tables.edited[id] = kIdDisabled;
            if (tables.enabledCount > 0)
                --tables.enabledCount;
            changed = true;
        }
    }
    return changed;
}

void ApplyIdEnables(IdEnableTables& tables, const NetEntryPoints& vylan, VYLAN_HANDLE rxHandle, MessageSink& sink,
                    IdEnableProgress* progress, const IdEnableLimits& limits)
{
    ApplyRun run{tables, vylan, rxHandle, sink, progress, limits};
    // Counted before the loop, because handling an identifier settles its mark.
    run.total = int(std::count_if(tables.active.begin(), tables.active.end(),
                                  [](std::uint8_t state) { return state == kIdToDisable || state == kIdToEnable; }));
    for (int id = 0; id < kIdTableSize; ++id)
        run.handle(id);
    if (run.progressShown)
        progress->Close();
}

std::vector<IdRangeLine> EnabledIdRuns(const IdEnableTables& tables, bool decimal)
{
    std::vector<IdRangeLine> lines;
    const auto enabled = [&](int id) { return tables.active[id] == kIdToEnable || tables.active[id] == kIdEnabled; };
    for (int id = 0; id < kIdTableSize; ++id) {
        if (!enabled(id))
            continue;
        // Neighbouring identifiers form one line: 16, 17, 18 and 32 enabled give "010 - 012" and
        // "020 - 020" in hexadecimal. An identifier waiting for removal ends the run.
        int last = id;
        while (last + 1 < kIdTableSize && enabled(last + 1))
            ++last;
        char text[32];
        std::snprintf(text, sizeof text, decimal ? "%4.4d - %4.4d" : "%3.3X - %3.3X", id, last);
        lines.push_back({text, id, last});
        id = last;
    }
    return lines;
}

std::string ResultText(VYLAN_RESULT result)
{
    return processing::VylanResultName(result);
}

}  // namespace net
