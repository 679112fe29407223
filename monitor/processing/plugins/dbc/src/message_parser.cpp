/*
 * Turns a BO_ line and the SG_ lines after it into one message tree. ParseMessageBlock reads the
 * heading, then takes line after line from the context's reader; a signal is parsed into its own
 * record and put into the group of its multiplexer value. The multiplexor waits in the message
 * until the block ends, when the groups are known, and then joins them. Errors go to the context,
 * whose stopped() ends the loop. A record belongs to the tree only once it is appended; until then
 * the function holding it frees it on failure.
 */
#include "line_parsers.h"

#include "quoted_text.h"
#include "tokenizer.h"
#include "tree_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dbc_detail {
namespace {

// Stands for no node: such a sender stays null, and such a receiver is left out of the list.
constexpr const char* kNoNode = "Vector__XXX";

// Finds the message's group for this value or appends a new, empty one. Null means that memory ran
// out and nothing was added.
DbcSignalGroup* groupFor(ParseContext& context, DbcMessage* message, int32_t multiplexerValue)
{
    DbcIterator it = DbcIterBegin(message->groups);
    while (DbcSignalGroup* group = DbcNextSignalGroup(&it)) {
        if (group->multiplexerValue == multiplexerValue)
            return group;
    }
    auto* group = static_cast<DbcSignalGroup*>(std::calloc(1, sizeof(DbcSignalGroup)));
    if (!group) {
        context.failNoMemory();
        return nullptr;
    }
    group->multiplexerValue = multiplexerValue;
    if (!context.append(&message->groups, group)) {
        std::free(group);
        return nullptr;
    }
    return group;
}

// Takes the signal into the message's tree, or frees it.
void placeSignal(ParseContext& context, DbcMessage* message, DbcSignal* signal)
{
    if (signal->flags & kDbcSignalMultiplexor) {
        // A message has one multiplexor. An earlier one stays in the tree as
        // an always-present signal, so it is neither lost nor leaked.
        DbcSignal* earlier = message->multiplexor;
        message->multiplexor = signal;
        if (!earlier)
            return;
        // With the flag still set, freeGroup would skip this signal, and no message pointer would
        // lead to it any more. Its multiplexer value is kDbcNotMultiplexed, so it lands in the
        // always-present group.
        earlier->flags &= ~kDbcSignalMultiplexor;
        signal = earlier;
    }
    DbcSignalGroup* group = groupFor(context, message, signal->multiplexerValue);
    if (!group || !context.append(&group->signals, signal))
        FreeSignalTree(signal);
}

// The unit between the first two double quotes; the quoted part is blanked
// so that it does not split the tokens around it. False when there is no
// pair of quotes.
bool takeUnit(ParseContext& context, char* line, DbcSignal* signal)
{
    char* open = std::strchr(line, '"');
    char* close = open ? FindClosingQuote(open + 1) : nullptr;
    if (!close) {
        context.fail("invalid SG_ def: unit missing");
        return false;
    }
    *close = '\0';
    // The unit is interned before the blanking below wipes it. Empty quotes leave unit null, which
    // is no error.
    if (UnescapeQuotes(open + 1) > 0 && !(signal->unit = context.intern(open + 1)))
        return false;
    // Covers both quotes, and with them the terminator written over the closing one, which would
    // otherwise cut off the receivers. For "km/h" that is 6 characters.
    std::memset(open, ' ', size_t(close - open) + 1);
    return true;
}

// The bit layout, scaling and range tokens; false after an error.
bool takeNumbers(ParseContext& context, Tokenizer& tokens, const char* delimiters, char* layout, DbcSignal* signal)
{
    unsigned byteOrder = 0;
    char sign = 0;
    char* scaling = layout ? tokens.next(delimiters) : nullptr;
    char* range = scaling ? tokens.next(delimiters) : nullptr;
    bool numbersRead = true;
    // "8\|16@1+" gives start bit 8, length 16, byte order 1 and sign '+', hence both the Intel and
    // the unsigned flag. A missing sign leaves three fields and fails.
    if (layout)
        numbersRead = std::sscanf(layout, "%u|%u@%u%c", &signal->startBit, &signal->length, &byteOrder, &sign) == 4;
    // %lf follows the thread's locale, so the C locale must be in force for a factor such as 0.5.
    if (numbersRead && scaling)
        numbersRead = std::sscanf(scaling, "(%lf,%lf)", &signal->factor, &signal->offset) == 2;
    if (numbersRead && range)
        numbersRead = std::sscanf(range, "[%lf|%lf]", &signal->minimum, &signal->maximum) == 2;
    // A token that is there but unreadable reports a number field error; a missing token gives the
    // general text.
    if (!numbersRead || !range) {
        context.fail(numbersRead ? "invalid SG_ def" : "invalid SG_ def: number field error");
        return false;
    }
    if (byteOrder == 1)
        signal->flags |= kDbcSignalIntel;
    if (sign == '+')
        signal->flags |= kDbcSignalUnsigned;
    return true;
}

// Takes all that is left of the line, so it must run after the number tokens. The list holds
// pointers to pooled texts, and the cast only fits them to its void* elements.
bool takeReceivers(ParseContext& context, Tokenizer& tokens, DbcSignal* signal)
{
    while (const char* receiver = tokens.next("\" ,\r\n")) {
        if (std::strcmp(receiver, kNoNode) == 0)
            continue;
        const char* pooled = context.intern(receiver);
        if (!pooled || !context.append(&signal->receivers, const_cast<char*>(pooled)))
            return false;
    }
    return true;
}

// A blank splits tokens, so the scaling and range fields must hold none: "(1, 0)" falls apart and
// is reported as an error.
constexpr const char* kSignalDelimiters = " :\"\r\n";

// One SG_ line: name, optional multiplexer token, start|length@order sign,
// (factor,offset), [minimum|maximum], "unit", receivers.
bool readSignalFields(ParseContext& context, char* line, DbcSignal* signal)
{
    if (!takeUnit(context, line, signal))
        return false;
    Tokenizer tokens(line);
    tokens.next(kSignalDelimiters);  // SG_
    const char* name = tokens.next(kSignalDelimiters);
    if (!name) {
        context.fail("invalid SG_ def");
        return false;
    }
    if (!(signal->name = context.intern(name)))
        return false;
    char* layout = tokens.next(kSignalDelimiters);
    // A layout starts with a digit, so a leading letter marks the optional multiplexer token. "m3"
    // puts the signal into group 3.
    if (layout && layout[0] == 'M') {
        signal->flags |= kDbcSignalMultiplexor;
        layout = tokens.next(kSignalDelimiters);
    } else if (layout && layout[0] == 'm') {
        signal->multiplexerValue = int32_t(DbcParseLong(layout + 1, nullptr));
        layout = tokens.next(kSignalDelimiters);
    }
    if (!takeNumbers(context, tokens, kSignalDelimiters, layout, signal))
        return false;
    return !context.keepNodes() || takeReceivers(context, tokens, signal);
}

DbcSignal* parseSignal(ParseContext& context, char* line)
{
    auto* signal = static_cast<DbcSignal*>(std::calloc(1, sizeof(DbcSignal)));
    if (!signal) {
        context.failNoMemory();
        return nullptr;
    }
    // Zero from calloc would be a real multiplexer value, so the always-present mark is set before
    // the fields are read.
    signal->multiplexerValue = kDbcNotMultiplexed;
    if (!readSignalFields(context, line, signal)) {
        // Also releases a receiver list that was only partly filled; texts already interned stay
        // in the pool.
        FreeSignalTree(signal);
        return nullptr;
    }
    return signal;
}

// The multiplexor belongs to every group, and there always is a group of
// always-present signals to hold it.
void addMultiplexorToGroups(ParseContext& context, DbcMessage* message)
{
    DbcSignal* multiplexor = message->multiplexor;
    if (!multiplexor)
        return;
    bool haveAlwaysPresent = false;
    DbcIterator it = DbcIterBegin(message->groups);
    while (DbcSignalGroup* group = DbcNextSignalGroup(&it)) {
        haveAlwaysPresent |= group->multiplexerValue == kDbcNotMultiplexed;
        if (!context.append(&group->signals, multiplexor))
            return;
    }
    // Waits for the end of the loop, because appending a group changes the list being walked. With
    // only m0 and m1 signals, both groups get the multiplexor and a third one holds it alone.
    if (!haveAlwaysPresent) {
        DbcSignalGroup* group = groupFor(context, message, kDbcNotMultiplexed);
        if (group)
            context.append(&group->signals, multiplexor);
    }
}

DbcMessage* parseMessageLine(ParseContext& context, char* line)
{
    constexpr const char* kDelimiters = " :\r\n";
    Tokenizer tokens(line);
    tokens.next(kDelimiters);  // BO_
    const char* id = tokens.next(kDelimiters);
    const char* name = tokens.next(kDelimiters);
    const char* length = tokens.next(kDelimiters);
    // Tokens come in order, so a line that has a length also has an id and a name. "BO_ 256
    // Engine: 8 ECU" gives 256, Engine and 8, with ECU as the sender if nodes are kept.
    if (!length) {
        context.fail("invalid BO_ def");
        return nullptr;
    }
    auto* message = static_cast<DbcMessage*>(std::calloc(1, sizeof(DbcMessage)));
    if (!message) {
        context.failNoMemory();
        return nullptr;
    }
    message->id = uint32_t(DbcParseULong(id, nullptr));
    message->length = uint32_t(DbcParseULong(length, nullptr));
    bool ok = (message->name = context.intern(name)) != nullptr;
    const char* sender = context.keepNodes() ? tokens.next(kDelimiters) : nullptr;
    if (ok && sender && std::strcmp(sender, kNoNode) != 0)
        ok = (message->sender = context.intern(sender)) != nullptr;
    if (!ok) {
        // No list hangs on the message yet, so a plain free is enough.
        std::free(message);
        return nullptr;
    }
    return message;
}

}  // namespace

bool IsMessageLine(char* line)
{
    return IsKeywordLine(line, "BO_ ");
}

bool IsSignalLine(char* line)
{
    return IsKeywordLine(line, "SG_ ");
}

bool ParseMessageBlock(ParseContext& context)
{
    DbcMessage* message = parseMessageLine(context, SkipIndent(context.reader.line()));
    // Nothing beyond the BO_ line was read, so no line is left to dispatch.
    if (!message)
        return false;
    bool lineLeft = false;
    while (!context.stopped() && context.reader.next()) {
        if (!IsSignalLine(context.reader.line())) {
            // The reader has already moved to this line; if the caller did not dispatch it, a BO_
            // line right after the block would be lost.
            lineLeft = true;
            break;
        }
        if (DbcSignal* signal = parseSignal(context, SkipIndent(context.reader.line())))
            placeSignal(context, message, signal);
    }
    // Even after an error the message keeps what was read, as the rest of
    // the tree does.
    addMultiplexorToGroups(context, message);
    // Until addMessage succeeds the message is owned here, with all its groups and signals.
    if (!context.addMessage(message))
        FreeMessageTree(message);
    return lineLeft;
}

}  // namespace dbc_detail
