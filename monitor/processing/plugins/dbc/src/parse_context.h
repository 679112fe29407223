#pragma once

#include "dbc/dbc_parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>

namespace dbc_detail {

// Reads the file line by line into one buffer; a line longer than the
// buffer continues as the next line.
class LineReader {
public:
    LineReader(FILE* file, char* buffer, size_t size) : file_(file), buffer_(buffer), size_(size) { }

    // False at the end of the file.
    bool next();
    char* line() const { return buffer_; }
    int lineNumber() const { return lineNumber_; }

private:
    FILE* file_;
    char* buffer_;
    size_t size_;
    int lineNumber_ = 0;
};

// What the line parsers share while one file is read.
class ParseContext {
public:
    ParseContext(DbcDatabase* database, uint32_t parseFlags, LineReader& reader)
        : database(database), parseFlags(parseFlags), reader(reader)
    { }

    DbcDatabase* const database;
    const uint32_t parseFlags;
    LineReader& reader;

    bool keepNodes() const { return parseFlags & kDbcParseKeepNodes; }

    // Records "Error in line N: <what>" unless an error is already kept,
    // and stops the parse.
    void fail(const char* what);
    void failNoMemory() { fail("no memory"); }
    void failWithText(const char* text);
    bool stopped() const { return stopped_; }
    const std::string& errorText() const { return errorText_; }

    // The pooled copy of text; null (and the parse stopped) when memory
    // runs out.
    const char* intern(const char* text);

    // Appends to a list; false (and the parse stopped) when memory runs out.
    bool append(DbcPointerArray* list, void* element);

    // Appends a message to the database; false (and the parse stopped)
    // when memory runs out.
    bool addMessage(DbcMessage* message);
    // The first message with the identifier.
    DbcMessage* findMessage(uint32_t id);
    // The signal of that message with the name, over all its groups.
    DbcSignal* findSignal(uint32_t id, const char* name);

private:
    bool stopped_ = false;
    std::string errorText_;
    // Indexes instead of walks through the lists: a large database pools
    // tens of thousands of names, and its comments and value descriptions
    // look up thousands of messages.
    std::unordered_map<std::string_view, const char*> poolIndex_;
    std::unordered_map<uint32_t, DbcMessage*> messageIndex_;
};

}  // namespace dbc_detail
