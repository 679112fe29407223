/*
 * Searches the rows of a frame store by identifier, length, data, event or column text, and turns
 * a frame number, percentage or row number into a row. FindNext reads one row at a time and tests
 * the frame criteria first, then the column texts, which it gets from the host. The store is
 * locked for each read and released before the host is called. Rows are counted once at the start,
 * so frames added during a search are not visited.
 */
#include "logview/find_frames.h"

#include <cstring>

#include "logview/bookmark_store.h"

namespace logview {

namespace {

constexpr std::uint32_t kEscapeCheckRows = 1000;
constexpr std::int32_t kPluginColumnCount = 40;

// count goes in as the number of rows wanted and comes back as the number delivered, so anything
// but 1 is a failed read.
bool readRow(CFrameStore& store, std::uint32_t row, CapturedFrame& frame, FrameTimeRecord& time)
{
    std::uint32_t count = 1;
    store.Lock();
    store.GetFrames(row, true, &frame, &time, nullptr, nullptr, count, nullptr);
    store.Unlock();
    return count == 1;
}

// Copying avoids an unaligned read. Frame, mask and value are all loaded this way, so the byte
// order doesn't affect the comparison.
std::uint32_t dataWord(const std::uint8_t* bytes)
{
    std::uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

bool textCriterionMatches(const TextCriterion& criterion, bool wildcards, const std::string& text)
{
    if (criterion.wildcard && wildcards)
        return WildcardMatch(criterion.pattern, text);
    return text == criterion.pattern;
}

// Columns 0 to 56 can be searched; criteria for others are skipped. With allTexts the first
// mismatch decides, otherwise one match is enough. Without an active text search every frame
// passes.
bool textCriteriaMatch(const FindCriteria& criteria, const CapturedFrame& frame, const FrameTimeRecord& time,
                       FindHost& host)
{
    if (!criteria.TextSearchActive())
        return true;
    bool any = false;
    for (const TextCriterion& criterion : criteria.texts) {
        if (criterion.column < 0 || criterion.column >= 17 + kPluginColumnCount)
            continue;
        const bool match =
            textCriterionMatches(criterion, criteria.wildcards, host.ColumnText(criterion.column, frame, time));
        if (criteria.allTexts && !match)
            return false;
        any = any || match;
    }
    return criteria.allTexts || any;
}

}  // namespace

bool FindCriteria::TextSearchActive() const
{
    if (!findText)
        return false;
    for (const TextCriterion& criterion : texts)
        if (criterion.column >= 0)
            return true;
    return false;
}

// The whole text must match, case included. After a mismatch the last '*' takes one more character
// and matching resumes behind it. For "a*c" on "abcc" the star first takes "b"; the pattern then
// ends one character early, so the star takes "bc" and the last 'c' matches. An empty text matches
// only an empty pattern or one made of stars.
bool WildcardMatch(const std::string& pattern, const std::string& text)
{
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = std::string::npos;
    std::size_t resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// With neither frames nor events asked for, every row passes, which leaves the decision to the
// text criteria.
bool FrameCriteriaMatch(const FindCriteria& criteria, const CapturedFrame& frame, FindHost& host)
{
    if (!criteria.findFrames && !criteria.findEvents)
        return true;
    const std::uint8_t length = frame.len & 0x1F;
    const std::uint32_t id = frame.id;
    if (criteria.findFrames && static_cast<std::int32_t>(id) <= static_cast<std::int32_t>(kIdFlagEvent) &&
        criteria.idFrom <= id && id <= criteria.idTo &&
        (criteria.idMask == 0 || (id & criteria.idMask) == (criteria.idFrom & criteria.idMask)) &&
        (!criteria.lengthGiven || criteria.wantedLength == length)) {
        bool dataMatch = true;
        // The eight data bytes are compared as two words. Bits that are 0 in the mask are ignored,
        // so an all-zero mask accepts any data.
        for (int word = 0; word < 2; ++word) {
            const std::uint32_t mask = dataWord(criteria.dataMask.data() + 4 * word);
            dataMatch = dataMatch && (dataWord(frame.data + 4 * word) & mask) ==
                                         (dataWord(criteria.dataValue.data() + 4 * word) & mask);
        }
        if (dataMatch)
            return true;
    }
    return criteria.findEvents && (id & kIdFlagEvent) && host.EventMatches(frame, criteria.event);
}

FindOutcome FindNext(CFrameStore& store, const FindCriteria& criteria, const FindRequest& request, FindHost& host,
                     CBookmarkStore* bookmarks)
{
    FindOutcome outcome;
    store.Lock();
    const auto rows = static_cast<std::int64_t>(store.GetCount());
    store.Unlock();
    if (rows == 0)
        return outcome;
    // Bookmarking all matches runs from the first row downwards, whatever the selection and
    // direction.
    const bool reverse = criteria.up && !request.bookmarkAll;
    const std::int32_t selected = request.bookmarkAll ? -1 : request.selectedRow;
    const auto step = [&](std::int64_t row) {
        if (reverse)
            return row > 0 ? row - 1 : rows - 1;
        return row + 1 < rows ? row + 1 : 0;
    };
    std::int64_t start = selected;
    bool restart = request.restart;
    if (start < 0 || start >= rows) {
        restart = true;
        start = reverse ? rows - 1 : 0;
    } else if (!restart) {
        if (rows < 2)
            return outcome;
        // Starting one row further on keeps the selected row from being found again at once. With
        // 5 rows and row 3 selected, the forward order is 4, 0, 1, 2, 3, so the selected row is
        // tested last.
        start = step(start);
    }
    std::int64_t row = start;
    for (std::int64_t visited = 0; visited < rows; ++visited) {
        CapturedFrame frame{};
        FrameTimeRecord time{};
        if (!readRow(store, static_cast<std::uint32_t>(row), frame, time))
            break;
        frame.len &= 0x1F;
        if (FrameCriteriaMatch(criteria, frame, host) && textCriteriaMatch(criteria, frame, time, host)) {
            outcome.row = static_cast<std::int32_t>(row);
            if (!request.bookmarkAll)
                break;
            if (bookmarks) {
                // ToggleRow would remove a bookmark that is already there, so such rows are left
                // alone.
                const Bookmark* existing = bookmarks->FindByRow(outcome.row);
                if (!existing)
                    bookmarks->ToggleRow(outcome.row);
            } else {
                store.Lock();
                store.ToggleMark(outcome.row, nullptr, nullptr);
                store.Unlock();
            }
            outcome.bookmarked = true;
        }
        // The host is asked after the first row, then after rows 1000, 2000 and so on. Stopping
        // keeps the bookmarks set so far.
        if ((visited == 0 || (visited + 1) % kEscapeCheckRows == 0) && host.StopWanted())
            break;
        row = step(row);
        if (row == start)
            break;
    }
    outcome.restartCleared = outcome.row >= 0;
    return outcome;
}

// Binary search, so frame numbers must rise with the row. Gaps are fine; a number that isn't there
// gives -1.
std::int32_t FindRowOfFrameNumber(CFrameStore& store, std::uint32_t frameNumber)
{
    store.Lock();
    const std::uint32_t rows = store.GetCount();
    store.Unlock();
    if (rows == 0)
        return -1;
    // Signed 64-bit bounds let high drop to -1 when the number lies before the first row.
    std::int64_t low = 0;
    std::int64_t high = rows - 1;
    // Limits the reads to slightly more than the halving needs: 1000 rows allow 11 probes where 10
    // are enough.
    int probes = 2;
    for (std::uint32_t n = rows; n > 1; n >>= 1)
        ++probes;
    while (low <= high && probes-- > 0) {
        const std::int64_t middle = low + (high - low) / 2;
        CapturedFrame frame{};
        FrameTimeRecord time{};
        if (!readRow(store, static_cast<std::uint32_t>(middle), frame, time))
            return -1;
        if (time.frameNumber == frameNumber)
            return static_cast<std::int32_t>(middle);
        if (time.frameNumber < frameNumber)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

std::int32_t GoToRow(CFrameStore& store, GoToMode mode, std::uint64_t value, bool browsable)
{
    store.Lock();
    const std::uint32_t rows = store.GetCount();
    store.Unlock();
    switch (mode) {
    case GoToMode::FrameNumber: {
        CapturedFrame frame{};
        FrameTimeRecord first{};
        if (rows == 0 || !readRow(store, 0, frame, first))
            return -1;
        // Assumes numbering without gaps: if the first frame is 101, number 150 is expected in row
        // 49. A browsable store has that row checked, and the binary search takes over when the
        // number there differs.
        const std::int64_t row = static_cast<std::int64_t>(value) - first.frameNumber;
        if (!browsable)
            return row >= 0 && row < rows ? static_cast<std::int32_t>(row) : -1;
        FrameTimeRecord time{};
        if (row >= 0 && row < rows && readRow(store, static_cast<std::uint32_t>(row), frame, time) &&
            time.frameNumber == value)
            return static_cast<std::int32_t>(row);
        return FindRowOfFrameNumber(store, static_cast<std::uint32_t>(value));
    }
    case GoToMode::PerCent: {
        if (rows == 0)
            return -1;
        // 50 per cent of 201 rows is row 100 and 100 per cent is the last row; larger values are
        // held at the last row.
        const std::uint64_t row = value * (rows - 1) / 100;
        return static_cast<std::int32_t>(std::min<std::uint64_t>(row, rows - 1));
    }
    case GoToMode::RowNumber:
        return value >= 1 && value <= rows ? static_cast<std::int32_t>(value - 1) : -1;
    }
    return -1;
}

}  // namespace logview
