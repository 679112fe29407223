#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "processing/log_records.h"

namespace processing {

// Checks a header record (size bytes from its type field on). Returns true
// when the header may be read; otherwise message (when given) tells why.
// The message is set to "" first. running is the version of the program
// that reads, named in the message about newer files.
bool CheckLogFileHeader(const std::uint8_t* header, std::size_t size, std::string* message,
                        ProgramVersion running);

enum class LogReadResult {
    Record,     // Record() holds the next record
    End,        // no more bytes; more may come while the file is written
    Truncated,  // the file ends inside a record; the reader stays before it
    Error,      // the walk stops for good; Message() tells why
};

// One record as the walk hands it out. For headers the type is the one the
// readers handle: 1000 for headers of 2093 bytes or more, 1 for the older
// ones; the copy in bytes carries that type too.
struct LogRecordView {
    std::uint16_t type = 0;
    std::size_t size = 0;
    const std::uint8_t* bytes = nullptr;  // size bytes, valid until the next call
    std::uint64_t offset = 0;             // file offset of the record
};

// Walks the record stream of a binary log file by the rules every reader
// follows: a header first, frame records of fixed or stated size, other
// records by their size, headers checked wherever they appear. After End
// or Truncated the reader may be called again to pick up what a writer
// appended in the meantime.
class LogRecordReader {
public:
    explicit LogRecordReader(ProgramVersion running);
    ~LogRecordReader();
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
    std::size_t readAt(std::uint64_t offset, std::uint8_t* out, std::size_t count);
    LogReadResult fail(std::string message);
    LogReadResult truncated(std::string message);

    ProgramVersion running_;
    std::FILE* file_ = nullptr;
    std::vector<char> streamBuffer_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t position_ = 0;        // start of the next record
    std::uint64_t streamPosition_ = 0;  // where the stream stands
    bool sawRecord_ = false;
    bool failed_ = false;
    LogRecordView record_;
    std::string message_;
};

}  // namespace processing
