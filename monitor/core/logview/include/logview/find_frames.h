#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/frame_store.h"
#include "processing/trigger_settings.h"

// Find and go to over the frames the list shows: the search loop and the
// row of a frame number. The criteria are what the Find dialog fills in.
namespace logview {

class CBookmarkStore;

struct TextCriterion {
    std::int32_t column = -1;  // -1 not used; 0..16 standard columns, 17 on the plug-in's
    std::string pattern;
    bool wildcard = false;  // the pattern holds "*" or "?"
};

struct FindCriteria {
    bool up = false;
    bool findFrames = false;
    bool findEvents = false;
    bool findText = false;
    bool wildcards = false;
    bool allTexts = true;  // AND, else OR
    std::uint32_t idFrom = 0xFFFFFFFF;  // 0xFFFFFFFF: the dialog was never filled
    std::uint32_t idTo = 0;
    std::uint32_t idMask = 0;
    bool lengthGiven = false;
    std::uint8_t wantedLength = 0;  // an RTR search wants 16
    std::array<std::uint8_t, 8> dataValue{};
    std::array<std::uint8_t, 8> dataMask{};
    processing::TriggerEventCondition event;
    std::array<TextCriterion, 5> texts;

    bool Filled() const { return idFrom != 0xFFFFFFFF; }
    bool TextSearchActive() const;
};

// What a search needs beyond the store: the texts of the list's cells, the
// event condition, and the user's wish to stop.
class FindHost {
public:
    virtual ~FindHost() = default;
    virtual std::string ColumnText(std::int32_t column, const CapturedFrame& frame, const FrameTimeRecord& time) = 0;
    virtual bool EventMatches(const CapturedFrame& frame, const processing::TriggerEventCondition& event) = 0;
    // Asked after the first row and every 1000th: true stops the search.
    virtual bool StopWanted() = 0;
};

// "*" any run, "?" any one character, over the whole text.
bool WildcardMatch(const std::string& pattern, const std::string& text);

// The frame and event criteria of one frame (length byte cut to 5 bits).
bool FrameCriteriaMatch(const FindCriteria& criteria, const CapturedFrame& frame, FindHost& host);

struct FindRequest {
    std::int32_t selectedRow = -1;  // the first selected row, -1 for none
    bool restart = false;  // start at the selected row itself (criteria or selection changed)
    bool bookmarkAll = false;
};

struct FindOutcome {
    std::int32_t row = -1;  // the match to select (the last bookmarked with bookmarkAll)
    bool bookmarked = false;  // bookmarks were set
    bool restartCleared = false;
};

// The search loop: the next match from the start row in the criteria's
// direction, or with bookmarkAll every match from row 0 gets a bookmark.
FindOutcome FindNext(CFrameStore& store, const FindCriteria& criteria, const FindRequest& request, FindHost& host,
                     CBookmarkStore* bookmarks);

// Binary search over rows in ascending frame-number order; -1 when absent.
std::int32_t FindRowOfFrameNumber(CFrameStore& store, std::uint32_t frameNumber);

enum class GoToMode { FrameNumber, PerCent, RowNumber };

// The row "&Go to" selects, or -1.
std::int32_t GoToRow(CFrameStore& store, GoToMode mode, std::uint64_t value, bool browsable);

}  // namespace logview
