// libFuzzer target: any bytes as a DBC file, under every parse flag and two
// line-buffer sizes, then the table writer and the lookups over the tree.
#include "dbc/dbc_parser.h"

#include "table_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

// The results are dropped on purpose: the walk is there to read every group, signal and value list
// of the tree.
void walkTree(const DbcDatabase* database)
{
    DbcIterator messages = DbcIterBegin(database->messages);
    while (DbcMessage* message = DbcNextMessage(&messages)) {
        DbcIterator groups = DbcIterBegin(message->groups);
        while (DbcSignalGroup* group = DbcNextSignalGroup(&groups)) {
            DbcIterator signals = DbcIterBegin(group->signals);
            while (DbcSignal* signal = DbcNextSignal(&signals)) {
                for (uint32_t value = 0; value < 4; ++value)
                    DbcFindValueText(signal->valueDescs, value, 0xFFFFFFFF);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the options and the rest is the file, so two bytes are the least that
    // leave any file content.
    if (size < 2)
        return 0;
    // For a first byte of 0x1A, the low three bits give parse flags 2, bit 3 picks the smallest
    // line buffer and bit 4 sets the free flag to 1.
    const uint32_t parseFlags = data[0] & 7u;
    const size_t lineBuffer = (data[0] & 8u) ? kDbcMinLineBuffer : 10000;
    const uint32_t freeFlags = (data[0] >> 4) & 1u;
    FILE* file = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "r");
    if (!file)
        return 0;
    DbcDatabase* database = DbcParseFile(file, parseFlags, lineBuffer);
    std::fclose(file);
    if (!database)
        return 0;
    walkTree(database);
    // Static, so the sink is opened once per process and not once per input.
    static FILE* sink = std::fopen("/dev/null", "w");
    if (sink)
        dbc_detail::WriteDbcTable(database, sink);
    // The pool has to be fetched while the database still exists; when the flag keeps it, it is
    // freed separately below.
    DbcPointerArray pool = DbcGetStringPool(database);
    DbcFree(&database, freeFlags);
    if (freeFlags & kDbcFreeKeepStringPool)
        DbcFreeStringPool(&pool);
    return 0;
}
