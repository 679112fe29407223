#include "processing/log_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "processing/little_endian.h"
#include "processing/text_format.h"

namespace processing {

namespace {

constexpr std::size_t kLargestSizeField = 10000;
constexpr std::size_t kLargestRecord = 5000;
constexpr std::size_t kBlockSize = 1024 * 1024;

// Smallest size of each record type; 0 for types a reader does not know.
std::size_t minimumRecordSize(std::uint16_t type)
{
    switch (type) {
    case kLogRecordHeader:
    case kLogRecordLongHeader:
        return kLogShortHeaderSize;
    case kLogRecordIdFilter:
        return kLogIdFilterRecordSize;
    case kLogRecordBitrateDetails:
        return kLogBitrateDetailsRecordSize;
    case kLogRecordStatistics:
        return kLogStatisticsRecordSize;
    case kLogRecordPause:
        return kLogPauseRecordSize;
    case kLogRecordBitrateSettings:
        return kLogBitrateSettingsRecordSize;
    case kLogRecordBoardInfo:
        return kLogBoardInfoRecordSize;
    case kLogRecordFdFrame:
        return kLogFdFrameHeadSize;
    default:
        return 0;
    }
}

bool isHeaderType(std::uint16_t type)
{
    return type == kLogRecordHeader || type == kLogRecordLongHeader;
}

}  // namespace

LogRecordReader::LogRecordReader(ProgramVersion running, LogWalkRules rules)
    : running_(running), rules_(rules), buffer_(kLargestSizeField)
{ }

LogRecordReader::~LogRecordReader()
{
    Close();
}

bool LogRecordReader::Open(const std::filesystem::path& path, std::string* message)
{
    Close();
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        if (message)
            *message = std::strerror(errno);
        return false;
    }
    block_.resize(kBlockSize);
    blockStart_ = 0;
    blockFill_ = 0;
    position_ = 0;
    sawRecord_ = false;
    failed_ = false;
    message_.clear();
    return true;
}

void LogRecordReader::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::size_t LogRecordReader::readAt(std::uint64_t offset, std::size_t count)
{
    const std::uint64_t blockEnd = blockStart_ + blockFill_;
    if (offset >= blockStart_ && offset + count <= blockEnd)
        return count;
    // Reading on where the file stands serves pipes too and picks up data a
    // writer appended since an earlier short read.
    if (offset >= blockStart_ && offset <= blockEnd) {
        const std::size_t kept = blockEnd - offset;
        std::memmove(block_.data(), block_.data() + (offset - blockStart_), kept);
        blockFill_ = kept;
    } else if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0) {
        blockFill_ = 0;
    } else {
        return 0;
    }
    blockStart_ = offset;
    // Stops as soon as the bytes asked for are there, so that a pipe is
    // not waited on for more.
    while (blockFill_ < count) {
        const ssize_t got = ::read(fd_, block_.data() + blockFill_, block_.size() - blockFill_);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        blockFill_ += static_cast<std::size_t>(got);
    }
    return std::min(count, blockFill_);
}

const std::uint8_t* LogRecordReader::blockAt(std::uint64_t offset) const
{
    return block_.data() + (offset - blockStart_);
}

LogReadResult LogRecordReader::fail(std::string message)
{
    failed_ = true;
    message_ = std::move(message);
    return LogReadResult::Error;
}

LogReadResult LogRecordReader::truncated(std::string message)
{
    message_ = std::move(message);
    return LogReadResult::Truncated;
}

LogReadResult LogRecordReader::Next()
{
    if (failed_)
        return LogReadResult::Error;
    if (fd_ < 0)
        return fail("CheckLogFileHeader: internal error.");

    const std::uint64_t start = position_;
    const std::size_t got = readAt(start, kLogFrameRecordSize);
    if (got == 0)
        return LogReadResult::End;
    if (got < kLogFrameRecordSize)
        return truncated(formatText("Unexpected end of file / file truncated [1] (read size: %d/%d)",
                                    static_cast<int>(got), static_cast<int>(kLogFrameRecordSize)));

    const std::uint16_t storedType = le::getU16(blockAt(start) + log_record_head::kType);
    if (rules_ == LogWalkRules::Framing)
        return nextFramed(storedType, start);
    if (!sawRecord_ && (storedType == kLogRecordFrame || storedType == kLogRecordFdFrame))
        return fail(formatText("File does not start with a log file header (type=%d).", storedType));
    if (storedType == kLogRecordFrame)
        return deliver(storedType, kLogFrameRecordSize, blockAt(start), start);

    const std::size_t size = le::getU32(blockAt(start) + log_record_head::kSize);
    if (size > kLargestSizeField)
        return fail("Bad header length");
    if (storedType == kLogRecordHeader && size != kLogShortHeaderSize && size != kLogHeaderSize)
        return fail(formatText("Unexpected header length (%d).", static_cast<int>(size)));
    std::uint16_t type = storedType;
    if (isHeaderType(storedType))
        type = size >= kLogHeaderSize ? kLogRecordLongHeader : kLogRecordHeader;
    const std::size_t minimum = minimumRecordSize(type);
    if (minimum == 0 || size < minimum || size > kLargestRecord || size < kLogFrameRecordSize)
        return fail(formatText("Unknown header/packet type: %d", storedType));

    if (const LogReadResult result = readRest(start, size); result != LogReadResult::Record)
        return result;
    if (!isHeaderType(type))
        return deliver(type, size, blockAt(start), start);

    // The copy handed out carries the type the readers handle; the block
    // keeps the stored bytes.
    std::uint8_t* header = buffer_.data();
    std::memcpy(header, blockAt(start), size);
    le::putU16(header, type);
    std::string message;
    if (!CheckLogFileHeader(header, size, &message, running_))
        return fail(std::move(message));
    return deliver(type, size, header, start);
}

LogReadResult LogRecordReader::readRest(std::uint64_t start, std::size_t size)
{
    const std::size_t wanted = size - kLogFrameRecordSize;
    const std::size_t got = readAt(start, size);
    const std::size_t rest = got > kLogFrameRecordSize ? got - kLogFrameRecordSize : 0;
    if (rest < wanted)
        return truncated(formatText("Unexpected end of file / file truncated [2] (read size: %d/%d)",
                                    static_cast<int>(rest), static_cast<int>(wanted)));
    return LogReadResult::Record;
}

LogReadResult LogRecordReader::nextFramed(std::uint16_t type, std::uint64_t start)
{
    if (type == kLogRecordFrame)
        return deliver(type, kLogFrameRecordSize, blockAt(start), start);
    const std::size_t size = le::getU32(blockAt(start) + log_record_head::kSize);
    if (size < kLogFrameRecordSize)
        return fail("Bad header length");
    if (size > kLargestSizeField)
        return deliver(type, size, nullptr, start);
    if (const LogReadResult result = readRest(start, size); result != LogReadResult::Record)
        return result;
    return deliver(type, size, blockAt(start), start);
}

LogReadResult LogRecordReader::deliver(std::uint16_t type, std::size_t size, const std::uint8_t* bytes,
                                       std::uint64_t start)
{
    sawRecord_ = true;
    position_ = start + size;
    record_ = LogRecordView{type, size, bytes, start};
    message_.clear();
    return LogReadResult::Record;
}

}  // namespace processing
