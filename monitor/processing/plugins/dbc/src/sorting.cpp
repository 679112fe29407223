/*
 * Sorts the parsed lists in place as the parse flags ask, the message list and the contents of the
 * messages independently of each other. Only the pointers in the lists move, so pointers to the
 * records stay valid.
 */
#include "line_parsers.h"

#include "pointer_array_internal.h"

#include <algorithm>

namespace dbc_detail {
namespace {

template <typename Record, typename Less>
void sortList(DbcPointerArray list, Less less)
{
    // This also keeps null handles, which count as 0, away from the sort.
    if (DbcCount(list) < 2)
        return;
    // Stable, so records with equal keys, such as signals sharing a start bit, keep their order
    // from before.
    std::stable_sort(list, PointerArrayEnd(list), [&](const void* a, const void* b) {
        return less(*static_cast<const Record*>(a), *static_cast<const Record*>(b));
    });
}

void sortGroups(DbcMessage* message)
{
    // Each list is sorted only after the walk over it has ended, since moving its slots under the
    // iterator could skip or repeat records.
    DbcIterator groups = DbcIterBegin(message->groups);
    while (DbcSignalGroup* group = DbcNextSignalGroup(&groups)) {
        DbcIterator signals = DbcIterBegin(group->signals);
        while (DbcSignal* signal = DbcNextSignal(&signals))
            sortList<DbcValueDesc>(signal->valueDescs, [](auto& a, auto& b) { return a.value < b.value; });
        sortList<DbcSignal>(group->signals, [](auto& a, auto& b) { return a.startBit < b.startBit; });
    }
    // Signed, so the group of always-present signals comes first.
    sortList<DbcSignalGroup>(message->groups, [](auto& a, auto& b) { return a.multiplexerValue < b.multiplexerValue; });
}

}  // namespace

void SortDatabase(DbcDatabase* database, uint32_t parseFlags)
{
    if (parseFlags & kDbcParseSortDeep) {
        DbcIterator messages = DbcIterBegin(database->messages);
        while (DbcMessage* message = DbcNextMessage(&messages))
            sortGroups(message);
    }
    if (parseFlags & kDbcParseSortMessages)
        sortList<DbcMessage>(database->messages, [](auto& a, auto& b) { return a.id < b.id; });
}

}  // namespace dbc_detail
