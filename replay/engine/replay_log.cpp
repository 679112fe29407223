/*
 * Stores the frames of a log and counts them per identifier, reading the length byte, which packs
 * the DLC with an FD flag and a flag of two meanings. Payloads too long for a frame's inline array
 * live in blocks the log owns, so copied frames point into them and must not outlive the log or a
 * clear().
 */
#include "replay/replay_log.h"

#include <algorithm>
#include <cstring>

#include "processing/log_records.h"

namespace replay {

std::uint8_t dataLengthOfLen(std::uint8_t len)
{
    // FD is tested first: the other flag means remote in a classic frame but no rate switch in an
    // FD frame.
    if (len & kLenFd)
        return processing::canFdDataLength(len & kLenDlcMask);
    if (len & kLenRemoteOrNoBrs)
        return 0;
    return std::min<std::uint8_t>(len & kLenDlcMask, 8);
}

std::uint8_t lengthToDlc(std::size_t dataLength)
{
    // The cap lets the search end at DLC 15 at the latest. 20 bytes give DLC 11; 9 bytes round up
    // to DLC 9, which stands for 12.
    const std::size_t n = std::min<std::size_t>(dataLength, 64);
    std::uint8_t dlc = 0;
    while (processing::canFdDataLength(dlc) < n)
        ++dlc;
    return dlc;
}

void ReplayLog::append(ReplayFrame frame, const std::uint8_t* data)
{
    frame.block = nullptr;
    if (frame.dataLength > frame.inlineData.size()) {
        auto block = std::make_unique<std::uint8_t[]>(frame.dataLength);
        std::memcpy(block.get(), data, frame.dataLength);
        frame.block = block.get();
        blocks_.push_back(std::move(block));
    } else if (frame.dataLength > 0) {
        std::memcpy(frame.inlineData.data(), data, frame.dataLength);
    }
    hasFd_ = hasFd_ || frame.isFd();
    frames_.push_back(frame);
}

void ReplayLog::clear()
{
    frames_.clear();
    frames_.shrink_to_fit();
    blocks_.clear();
    hasFd_ = false;
    headerText.clear();
    dataFilePath.clear();
}

void countFrame(IdStatisticsMap& map, const ReplayFrame& frame)
{
    // Frames with and without the ESI flag share one entry.
    const std::uint32_t id = frame.id & ~kIdFlagEsi;
    IdStatistics& s = map[id];
    s.id = id;
    ++s.total;
    const bool fd = frame.isFd();
    const bool bit4 = (frame.len & kLenRemoteOrNoBrs) != 0;
    if (fd) {
        ++s.fd;
        if (bit4)
            ++s.fdNoBrs;
    } else if (bit4) {
        ++s.remote;
        // A remote frame carries no data, so it stays out of the length counts.
        return;
    }
    const unsigned code = frame.len & kLenDlcMask;
    ++s.byLength[fd ? code : std::min(code, 8u)];
}

}  // namespace replay
