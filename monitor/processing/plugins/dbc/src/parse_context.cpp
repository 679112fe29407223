/*
 * Holds the state the line parsers share: the current line and its number, the first error, and
 * two indexes beside the database's lists. The lists own the strings and messages, while the
 * indexes only point at them. A failure sets the stopped flag, which the read loop has to check
 * after dispatching a line.
 */
#include "parse_context.h"

#include "pointer_array_internal.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace dbc_detail {

bool LineReader::next()
{
    // fgets takes its size as an int, so a larger buffer is used only up to INT_MAX.
    const int size = size_ > size_t(INT_MAX) ? INT_MAX : int(size_);
    if (!std::fgets(buffer_, size, file_))
        return false;
    ++lineNumber_;
    return true;
}

void ParseContext::fail(const char* what)
{
    failWithText(("Error in line " + std::to_string(reader.lineNumber()) + ": " + what).c_str());
}

void ParseContext::failWithText(const char* text)
{
    if (!stopped_)
        errorText_ = text;
    stopped_ = true;
}

const char* ParseContext::intern(const char* text)
{
    if (auto found = poolIndex_.find(text); found != poolIndex_.end())
        return found->second;
    char* copy = strdup(text);
    if (!copy || !PointerArrayAppend(&database->stringPool, copy)) {
        // The pool did not take the copy, so it is still ours to free; free accepts the null of a
        // failed strdup.
        std::free(copy);
        failNoMemory();
        return nullptr;
    }
    try {
        // The key is a view of the pooled copy, not of the argument, whose buffer may be
        // overwritten by the next line.
        poolIndex_.emplace(copy, copy);
    } catch (const std::bad_alloc&) {
        failNoMemory();  // the copy is pooled already, so it is freed with the database
        return nullptr;
    }
    return copy;
}

bool ParseContext::append(DbcPointerArray* list, void* element)
{
    if (PointerArrayAppend(list, element))
        return true;
    failNoMemory();
    return false;
}

bool ParseContext::addMessage(DbcMessage* message)
{
    if (!append(&database->messages, message))
        return false;
    try {
        messageIndex_.emplace(message->id, message);  // keeps the first of equal identifiers
    } catch (const std::bad_alloc&) {
        // The result stays true because the database owns the message now; a caller that freed it
        // would leave a dangling pointer in the list.
        failNoMemory();  // the message is in the database already
    }
    return true;
}

DbcMessage* ParseContext::findMessage(uint32_t id)
{
    const auto found = messageIndex_.find(id);
    return found == messageIndex_.end() ? nullptr : found->second;
}

DbcSignal* ParseContext::findSignal(uint32_t id, const char* name)
{
    DbcMessage* message = findMessage(id);
    if (!message)
        return nullptr;
    DbcIterator groups = DbcIterBegin(message->groups);
    while (DbcSignalGroup* group = DbcNextSignalGroup(&groups)) {
        DbcIterator signals = DbcIterBegin(group->signals);
        while (DbcSignal* signal = DbcNextSignal(&signals)) {
            if (std::strcmp(signal->name, name) == 0)
                return signal;
        }
    }
    return nullptr;
}

}  // namespace dbc_detail
