#pragma once

#include <cassert>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "processing/file_block_reader.h"
#include "processing/log_records.h"

namespace processing {

// Checks a header record (size bytes from its type field on). Returns true
// when the header may be read; otherwise message (when given) tells why.
// The message is set to "" first. running is the version of the program
// that reads, named in the message about newer files.
bool CheckLogFileHeader(const std::uint8_t* header, std::size_t size, std::string* message, ProgramVersion running);

enum class LogReadResult {
    Record,  // Record() holds the next record
    End,  // no more bytes; more may come while the file is written
    Truncated,  // the file ends inside a record; the reader stays before it
    Error,  // the walk stops for good; Message() tells why
};

// The rules of a walk.
enum class LogWalkRules {
    // The monitor's rules: a header first, known types of valid sizes only,
    // every header checked; the first fault ends the walk with its message.
    Monitor,
    // Framing only, for imports that pick frames out of a log (plotter,
    // replay tool): records are cut by type 0 or their size field and handed
    // out whatever their type; a size field below 38 ends the walk ("Bad
    // header length"); a record above 10000 bytes is passed over and handed
    // out without bytes.
    Framing,
};

// One record as the walk hands it out. Under the monitor's rules the type
// of a header is the one the readers handle: 1000 for headers of 2093 bytes
// or more, 1 for the older ones, and the copy in bytes carries that type
// too. Under framing rules the type is the stored one.
struct LogRecordView {
    std::uint16_t type = 0;
    std::size_t size = 0;
    const std::uint8_t* bytes = nullptr;  // size bytes, valid until the next call; none for a passed-over record
    std::uint64_t offset = 0;  // file offset of the record

    // The first N bytes, for the decoder of a fixed-size record; only for a
    // record of at least N bytes, as the monitor's walk hands out every
    // known type.
    template <std::size_t N>
    std::span<const std::uint8_t, N> first() const
    {
        assert(bytes && size >= N);
        return std::span<const std::uint8_t, N>(bytes, N);
    }
    // All bytes of the record (none for a passed-over one).
    std::span<const std::uint8_t> all() const { return {bytes, bytes ? size : 0}; }
};

// Walks the record stream of a binary log file: frame records of fixed or
// stated size, other records by their size. After End or Truncated the
// reader may be called again to pick up what a writer appended in the
// meantime.
class LogRecordReader {
public:
    explicit LogRecordReader(ProgramVersion running, LogWalkRules rules = LogWalkRules::Monitor);
    LogRecordReader(const LogRecordReader&) = delete;
    LogRecordReader& operator=(const LogRecordReader&) = delete;

    // Opens the file for reading; false with the system's reason in message.
    bool Open(const std::filesystem::path& path, std::string* message = nullptr);
    void Close();

    LogReadResult Next();
    const LogRecordView& Record() const { return record_; }
    // The reason of the last Truncated or Error result.
    const std::string& Message() const { return message_; }

private:
    // Truncated when the file ends inside the size bytes from start.
    LogReadResult readRest(std::uint64_t start, std::size_t size);
    LogReadResult fail(std::string message);
    LogReadResult truncated(std::string message);
    LogReadResult nextFramed(std::uint16_t type, std::uint64_t start);
    LogReadResult deliver(std::uint16_t type, std::size_t size, const std::uint8_t* bytes, std::uint64_t start);

    ProgramVersion running_;
    LogWalkRules rules_;
    bool open_ = false;
    FileBlockReader file_;  // records are handed out of its block
    std::vector<std::uint8_t> buffer_;  // a header as handed out
    std::uint64_t position_ = 0;  // start of the next record
    bool sawRecord_ = false;
    bool failed_ = false;
    LogRecordView record_;
    std::string message_;
};

}  // namespace processing
