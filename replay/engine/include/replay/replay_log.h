#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <QString>

// The replay tool's in-memory log: the frames of one imported monitor log,
// in file order, with what the identifier table and playback need.
namespace replay {

inline constexpr std::uint32_t kIdMask = 0x1FFFFFFF;
inline constexpr std::uint32_t kIdFlag29Bit = 0x20000000;
inline constexpr std::uint32_t kIdFlagEvent = 0x40000000;
inline constexpr std::uint32_t kIdFlagEsi = 0x80000000;  // recorded error state indicator; never sent

inline constexpr std::uint8_t kLenDlcMask = 0x0F;
inline constexpr std::uint8_t kLenRemoteOrNoBrs = 0x10;
inline constexpr std::uint8_t kLenFd = 0x80;

// One frame of the log. Up to 8 data bytes live in the frame; a longer CAN
// FD payload lives in a block that the log owns, shared by copies.
struct ReplayFrame {
    std::uint32_t id = 0;  // identifier word: kIdMask plus the flags above
    std::uint8_t len = 0;  // the VYLAN len byte: DLC, bit 4, kLenFd
    std::uint8_t dataLength = 0;  // 0..64
    std::uint16_t bitCount = 0;  // frame-timing cache; 0 = not computed
    std::int64_t timeUs = 0;  // in the time base of its log
    std::array<std::uint8_t, 8> inlineData{};
    const std::uint8_t* block = nullptr;

    bool isFd() const { return (len & kLenFd) != 0; }
    const std::uint8_t* data() const { return block ? block : inlineData.data(); }
};

// Data bytes of a len byte: the CAN FD length of its code for CAN FD, 0 for
// a classic remote request, else the code at most 8.
std::uint8_t dataLengthOfLen(std::uint8_t len);
// CAN FD data length (0..64) to its length code.
std::uint8_t lengthToDlc(std::size_t dataLength);

class ReplayLog {
public:
    ReplayLog() = default;
    ReplayLog(const ReplayLog&) = delete;
    ReplayLog& operator=(const ReplayLog&) = delete;
    ReplayLog(ReplayLog&&) = default;
    ReplayLog& operator=(ReplayLog&&) = default;

    // Appends a frame whose payload is data (dataLength bytes of it).
    void append(ReplayFrame frame, const std::uint8_t* data);
    void clear();

    std::vector<ReplayFrame>& frames() { return frames_; }
    const std::vector<ReplayFrame>& frames() const { return frames_; }
    bool hasFd() const { return hasFd_; }
    bool framesOwnBlocks() const { return !blocks_.empty(); }

    QString headerText;
    QString dataFilePath;

private:
    std::vector<ReplayFrame> frames_;
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
    bool hasFd_ = false;
};

// The counts of one identifier word (bit 31 cleared).
struct IdStatistics {
    std::uint32_t id = 0;
    std::uint32_t total = 0;
    std::uint32_t remote = 0;
    std::uint32_t fd = 0;
    std::uint32_t fdNoBrs = 0;
    std::array<std::uint32_t, 16> byLength{};
};

// Ordered by identifier word: 11-bit identifiers, then 29-bit, then events.
using IdStatisticsMap = std::map<std::uint32_t, IdStatistics>;

void countFrame(IdStatisticsMap& map, const ReplayFrame& frame);

}  // namespace replay
