/*
 * Turns DBC files or literal text into databases that free themselves, and flattens the parser's
 * untyped lists so that tests can compare them with plain vectors and strings. A test parses
 * first, then looks up a message by identifier and a signal by name. The pointers it gets back
 * belong to the database, so the Database object has to outlive them.
 */
#pragma once

#include "dbc/dbc_parser.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dbc_test {

// DbcFree takes the address of a pointer, so it gets that of the local parameter. unique_ptr skips
// the deleter for null, so a failed parse needs no special case.
struct DatabaseDeleter {
    void operator()(DbcDatabase* database) const { DbcFree(&database, 0); }
};
using Database = std::unique_ptr<DbcDatabase, DatabaseDeleter>;

inline std::filesystem::path corpusPath(const std::string& name)
{
    return std::filesystem::path(DBC_CORPUS_DIR) / name;
}

inline Database parseFile(const std::filesystem::path& path, uint32_t flags = 0, size_t lineBuffer = 10000)
{
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return nullptr;
    Database database(DbcParseFile(file, flags, lineBuffer));
    std::fclose(file);
    return database;
}

// The stream reads straight from the string's storage, and mode "r" never writes to it, which is
// why the const_cast is acceptable.
inline Database parseText(const std::string& text, uint32_t flags = 0, size_t lineBuffer = 10000)
{
    FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (!file)
        return nullptr;
    Database database(DbcParseFile(file, flags, lineBuffer));
    std::fclose(file);
    return database;
}

// The cast is unchecked: the caller must name the type the list really holds.
template <typename Record>
std::vector<Record*> items(DbcPointerArray list)
{
    std::vector<Record*> result;
    DbcIterator it = DbcIterBegin(list);
    while (void* element = DbcNext(&it))
        result.push_back(static_cast<Record*>(element));
    return result;
}

// Makes a null text comparable and keeps it distinct from an empty one.
inline std::string text(const char* pooled)
{
    return pooled ? pooled : "<null>";
}

inline DbcMessage* message(const DbcDatabase& database, uint32_t id)
{
    for (DbcMessage* message : items<DbcMessage>(database.messages)) {
        if (message->id == id)
            return message;
    }
    return nullptr;
}

// The signals of a message, group by group, as "name" or "name@group".
inline std::vector<std::string> layout(const DbcMessage& message)
{
    std::vector<std::string> result;
    for (DbcSignalGroup* group : items<DbcSignalGroup>(message.groups)) {
        const std::string suffix =
            group->multiplexerValue == kDbcNotMultiplexed ? "@always" : "@" + std::to_string(group->multiplexerValue);
        for (DbcSignal* signal : items<DbcSignal>(group->signals))
            result.push_back(text(signal->name) + suffix);
    }
    return result;
}

// Returns the first match in group order; a multiplexor stands in several groups.
inline DbcSignal* signal(const DbcMessage& message, const std::string& name)
{
    for (DbcSignalGroup* group : items<DbcSignalGroup>(message.groups)) {
        for (DbcSignal* signal : items<DbcSignal>(group->signals)) {
            if (text(signal->name) == name)
                return signal;
        }
    }
    return nullptr;
}

}  // namespace dbc_test
