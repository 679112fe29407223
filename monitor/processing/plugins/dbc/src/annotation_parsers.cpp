#include "line_parsers.h"

#include "pointer_array_internal.h"
#include "tokenizer.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace dbc_detail {
namespace {

uint32_t lengthMask(uint32_t length)
{
    return length >= 32 ? 0xFFFFFFFFu : (1u << length) - 1;
}

}  // namespace

bool IsCommentLine(const char* line)
{
    return StartsWith(line, "CM_ ");
}
bool IsValueDescriptionLine(const char* line)
{
    return StartsWith(line, "VAL_ ");
}
bool IsValueTypeLine(const char* line)
{
    return StartsWith(line, "SIG_VALTYPE_ ");
}

// CM_ BO_ id "text"; and CM_ SG_ id signal "text"; other comments are
// skipped. A text that does not end on its own line is skipped up to the
// next line with a double quote and dropped.
void ParseComment(ParseContext& context)
{
    char* line = context.reader.line();
    char* open = std::strchr(line, '"');
    char* close = open ? std::strchr(open + 1, '"') : nullptr;
    if (!close) {
        while (context.reader.next() && !std::strchr(context.reader.line(), '"')) { }
        return;
    }
    *open = '\0';
    *close = '\0';
    const char* text = open + 1;
    if (*text == '\0')
        return;

    constexpr const char* kDelimiters = " \r\n";
    Tokenizer tokens(line);
    tokens.next(kDelimiters);  // CM_
    const char* kind = tokens.next(kDelimiters);
    const char* id = kind ? tokens.next(kDelimiters) : nullptr;
    if (!id)
        return;
    const char** comment = nullptr;
    if (std::strcmp(kind, "BO_") == 0) {
        if (DbcMessage* message = context.findMessage(uint32_t(DbcParseULong(id, nullptr))))
            comment = &message->comment;
    } else if (std::strcmp(kind, "SG_") == 0) {
        const char* name = tokens.next(kDelimiters);
        if (DbcSignal* signal = name ? context.findSignal(uint32_t(DbcParseULong(id, nullptr)), name) : nullptr)
            comment = &signal->comment;
    }
    if (comment) {
        if (const char* pooled = context.intern(text))
            *comment = pooled;
    }
}

// VAL_ id signal value "text" value "text" ... ;
void ParseValueDescriptions(ParseContext& context)
{
    constexpr const char* kDelimiters = " ;\r\n";
    Tokenizer tokens(context.reader.line());
    tokens.next(kDelimiters);  // VAL_
    const char* id = tokens.next(kDelimiters);
    // Descriptions of environment variables name no message.
    if (!id || !std::isdigit(static_cast<unsigned char>(id[0])))
        return;
    const char* name = tokens.next(kDelimiters);
    DbcSignal* signal = name ? context.findSignal(uint32_t(DbcParseULong(id, nullptr)), name) : nullptr;
    if (!signal)
        return;

    const uint32_t mask = lengthMask(signal->length);
    char* rest = tokens.rest();
    while (char* open = std::strchr(rest, '"')) {
        char* close = std::strchr(open + 1, '"');
        if (!close)
            return;
        *open = '\0';
        *close = '\0';
        auto* desc = static_cast<DbcValueDesc*>(std::calloc(1, sizeof(DbcValueDesc)));
        if (!desc) {
            context.fail("invalid VAL_ def");
            return;
        }
        desc->value = uint32_t(DbcParseLong(rest, nullptr)) & mask;
        if (open[1] != '\0' && !(desc->text = context.intern(open + 1))) {
            std::free(desc);
            return;
        }
        if (!PointerArrayAppend(&signal->valueDescs, desc)) {
            std::free(desc);
            context.fail("invalid VAL_ def");
            return;
        }
        rest = close + 1;
    }
}

// SIG_VALTYPE_ id signal : type ;
void ParseValueType(ParseContext& context)
{
    constexpr const char* kDelimiters = " :;\r\n";
    Tokenizer tokens(context.reader.line());
    tokens.next(kDelimiters);  // SIG_VALTYPE_
    const char* id = tokens.next(kDelimiters);
    const char* name = id ? tokens.next(kDelimiters) : nullptr;
    DbcSignal* signal = name ? context.findSignal(uint32_t(DbcParseULong(id, nullptr)), name) : nullptr;
    if (!signal)
        return;
    const char* type = tokens.next(kDelimiters);
    signal->valueType = type ? uint32_t(DbcParseULong(type, nullptr)) : 0;
}

}  // namespace dbc_detail
