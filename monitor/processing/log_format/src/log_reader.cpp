/*
 * Walks a log file record by record and hands out a view of each one. Every step loads a fixed
 * head, reads the type, finds the size, loads the rest and moves the position past the record. The
 * normal rules also check types, sizes and file headers, while the framing rules follow the sizes
 * alone. Open must come before Next, and an error lasts until the next Open; the bytes of a view
 * are good only until the following step.
 */
#include "processing/log_reader.h"

#include <cstring>

#include "processing/little_endian.h"
#include "processing/text_format.h"

namespace processing {

namespace {

// Also the size of the buffer for header copies, so a header that passes this limit fits in it.
constexpr std::size_t kLargestSizeField = 10000;
// The tighter limit of the normal rules: a size of 6000 passes the size field test but is refused
// later as unknown.
constexpr std::size_t kLargestRecord = 5000;

// Smallest size of each record type; 0 for types a reader does not know.
std::size_t minimumRecordSize(std::uint16_t type)
{
    // Classic frames are missing here because they carry no size field and are delivered before
    // this is asked. For FD frames only the head is required, as their data length varies.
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

bool LogRecordReader::Open(const std::filesystem::path& path, std::string* message)
{
    // All walk state is reset even when opening fails, so an old error or position cannot leak
    // into the next file.
    open_ = file_.Open(path, message);
    position_ = 0;
    sawRecord_ = false;
    failed_ = false;
    message_.clear();
    return open_;
}

void LogRecordReader::Close()
{
    file_.Close();
    open_ = false;
}

LogReadResult LogRecordReader::fail(std::string message)
{
    // Makes the error stick: Next returns it without reading again.
    failed_ = true;
    message_ = std::move(message);
    return LogReadResult::Error;
}

LogReadResult LogRecordReader::truncated(std::string message)
{
    // Does not set failed_ or move the position, so a later Next tries the same record again and
    // can succeed if the file has grown.
    message_ = std::move(message);
    return LogReadResult::Truncated;
}

LogReadResult LogRecordReader::Next()
{
    if (failed_)
        return LogReadResult::Error;
    if (!open_)
        return fail("CheckLogFileHeader: internal error.");

    const std::uint64_t start = position_;
    // The head has the size of a classic frame, the smallest record accepted, so this much can be
    // asked for before the type is known.
    const std::size_t got = file_.Load(start, kLogFrameRecordSize);
    if (got == 0)
        return LogReadResult::End;
    if (got < kLogFrameRecordSize)
        return truncated(formatText("Unexpected end of file / file truncated [1] (read size: %d/%d)",
                                    static_cast<int>(got), static_cast<int>(kLogFrameRecordSize)));

    const std::uint16_t storedType = le::getU16(file_.At(start) + log_record_head::kType);
    if (rules_ == LogWalkRules::Framing)
        return nextFramed(storedType, start);
    if (!sawRecord_ && (storedType == kLogRecordFrame || storedType == kLogRecordFdFrame))
        return fail(formatText("File does not start with a log file header (type=%d).", storedType));
    // A classic frame must be handled before the size is read, because it has time data where
    // other records keep their size.
    if (storedType == kLogRecordFrame)
        return deliver(storedType, kLogFrameRecordSize, file_.At(start), start);

    const std::size_t size = le::getU32(file_.At(start) + log_record_head::kSize);
    if (size > kLargestSizeField)
        return fail("Bad header length");
    if (storedType == kLogRecordHeader && size != kLogShortHeaderSize && size != kLogHeaderSize)
        return fail(formatText("Unexpected header length (%d).", static_cast<int>(size)));
    std::uint16_t type = storedType;
    // The stored header type can go with either length, so the type handed out follows the size
    // instead.
    if (isHeaderType(storedType))
        type = size >= kLogHeaderSize ? kLogRecordLongHeader : kLogRecordHeader;
    const std::size_t minimum = minimumRecordSize(type);
    // The last test also protects readRest, which subtracts the head size and would wrap around
    // for a smaller record.
    if (minimum == 0 || size < minimum || size > kLargestRecord || size < kLogFrameRecordSize)
        return fail(formatText("Unknown header/packet type: %d", storedType));

    // Loading the rest can move the block, so file_.At(start) is asked for again afterwards and no
    // pointer from before is kept.
    if (const LogReadResult result = readRest(start, size); result != LogReadResult::Record)
        return result;
    if (!isHeaderType(type))
        return deliver(type, size, file_.At(start), start);

    // The copy handed out carries the type the readers handle; the block
    // keeps the stored bytes.
    std::uint8_t* header = buffer_.data();
    std::memcpy(header, file_.At(start), size);
    le::putU16(header, type);
    std::string message;
    if (!CheckLogFileHeader(header, size, &message, running_))
        return fail(std::move(message));
    return deliver(type, size, header, start);
}

LogReadResult LogRecordReader::readRest(std::uint64_t start, std::size_t size)
{
    const std::size_t wanted = size - kLogFrameRecordSize;
    const std::size_t got = file_.Load(start, size);
    // Both numbers in the message leave out the head. If the head were 40 bytes, a record of 100
    // with 70 loaded would report 30/60.
    const std::size_t rest = got > kLogFrameRecordSize ? got - kLogFrameRecordSize : 0;
    if (rest < wanted)
        return truncated(formatText("Unexpected end of file / file truncated [2] (read size: %d/%d)",
                                    static_cast<int>(rest), static_cast<int>(wanted)));
    return LogReadResult::Record;
}

LogReadResult LogRecordReader::nextFramed(std::uint16_t type, std::uint64_t start)
{
    if (type == kLogRecordFrame)
        return deliver(type, kLogFrameRecordSize, file_.At(start), start);
    const std::size_t size = le::getU32(file_.At(start) + log_record_head::kSize);
    if (size < kLogFrameRecordSize)
        return fail("Bad header length");
    // Such a record is delivered with null bytes and its full size, so the walk can step over it.
    // Users of the framing rules must test the pointer.
    if (size > kLargestSizeField)
        return deliver(type, size, nullptr, start);
    if (const LogReadResult result = readRest(start, size); result != LogReadResult::Record)
        return result;
    return deliver(type, size, file_.At(start), start);
}

LogReadResult LogRecordReader::deliver(std::uint16_t type, std::size_t size, const std::uint8_t* bytes,
                                       std::uint64_t start)
{
    sawRecord_ = true;
    // The only place where the position moves forward, so a record that was not delivered is never
    // skipped.
    position_ = start + size;
    record_ = LogRecordView{type, size, bytes, start};
    message_.clear();
    return LogReadResult::Record;
}

}  // namespace processing
