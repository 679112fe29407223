#include "processing/log_reader.h"

#include <cerrno>
#include <cstring>

#include "processing/little_endian.h"
#include "processing/text_format.h"

namespace processing {

namespace {

constexpr std::size_t kLargestSizeField = 10000;
constexpr std::size_t kLargestRecord = 5000;
constexpr std::size_t kStreamBufferSize = 2 * 1024 * 1024;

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
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) {
        if (message)
            *message = std::strerror(errno);
        return false;
    }
    streamBuffer_.resize(kStreamBufferSize);
    std::setvbuf(file_, streamBuffer_.data(), _IOFBF, streamBuffer_.size());
    position_ = 0;
    streamPosition_ = 0;
    sawRecord_ = false;
    failed_ = false;
    message_.clear();
    return true;
}

void LogRecordReader::Close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

std::size_t LogRecordReader::readAt(std::uint64_t offset, std::uint8_t* out, std::size_t count)
{
    // Seeking also forgets an end-of-file seen earlier, so that data a
    // writer appended since then is read.
    if (offset != streamPosition_ || std::feof(file_) || std::ferror(file_)) {
        if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0)
            return 0;
        std::clearerr(file_);
    }
    const std::size_t got = std::fread(out, 1, count, file_);
    streamPosition_ = offset + got;
    return got;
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
    if (!file_)
        return fail("CheckLogFileHeader: internal error.");

    std::uint8_t* bytes = buffer_.data();
    const std::uint64_t start = position_;
    const std::size_t got = readAt(start, bytes, kLogFrameRecordSize);
    if (got == 0)
        return LogReadResult::End;
    if (got < kLogFrameRecordSize)
        return truncated(formatText("Unexpected end of file / file truncated [1] (read size: %d/%d)",
                                    static_cast<int>(got), static_cast<int>(kLogFrameRecordSize)));

    const std::uint16_t storedType = le::getU16(bytes + log_record_head::kType);
    if (rules_ == LogWalkRules::Framing)
        return nextFramed(storedType, start);
    if (!sawRecord_ && (storedType == kLogRecordFrame || storedType == kLogRecordFdFrame))
        return fail(formatText("File does not start with a log file header (type=%d).", storedType));

    std::size_t size = kLogFrameRecordSize;
    std::uint16_t type = storedType;
    if (storedType != kLogRecordFrame) {
        size = le::getU32(bytes + log_record_head::kSize);
        if (size > kLargestSizeField)
            return fail("Bad header length");
        if (storedType == kLogRecordHeader && size != kLogShortHeaderSize && size != kLogHeaderSize)
            return fail(formatText("Unexpected header length (%d).", static_cast<int>(size)));
        if (isHeaderType(storedType))
            type = size >= kLogHeaderSize ? kLogRecordLongHeader : kLogRecordHeader;
        const std::size_t minimum = minimumRecordSize(type);
        if (minimum == 0 || size < minimum || size > kLargestRecord || size < kLogFrameRecordSize)
            return fail(formatText("Unknown header/packet type: %d", storedType));

        const std::size_t wanted = size - kLogFrameRecordSize;
        const std::size_t rest = wanted ? readAt(start + kLogFrameRecordSize, bytes + kLogFrameRecordSize, wanted) : 0;
        if (rest < wanted)
            return truncated(formatText("Unexpected end of file / file truncated [2] (read size: %d/%d)",
                                        static_cast<int>(rest), static_cast<int>(wanted)));
        if (isHeaderType(type)) {
            le::putU16(bytes, type);
            std::string message;
            if (!CheckLogFileHeader(bytes, size, &message, running_))
                return fail(std::move(message));
        }
    }

    return deliver(type, size, bytes, start);
}

LogReadResult LogRecordReader::nextFramed(std::uint16_t type, std::uint64_t start)
{
    std::uint8_t* bytes = buffer_.data();
    if (type == kLogRecordFrame)
        return deliver(type, kLogFrameRecordSize, bytes, start);
    const std::size_t size = le::getU32(bytes + log_record_head::kSize);
    if (size < kLogFrameRecordSize)
        return fail("Bad header length");
    if (size > kLargestSizeField)
        return deliver(type, size, nullptr, start);
    const std::size_t wanted = size - kLogFrameRecordSize;
    const std::size_t rest = wanted ? readAt(start + kLogFrameRecordSize, bytes + kLogFrameRecordSize, wanted) : 0;
    if (rest < wanted)
        return truncated(formatText("Unexpected end of file / file truncated [2] (read size: %d/%d)",
                                    static_cast<int>(rest), static_cast<int>(wanted)));
    return deliver(type, size, bytes, start);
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
