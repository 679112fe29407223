/*
 * Sorts the view, restores its load order and recalculates delta times. The first sort saves the
 * load order and any deltas in a sort level; each sort then reads every row's frame once for a
 * 64-bit key, sorts the keyed rows stably, settles equal text keys by whole texts and writes the
 * entries back to the row index. Bookmarks are remapped after that, since they follow the finished
 * order. Returning to load order reads the saved level back and drops it. What changed is
 * collected in the change flags.
 */
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "log_view_internal.h"
#include "plugin_memory_files.h"
#include "processing/log_view_store.h"

namespace processing {

namespace {

constexpr std::int32_t kColumnFrameNumber = 0;
constexpr std::int32_t kColumnTrigger = 1;
constexpr std::int32_t kColumnAbsoluteTime = 2;
constexpr std::int32_t kColumnRelTime = 3;
constexpr std::int32_t kColumnId = 5;
constexpr std::int32_t kColumnAttributes = 6;
constexpr std::int32_t kColumnLength = 7;
constexpr std::int32_t kColumnFirstData = 8;
constexpr std::int32_t kColumnLastData = 15;
// At 24 bytes a row this many rows take 4,294,967,256 bytes, just below 4 GiB; Sort refuses a view
// with more.
constexpr std::size_t kWideLimit = 178956969;

bool inIdGroup(std::int32_t column)
{
    // These four columns share one key that holds all their values, so a sort by one of them can
    // build on the order left by another.
    return column == kColumnTrigger || column == kColumnId || column == kColumnAttributes || column == kColumnLength;
}

bool inDataGroup(std::int32_t column)
{
    return column >= kColumnFirstData && column <= kColumnLastData;
}

std::int32_t keyKindOf(std::int32_t column)
{
    if (column == kColumnFrameNumber || column == kColumnAbsoluteTime || column == kColumnRelTime)
        return kKeyNumber;
    if (inIdGroup(column))
        return kKeyIdGroup;
    if (inDataGroup(column))
        return kKeyData;
    return kKeyNumber;  // the sort context's keys; text keys are told apart later
}

std::uint8_t attributeRank(const CapturedFrame& frame, const FrameTimeRecord& time)
{
    if (frame.id & kIdFlagEvent)
        return 0;
    // The parts add up to one number per kind of frame: a 29-bit FD frame without bit rate switch
    // gets 100 + 10 - 2 = 108, an 11-bit remote request 50 - 1 = 49. Events rank below them all
    // with 0.
    int rank = (frame.id & kIdFlag29Bit) ? 100 : 50;
    if (frame.len & kLenRemote)
        rank -= 1;
    if (time.flags & kTimeFd)
        rank += 10;
    if (time.flags & kTimeFdLastReservedFF)
        rank -= 1;
    if (time.flags & kTimeFdNoBitrateSwitch)
        rank -= 2;
    return static_cast<std::uint8_t>(rank);
}

// The identifier group's key: identifier, then length, rank and trigger
// marks in the high word.
std::uint64_t idGroupKey(const CapturedFrame& frame, const FrameTimeRecord& time)
{
    // The casts to one byte keep each field from running into the next. Identifier 0x123 with
    // length 8, rank 50 and no trigger marks gives 0x320800000123.
    return std::uint64_t{frame.id} | (std::uint64_t{static_cast<std::uint8_t>(time.flags & kTimeLengthMask)} << 32) |
           (std::uint64_t{attributeRank(frame, time)} << 40) |
           (std::uint64_t{static_cast<std::uint8_t>(frame.len & kLenTriggerMarks)} << 48);
}

std::uint64_t dataKey(const CapturedFrame& frame)
{
    std::uint64_t key = 0;
    // The first eight data bytes are taken in memory order, so on a little-endian machine data
    // byte 0 is the lowest byte of the key, which is where comparedPart looks for it.
    std::memcpy(&key, frame.data, sizeof key);
    return key;
}

std::uint64_t timeKey(const FrameTimeRecord& time)
{
    // Seconds fill the high word and milliseconds lie above microseconds, so comparing keys
    // compares times: 5 s, 2 ms and 7 us give 0x500020007.
    return (std::uint64_t{static_cast<std::uint32_t>(time.seconds)} << 32) + (std::uint64_t{time.milliseconds} << 16) +
           time.microseconds;
}

// The part of a key that a column compares.
std::uint64_t comparedPart(std::int32_t kind, std::int32_t column, std::uint64_t key)
{
    if (kind == kKeyIdGroup) {
        switch (column) {
        case kColumnTrigger:
            return (key >> 48) & 0xFF;
        case kColumnId:
            return key & 0xFFFFFFFF;
        case kColumnAttributes:
            return (key >> 40) & 0xFF;
        default:
            return (key >> 32) & 0xFF;
        }
    }
    // Each data column compares just its own byte: column 10 shifts by 16 bits and gets data byte
    // 2.
    if (kind == kKeyData)
        return (key >> (8 * (column - kColumnFirstData))) & 0xFF;
    return key;
}

// A text key holds a text's first bytes in memory order, zero-padded: read
// with its first byte as the most significant, it compares as the text.
std::uint64_t textOrder(std::uint64_t key)
{
    unsigned char bytes[sizeof key];
    std::memcpy(bytes, &key, sizeof key);
    // "ab" becomes 0x6162000000000000 and "b" becomes 0x6200000000000000, so "ab" comes first,
    // whatever the byte order of the machine.
    std::uint64_t value = 0;
    for (const unsigned char byte : bytes)
        value = value << 8 | byte;
    return value;
}

std::int32_t compareTextKeys(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t x = textOrder(a);
    const std::uint64_t y = textOrder(b);
    return x < y ? -1 : y < x ? 1 : 0;
}

}  // namespace

// Fills wide in the present row order, which is what the stable sort falls back on for equal keys.
// Any return to load order must therefore happen before this call. keyKind_ is settled first
// because the loop chooses the key by it.
bool CLogViewStore::computeKeys(std::int32_t column, bool isText, std::vector<WideRowEntry>& wide)
{
    keyKind_ = keyKindOf(column);
    const bool fromContext = keyKind_ == kKeyNumber && column != kColumnFrameNumber && column != kColumnAbsoluteTime &&
                             column != kColumnRelTime;
    if (fromContext && isText)
        keyKind_ = kKeyText;
    std::array<std::uint8_t, kMaxPrivateMemoryBlock> memory{};
    for (std::uint32_t row = 0; row < wide.size(); ++row) {
        wide[row] = WideRowEntry{(*index_)[row], 0, 0};
        FrameTimeRecord time{};
        CapturedFrame frame{};
        const LogRowEntry& entry = wide[row].entry;
        // A row whose frame cannot be read stays in the sort with key 0, so no row is lost from
        // the index.
        if (!readFrame(entry.fileNumber, entry.Offset(), time, frame))
            continue;
        std::uint64_t key = 0;
        switch (column) {
        case kColumnFrameNumber:
            key = time.frameNumber;
            break;
        case kColumnAbsoluteTime:
            key = timeKey(time);
            break;
        case kColumnRelTime:
            key = static_cast<std::uint32_t>(time.delta);
            break;
        default:
            if (keyKind_ == kKeyIdGroup)
                key = idGroupKey(frame, time);
            else if (keyKind_ == kKeyData)
                key = dataKey(frame);
            else
                key = sortContext_->GetSortKey(column, frame, time, sortMemory(entry.loadIndex, memory));
        }
        wide[row].key = key;
    }
    return true;
}

// The plug-in memory kept with a loaded row, for the texts a sort compares;
// null when the rows have none.
const std::uint8_t* CLogViewStore::sortMemory(std::uint32_t loadIndex,
                                              std::array<std::uint8_t, kMaxPrivateMemoryBlock>& block) const
{
    return pluginMemory_->Size() && pluginMemory_->Read(loadIndex, block.data()) ? block.data() : nullptr;
}

void CLogViewStore::pushSortLevel()
{
    auto level = std::make_unique<SortLevel>();
    const std::uint32_t rows = index_->Count();
    // When the order cannot be saved, sortLevel_ stays null, and Sort gives up on that before it
    // has moved a row. Deltas that cannot be copied are merely dropped from the level.
    if (!level->order.Create() || !level->order.Write(0, index_->Entries(), std::size_t{rows} * sizeof(LogRowEntry)))
        return;
    level->count = rows;
    if (deltas_ && deltaCount_ > 0) {
        level->deltas = std::make_unique<TempRecordFile>();
        if (level->deltas->Create() && level->deltas->CopyFrom(*deltas_, std::uint64_t{deltaCount_} * 4))
            level->deltaCount = deltaCount_;
        else
            level->deltas.reset();
    }
    sortLevel_ = std::move(level);
}

bool CLogViewStore::popSortLevel()
{
    if (!sortLevel_)
        return false;
    const std::uint32_t before = index_->Count();
    std::vector<LogRowEntry> order;
    try {
        order.resize(sortLevel_->count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The level is released only once its order is back in the index. After a failed read it
    // stays, so a later call can try again.
    if (!sortLevel_->order.Read(0, order.data(), order.size() * sizeof(LogRowEntry)) ||
        !index_->Assign(order.data(), sortLevel_->count))
        return false;
    deltas_ = std::move(sortLevel_->deltas);
    deltaCount_ = sortLevel_->deltaCount;
    // Bookmarks can go back to row equals load index without a search, because the restored order
    // is the load order.
    sortLevel_.reset();
    if (bookmarks_ && bookmarks_->ResetRows())
        changeFlags_ |= kLogViewBookmarksRemapped;
    if (index_->Count() != before)
        changeFlags_ |= kLogViewRowCountChanged;
    changeFlags_ |= kLogViewOrderChanged;
    return true;
}

void CLogViewStore::remapBookmarks()
{
    if (!bookmarks_)
        return;
    const std::vector<std::int32_t> indexes = bookmarks_->BookmarkedIndexes();
    if (indexes.empty())
        return;
    // One pass over the rows serves all bookmarks through this map, instead of one search per
    // bookmark. A load index that no row shows keeps -1, and its bookmark is left alone.
    std::unordered_map<std::uint32_t, std::int32_t> rows;
    for (const std::int32_t index : indexes)
        rows.emplace(static_cast<std::uint32_t>(index), -1);
    for (std::uint32_t row = 0; row < index_->Count(); ++row) {
        const auto found = rows.find((*index_)[row].loadIndex);
        if (found != rows.end())
            found->second = static_cast<std::int32_t>(row);
    }
    bool changed = false;
    // SetRow stands before the "or", so it is still called for every remaining bookmark once one
    // has changed.
    for (const auto& [index, row] : rows)
        if (row >= 0)
            changed = bookmarks_->SetRow(static_cast<std::int32_t>(index), row) || changed;
    if (changed)
        changeFlags_ |= kLogViewBookmarksRemapped;
}

void CLogViewStore::ReapplyBookmarks()
{
    remapBookmarks();
}

void CLogViewStore::Sort(std::int32_t column, bool descending, std::string& errorText)
{
    const std::uint32_t rows = index_->Count();
    if (!sortContext_ || rows < 2)
        return;
    // A column outside the context's range means unsorted. Direction is dropped too, so that the
    // comparison below recognises a view that is already in load order.
    if (column < 0 || column >= sortContext_->GetColumnCount()) {
        column = -1;
        descending = false;
    }
    if (column == sortColumn_ && descending == descending_)
        return;
    if (column < 0) {
        // The sort state is reset only if the load order really came back; otherwise the column
        // shown still matches the rows.
        if (popSortLevel()) {
            deltasUnavailable_ = false;
            sortColumn_ = -1;
            descending_ = false;
            keyColumn_ = -1;
        }
        return;
    }

    std::vector<WideRowEntry> wide;
    try {
        if (rows > kWideLimit)
            throw std::bad_alloc();
        wide.resize(rows);
    } catch (const std::bad_alloc&) {
        errorText = "No memory for sort index";
        return;
    }
    // Only the first sort saves a level. Later sorts find one in place and must not replace it,
    // since the rows are no longer in load order by then.
    const bool pushed = !sortLevel_;
    if (pushed)
        pushSortLevel();
    if (!sortLevel_) {
        errorText = "No memory for sort index";
        return;
    }

    bool isText = false;
    const bool typeChanged = sortContext_->CommitColumnType(column, isText);
    const bool sameGroup =
        (inIdGroup(column) && inIdGroup(keyColumn_)) || (inDataGroup(column) && inDataGroup(keyColumn_));
    // With fresh keys the rows first return to load order, so ties fall back on it. Within a
    // group, or when only the direction changes, the previous order stays and breaks the ties: a
    // sort by length followed by one by identifier leaves rows of equal identifier ordered by
    // length.
    const bool freshKeys = (column != keyColumn_ || typeChanged) && !sameGroup;
    if (freshKeys && !pushed)
        popSortLevelOrder();
    computeKeys(column, isText, wide);
    keyColumn_ = column;

    // Deltas belong to row positions and are void once rows move; the copy in the sort level
    // serves the way back. A static view does not get the unavailable mark.
    deltas_.reset();
    deltaCount_ = 0;
    if (!static_) {
        deltasUnavailable_ = true;
        changeFlags_ |= kLogViewDeltasUnavailable;
    }

    const std::int32_t kind = keyKind_;
    auto less = [kind, column, descending](const WideRowEntry& a, const WideRowEntry& b) {
        // Descending swaps the operands instead of negating the result, so equal rows still
        // compare as equal and the stable sort keeps their order.
        const WideRowEntry& first = descending ? b : a;
        const WideRowEntry& second = descending ? a : b;
        if (kind == kKeyText)
            return compareTextKeys(first.key, second.key) < 0;
        if (kind == kKeyNone)
            return false;
        return comparedPart(kind, column, first.key) < comparedPart(kind, column, second.key);
    };
    std::stable_sort(wide.begin(), wide.end(), less);
    if (kind == kKeyText)
        settleTextTies(column, descending, wide);
    // The index is overwritten only now, with the same number of rows, so its capacity is
    // sufficient. The bookmarks read it next and must come after.
    for (std::uint32_t row = 0; row < rows; ++row)
        index_->Entries()[row] = wide[row].entry;

    remapBookmarks();
    sortColumn_ = column;
    descending_ = descending;
    changeFlags_ |= kLogViewOrderChanged;
}

// Puts the rows back in load order but keeps the level, unlike popSortLevel, because the view
// stays sorted and will need it again. When the order cannot be read, the rows stay as they are.
void CLogViewStore::popSortLevelOrder()
{
    std::vector<LogRowEntry> order(sortLevel_->count);
    if (sortLevel_->order.Read(0, order.data(), order.size() * sizeof(LogRowEntry)))
        index_->Assign(order.data(), sortLevel_->count);
}

// Keys hold only the first bytes of a text: rows with equal keys are put
// in order by the sort context's own comparison of their whole texts.
void CLogViewStore::settleTextTies(std::int32_t column, bool descending, std::vector<WideRowEntry>& wide)
{
    // What a context that compares whole rows needs of each row.
    struct RowFrame {
        FrameTimeRecord time;
        CapturedFrame frame;
        std::array<std::uint8_t, kMaxPrivateMemoryBlock> memory;
        bool hasMemory;
        const std::uint8_t* Memory() const { return hasMemory ? memory.data() : nullptr; }
    };
    std::vector<std::optional<std::string>> texts;
    std::vector<RowFrame> frames;
    std::vector<std::uint32_t> order;
    for (std::size_t first = 0; first < wide.size();) {
        // The rows are already sorted by key, so equal keys are adjacent and each run from first
        // to end can be settled by itself.
        std::size_t end = first + 1;
        while (end < wide.size() && wide[end].key == wide[first].key)
            ++end;
        if (end - first > 1) {
            // Each row's text once, rather than two texts per comparison.
            texts.assign(end - first, std::nullopt);
            frames.clear();
            const auto readRow = [&](std::size_t i) {
                RowFrame row{};
                readFrame(wide[i].entry.fileNumber, wide[i].entry.Offset(), row.time, row.frame);
                row.hasMemory = sortMemory(wide[i].entry.loadIndex, row.memory) != nullptr;
                return row;
            };
            bool wholeTexts = true;
            for (std::size_t i = first; i < end; ++i) {
                const RowFrame row = readRow(i);
                // One row without a text switches its whole run to comparing frames, as the two
                // kinds of comparison cannot be mixed in one sort.
                if (wholeTexts &&
                    sortContext_->GetSortText(column, row.frame, row.time, row.Memory(), texts[i - first]))
                    continue;
                if (wholeTexts) {
                    // The context compares whole rows: the rows before this one are needed too.
                    wholeTexts = false;
                    // Only the texts of the earlier rows were kept, so their frames are read
                    // again. If the third of five rows has no text, the first two are pushed here,
                    // and frames[0] to frames[4] end up matching the run's positions.
                    for (std::size_t k = first; k < i; ++k)
                        frames.push_back(readRow(k));
                }
                frames.push_back(row);
            }
            order.resize(end - first);
            std::iota(order.begin(), order.end(), std::uint32_t{0});
            // Positions are sorted rather than rows, so the same numbers index both texts and
            // frames. Ties keep the order the key sort gave them.
            std::stable_sort(order.begin(), order.end(), [&](std::uint32_t i, std::uint32_t k) {
                const std::int32_t result =
                    wholeTexts ? sortContext_->CompareSortTexts(column, texts[i], texts[k])
                               : sortContext_->Compare(column, frames[i].frame, frames[i].time, frames[i].Memory(),
                                                       frames[k].frame, frames[k].time, frames[k].Memory());
                return descending ? result > 0 : result < 0;
            });
            // The run is copied because writing the rows in place would overwrite some that are
            // still needed. An order of 2, 0, 1 puts the run's third row first.
            const std::vector<WideRowEntry> run(wide.begin() + static_cast<std::ptrdiff_t>(first),
                                                wide.begin() + static_cast<std::ptrdiff_t>(end));
            for (std::size_t i = first; i < end; ++i)
                wide[i] = run[order[i - first]];
        }
        first = end;
    }
}

// Each delta is the distance from the row shown above it, in whatever order the view has now, so
// the result holds only until the next sort. An existing delta file is reused and brought to 4
// bytes per row.
void CLogViewStore::RecalculateDeltas()
{
    deltasUnavailable_ = false;
    const std::uint32_t rows = index_->Count();
    if (!deltas_) {
        deltas_ = std::make_unique<TempRecordFile>();
        if (!deltas_->Create()) {
            deltas_.reset();
            return;
        }
    }
    if (!deltas_->SetLength(std::uint64_t{rows} * 4))
        return;
    constexpr std::uint32_t kBlock = 10000;
    std::vector<std::int32_t> block;
    block.reserve(kBlock);
    bool havePrevious = false;
    std::int64_t previous = 0;
    for (std::uint32_t row = 0; row < rows; ++row) {
        FrameTimeRecord time{};
        CapturedFrame frame{};
        const LogRowEntry& entry = (*index_)[row];
        std::int32_t delta = 0;
        if (readFrame(entry.fileNumber, entry.Offset(), time, frame)) {
            const std::int64_t t =
                std::int64_t{time.seconds} * 1000000 + std::int64_t{time.milliseconds} * 1000 + time.microseconds;
            // In a sorted view time can run backward, so the absolute distance is taken: 1.999500
            // s followed by 2.000100 s gives 600 us, and so does the reverse. The first readable
            // row gets 0, and a distance above the limit is stored as -1000.
            const std::int64_t difference = havePrevious ? (t > previous ? t - previous : previous - t) : 0;
            delta = difference > kDeltaLimit ? -1000 : static_cast<std::int32_t>(difference);
            // An unreadable row gets delta 0 and leaves previous alone, so the next readable row
            // is measured from the last one that could be read.
            previous = t;
            havePrevious = true;
        }
        block.push_back(delta);
        // Deltas are written in blocks of 10,000, and the last row flushes what is left. With
        // 25,000 rows, the final 5,000 go to byte 80,000, since 24,999 + 1 - 5,000 is row 20,000.
        if (block.size() == kBlock || row + 1 == rows) {
            deltas_->Write(std::uint64_t{row + 1 - block.size()} * 4, block.data(), block.size() * 4);
            block.clear();
        }
    }
    deltaCount_ = rows;
    changeFlags_ |= kLogViewOrderChanged;
}

void CLogViewStore::ShowOriginalDeltas()
{
    deltasUnavailable_ = false;
    // A count of 0 is enough to make GetFrames pass on the recorded deltas. The file object stays
    // for the next recalculation.
    deltaCount_ = 0;
}

}  // namespace processing
