/*
 * Releases a parsed tree and steps through its lists. DbcFree goes down from messages over groups
 * and signals to value descriptions, and each level frees its children before itself, because they
 * are reached through its handles. Names, units and comments are not freed with their records:
 * they belong to the string pool, which is released after the messages or left to the caller.
 */
#include "dbc/dbc_database.h"

#include "pointer_array_internal.h"
#include "tree_internal.h"

#include <cstdlib>

using dbc_detail::PointerArrayRelease;

namespace {

// Releases user data only when the database's callbacks are given: the
// parser's own clean-up of half-built records leaves user data alone.
struct UserDataRelease {
    const DbcDatabase* database;

    // The member pointer picks the callback for the record's level; null means there is none, as
    // for the database's own user data.
    void operator()(void* userData, DbcReleaseUserData DbcDatabase::*callback) const
    {
        if (!database || !userData)
            return;
        if (callback && database->*callback)
            (database->*callback)(userData);
        // Runs with or without a callback, so a callback must not free the block itself.
        std::free(userData);
    }
};

void freeSignal(DbcSignal* signal, const UserDataRelease& release)
{
    DbcIterator it = DbcIterBegin(signal->valueDescs);
    // DbcNext has moved past the element before it is freed, and the list block goes only after
    // the loop.
    while (DbcValueDesc* desc = DbcNextValueDesc(&it)) {
        release(desc->userData, &DbcDatabase::releaseValueDescData);
        std::free(desc);
    }
    PointerArrayRelease(&signal->valueDescs);
    PointerArrayRelease(&signal->receivers);  // the texts belong to the pool
    release(signal->userData, &DbcDatabase::releaseSignalData);
    std::free(signal);
}

void freeGroup(DbcSignalGroup* group, const UserDataRelease& release)
{
    // The multiplexor sits in every group; its message frees it once.
    DbcIterator it = DbcIterBegin(group->signals);
    while (DbcSignal* signal = DbcNextSignal(&it)) {
        if (!(signal->flags & kDbcSignalMultiplexor))
            freeSignal(signal, release);
    }
    PointerArrayRelease(&group->signals);
    release(group->userData, &DbcDatabase::releaseGroupData);
    std::free(group);
}

void freeMessage(DbcMessage* message, const UserDataRelease& release)
{
    DbcIterator it = DbcIterBegin(message->groups);
    while (DbcSignalGroup* group = DbcNextSignalGroup(&it))
        freeGroup(group, release);
    PointerArrayRelease(&message->groups);
    // Has to come after the groups: freeGroup reads the flags of each signal, the multiplexor
    // included, to know which one to skip.
    if (message->multiplexor)
        freeSignal(message->multiplexor, release);
    release(message->userData, &DbcDatabase::releaseMessageData);
    std::free(message);
}

}  // namespace

namespace dbc_detail {

void FreeSignalTree(DbcSignal* signal)
{
    freeSignal(signal, UserDataRelease{nullptr});
}

void FreeMessageTree(DbcMessage* message)
{
    freeMessage(message, UserDataRelease{nullptr});
}

}  // namespace dbc_detail

void DbcFree(DbcDatabase** database, uint32_t freeFlags)
{
    if (!database || !*database)
        return;
    DbcDatabase* db = *database;
    const UserDataRelease release{(freeFlags & kDbcFreeUserData) ? db : nullptr};

    DbcIterator it = DbcIterBegin(db->messages);
    while (DbcMessage* message = DbcNextMessage(&it))
        freeMessage(message, release);
    PointerArrayRelease(&db->messages);
    if (!(freeFlags & kDbcFreeKeepStringPool))
        DbcFreeStringPool(&db->stringPool);
    std::free(db->errorText);
    // Reads db, so it comes before db itself is freed.
    release(db->userData, nullptr);
    std::free(db);
    *database = nullptr;
}

void DbcFreeStringPool(DbcPointerArray* pool)
{
    if (!pool)
        return;
    DbcIterator it = DbcIterBegin(*pool);
    while (void* text = DbcNext(&it))
        std::free(text);
    PointerArrayRelease(pool);
}

// The text belongs to the database and lives until DbcFree; copy it to keep it longer.
const char* DbcGetErrorText(const DbcDatabase* database)
{
    return database ? database->errorText : "";
}

// To keep the pool beyond DbcFree, take this handle first, as DbcFree sets the database pointer to
// null.
DbcPointerArray DbcGetStringPool(const DbcDatabase* database)
{
    return database ? database->stringPool : nullptr;
}

DbcMessage* DbcNextMessage(DbcIterator* iterator)
{
    return static_cast<DbcMessage*>(DbcNext(iterator));
}

DbcSignalGroup* DbcNextSignalGroup(DbcIterator* iterator)
{
    return static_cast<DbcSignalGroup*>(DbcNext(iterator));
}

DbcSignal* DbcNextSignal(DbcIterator* iterator)
{
    return static_cast<DbcSignal*>(DbcNext(iterator));
}

DbcValueDesc* DbcNextValueDesc(DbcIterator* iterator)
{
    return static_cast<DbcValueDesc*>(DbcNext(iterator));
}

const char* DbcFindValueText(DbcPointerArray valueDescs, uint32_t value, uint32_t mask)
{
    if (!mask || !valueDescs)
        return nullptr;
    // The entries must be in rising order after masking too: under mask 0xF the values 2 and 0x11
    // become 2 and 1, and halving could miss one. With values 1, 3, 7 and 7 wanted, middle is 1,
    // then low becomes 2 and the third entry matches.
    const uint32_t wanted = value & mask;
    uint32_t low = 0;
    uint32_t high = DbcCount(valueDescs);
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        const auto* desc = static_cast<const DbcValueDesc*>(valueDescs[middle]);
        const uint32_t candidate = desc->value & mask;
        // The result is also null when the matching entry had empty quotes.
        if (candidate == wanted)
            return desc->text;
        if (candidate < wanted)
            low = middle + 1;
        else
            high = middle;
    }
    return nullptr;
}
