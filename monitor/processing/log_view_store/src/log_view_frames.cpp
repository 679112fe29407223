/*
 * Delivers rows of the view as frames and times, and toggles and finds marks. A row number leads
 * through the row index to a file number, an offset and a load index; the record is then read from
 * its log file and decoded, and the row's attributes are added by load index. Attributes and
 * plug-in memory go by load index and so stay with their frame when the view is sorted, while
 * recalculated deltas go by row position and fit only the order they were computed for.
 */
#include <algorithm>
#include <cstring>

#include "log_view_internal.h"
#include "processing/file_block_reader.h"
#include "processing/little_endian.h"
#include "processing/log_view_store.h"
#include "plugin_memory_files.h"
#include "row_attribute_file.h"

namespace processing {

namespace {

void copyFrameOut(const CapturedFrame& frame, bool whole, CapturedFrame& out)
{
    // Without the whole frame only the first 16 bytes are written; the rest of the caller's frame
    // keeps its former content.
    std::memcpy(&out, &frame, whole ? sizeof frame : 16);
}

}  // namespace

bool FrameOfStoredRecord(const std::uint8_t* bytes, std::size_t size, FrameTimeRecord& time, CapturedFrame& frame)
{
    frame = CapturedFrame{};
    const std::uint16_t type = le::getU16(bytes);
    std::size_t length = 0;
    if (type == kLogRecordFrame && size >= kLogFrameRecordSize) {
        const LogFrameRecord record =
            decodeLogFrameRecord(std::span<const std::uint8_t, kLogFrameRecordSize>(bytes, kLogFrameRecordSize));
        time = record.time;
        frame.id = record.id;
        frame.len = record.len;
        frame.lost = record.lost;
        length = logFrameDataLength(record.len);
        std::copy_n(record.data.begin(), length, frame.data);
        // The length bits in the time flags are replaced by the length worked out from the length
        // code, so both record types report it in the same place. A remote request keeps its flags
        // as recorded.
        if (!(record.len & kLenRemote))
            time.flags = static_cast<std::uint16_t>((time.flags & ~kTimeLengthMask) | length);
        return true;
    }
    if (type == kLogRecordFdFrame && size >= kLogFrameRecordSize && size <= kLogFdFrameMaxSize) {
        const LogFdFrameRecord record = decodeLogFdFrameRecord(std::span<const std::uint8_t>(bytes, size));
        time = record.time;
        frame.id = record.id;
        frame.len = record.len;
        frame.lost = record.lost;
        length = time.flags & kTimeLengthMask;
        // A length above 64 does not reject the record: the frame is delivered with no data and
        // all its time flags cleared.
        if (length > 64) {
            time.flags = 0;
            length = 0;
        }
        // The record may hold fewer data bytes than its length says. With length 64 and 12 bytes
        // present, 12 are copied and the other 52 stay zero from the reset at the top.
        std::copy_n(record.data.begin(), std::min(length, size - kLogFdFrameHeadSize), frame.data);
        return true;
    }
    return false;
}

bool CLogViewStore::readFrame(std::uint16_t fileNumber, std::uint64_t offset, FrameTimeRecord& time,
                              CapturedFrame& frame)
{
    if (fileNumber >= files_.size())
        return false;
    FileBlockReader& file = *files_[fileNumber];
    std::uint8_t bytes[kLogFdFrameMaxSize];
    // The smallest record size is read first, which is enough to see the type. Only an FD record
    // can be longer, and its remaining bytes are fetched by a second read.
    if (!file.ReadAt(offset, bytes, kLogFrameRecordSize))
        return false;
    std::size_t size = kLogFrameRecordSize;
    if (le::getU16(bytes) == kLogRecordFdFrame) {
        size = le::getU32(bytes + log_fd_frame::kSize);
        // The size comes from the file and sets how much is read into the fixed buffer, so it has
        // to be checked before the second read.
        if (size > kLogFdFrameMaxSize || size < kLogFrameRecordSize)
            return false;
        if (size > kLogFrameRecordSize &&
            !file.ReadAt(offset + kLogFrameRecordSize, bytes + kLogFrameRecordSize, size - kLogFrameRecordSize))
            return false;
    }
    return FrameOfStoredRecord(bytes, size, time, frame);
}

bool CLogViewStore::readEntryFrame(std::uint16_t fileNumber, std::uint64_t offset, std::uint32_t loadIndex,
                                   FrameTimeRecord& time, CapturedFrame& frame, std::uint8_t* attributes)
{
    if (!readFrame(fileNumber, offset, time, frame))
        return false;
    RowAttribute attribute;
    attributes_->Read(loadIndex, attribute);
    // A record that carries no frame number of its own takes the one kept with the row's
    // attributes.
    if (time.frameNumber == 0)
        time.frameNumber = attribute.frameNumber;
    frame.attributes = attribute.flags;
    if (attributes)
        *attributes = attribute.flags;
    return true;
}

// The block is cut to the caller's stride.
bool CLogViewStore::readPluginMemory(std::uint32_t loadIndex, std::uint8_t* out)
{
    // The stored block is read whole into a local buffer, because the caller's slot may be
    // smaller. Copying no more than the stride keeps the next row's slot untouched.
    std::uint8_t block[kMaxPrivateMemoryBlock];
    if (!pluginMemory_->Read(loadIndex, block))
        return false;
    std::copy_n(block, std::min(pluginMemory_->Size(), pluginMemoryStride_), out);
    return true;
}

bool CLogViewStore::readRow(std::uint32_t row, FrameTimeRecord& time, CapturedFrame& frame, std::uint8_t* attributes)
{
    if (row >= index_->Count())
        return false;
    const LogRowEntry& entry = (*index_)[row];
    return readEntryFrame(entry.fileNumber, entry.Offset(), entry.loadIndex, time, frame, attributes);
}

// On entry count is the number of rows wanted, on return the number delivered. It is 0 when
// firstRow lies past the end or neither frames nor times are requested. Delivery stops at the
// first row that cannot be read, so the filled rows are consecutive from firstRow.
void CLogViewStore::GetFrames(std::uint32_t firstRow, bool loadFdPayloads, CapturedFrame* frames,
                              FrameTimeRecord* times, std::uint8_t* pluginMemory, StaticRowInfo* /*rowInfo*/,
                              std::uint32_t& count, std::uint32_t* fdCount)
{
    if (fdCount)
        *fdCount = 0;
    const std::uint32_t rows = index_->Count();
    if (firstRow >= rows || (!frames && !times)) {
        count = 0;
        return;
    }
    const std::uint32_t wanted = std::min(count, rows - firstRow);
    std::vector<std::int32_t> deltas;
    if (times && !deltasUnavailable_ && deltas_ && firstRow < deltaCount_) {
        // The recalculated deltas may cover only part of the request. With firstRow 90, 20 rows
        // wanted and 100 deltas, 10 are read from byte 360 and the last 10 rows keep their
        // recorded delta. After a failed read, all of them keep it.
        deltas.resize(std::min(wanted, deltaCount_ - firstRow));
        if (!deltas_->Read(std::uint64_t{firstRow} * 4, deltas.data(), deltas.size() * 4))
            deltas.clear();
    }
    std::uint32_t delivered = 0;
    for (; delivered < wanted; ++delivered) {
        FrameTimeRecord time{};
        CapturedFrame frame{};
        if (!readRow(firstRow + delivered, time, frame, nullptr))
            break;
        if (pluginMemory && pluginMemoryStride_ && pluginMemory_->Size() &&
            !readPluginMemory((*index_)[firstRow + delivered].loadIndex,
                              pluginMemory + std::size_t{delivered} * pluginMemoryStride_))
            break;
        if (frames)
            copyFrameOut(frame, loadFdPayloads, frames[delivered]);
        if (times) {
            if (deltasUnavailable_)
                time.delta = kDeltaUnavailable;
            else if (delivered < deltas.size())
                time.delta = deltas[delivered];
            times[delivered] = time;
        }
    }
    count = delivered;
}

bool CLogViewStore::toggleEntry(std::uint16_t fileNumber, std::uint64_t offset, std::uint32_t loadIndex,
                                FrameHeader* header, FrameTimeRecord* time)
{
    RowAttribute attribute;
    attributes_->Read(loadIndex, attribute);
    attribute.flags ^= kAttributeBookmark;
    // False means either that the mark was removed or that the new flags could not be written.
    // header and time are filled only when a mark was set, and zeroed when its frame cannot be
    // read.
    const bool marked = attributes_->Write(loadIndex, attribute) && (attribute.flags & kAttributeBookmark);
    if (marked && (header || time)) {
        FrameTimeRecord frameTime{};
        CapturedFrame frame{};
        if (readEntryFrame(fileNumber, offset, loadIndex, frameTime, frame, nullptr)) {
            if (header)
                *header = FrameHeader{frame.id, frame.len, frame.lost, attribute.flags, frame.reserved};
            if (time)
                *time = frameTime;
        } else {
            if (header)
                *header = FrameHeader{};
            if (time)
                *time = FrameTimeRecord{};
        }
    }
    return marked;
}

bool CLogViewStore::ToggleMark(std::int32_t row, FrameHeader* header, FrameTimeRecord* time)
{
    if (row < 0 || static_cast<std::uint32_t>(row) >= index_->Count())
        return false;
    const LogRowEntry entry = (*index_)[static_cast<std::uint32_t>(row)];
    return toggleEntry(entry.fileNumber, entry.Offset(), entry.loadIndex, header, time);
}

bool CLogViewStore::ToggleMarkByIndex(std::int32_t index, FrameHeader* header, FrameTimeRecord* time)
{
    if (index < 0)
        return false;
    const auto loadIndex = static_cast<std::uint32_t>(index);
    LogRowEntry entry{};
    // While the view is sorted, the index no longer has load index i at row i, but the saved order
    // does: load index 10 is the entry at byte 120 of the order file.
    if (sortLevel_) {
        if (loadIndex >= sortLevel_->count ||
            !sortLevel_->order.Read(std::uint64_t{loadIndex} * sizeof entry, &entry, sizeof entry))
            return false;
    } else {
        if (loadIndex >= index_->Count())
            return false;
        entry = (*index_)[loadIndex];
    }
    return toggleEntry(entry.fileNumber, entry.Offset(), entry.loadIndex, header, time);
}

std::int32_t CLogViewStore::RowToIndex(std::int32_t row)
{
    // A row outside the view comes back unchanged, so a negative row stays negative.
    if (row < 0 || static_cast<std::uint32_t>(row) >= index_->Count())
        return row;
    return static_cast<std::int32_t>((*index_)[static_cast<std::uint32_t>(row)].loadIndex);
}

std::int32_t CLogViewStore::FindNextMark(std::int32_t startRow, bool forward, bool wrap, FrameHeader* header,
                                         FrameTimeRecord* time)
{
    const auto rows = static_cast<std::int64_t>(index_->Count());
    const std::uint32_t used = attributes_->Used();
    if (rows == 0 || used == 0)
        return -1;
    // A start row outside the view begins at the first or last row, which is itself examined. A
    // start row inside the view is examined last, and only when wrapping: from row 3 of 5,
    // forward, the order is 4, 0, 1, 2, 3.
    const bool fromEdge = startRow < 0 || startRow >= rows;
    const bool stopAtEnd = !fromEdge && !wrap;
    std::int64_t row = fromEdge ? -1 : startRow;
    for (std::int64_t step = 0; step < rows; ++step) {
        if (row < 0 && fromEdge && step == 0)
            row = forward ? 0 : rows - 1;
        else if (forward)
            row = row + 1 < rows ? row + 1 : (stopAtEnd ? -1 : 0);
        else
            row = row > 0 ? row - 1 : (stopAtEnd ? -1 : rows - 1);
        if (row < 0)
            return -1;
        const LogRowEntry& entry = (*index_)[static_cast<std::uint32_t>(row)];
        RowAttribute attribute;
        if (!attributes_->Read(entry.loadIndex, attribute) && !sortLevel_) {
            // In load order every later row lies beyond the records as well.
            if (forward) {
                if (stopAtEnd)
                    return -1;
                // The next step adds one to this -1 and so continues at row 0, skipping the rows
                // that have no attribute record.
                row = -1;
                continue;
            } else {
                // Going backward, the search jumps down to the end of the records: with 1000 rows
                // and 40 used, row 999 becomes 40 and the next step looks at row 39.
                row = std::min<std::int64_t>(row, used);
            }
        }
        if (attribute.flags & kAttributeBookmark) {
            if (header || time) {
                FrameTimeRecord frameTime{};
                CapturedFrame frame{};
                readEntryFrame(entry.fileNumber, entry.Offset(), entry.loadIndex, frameTime, frame, nullptr);
                if (header)
                    *header = FrameHeader{frame.id, frame.len, frame.lost, attribute.flags, frame.reserved};
                if (time)
                    *time = frameTime;
            }
            return static_cast<std::int32_t>(row);
        }
        if (!fromEdge && row == startRow)
            break;
    }
    return -1;
}

}  // namespace processing
