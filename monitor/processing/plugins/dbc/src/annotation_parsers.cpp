#include "line_parsers.h"

#include "pointer_array_internal.h"
#include "quoted_text.h"
#include "tokenizer.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace dbc_detail {
namespace {

uint32_t lengthMask(uint32_t length)
{
    return length >= 32 ? 0xFFFFFFFFu : (1u << length) - 1;
}

std::string orEmpty(const char* token)
{
    return token ? token : "";
}

// A piece of a text that goes on in the next line ends with a line break,
// whatever line end the file uses; a piece that only filled the line
// buffer goes on without one.
void appendLinePiece(std::string& text, std::string_view piece)
{
    const bool lineEnds = piece.ends_with('\n');
    while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r'))
        piece.remove_suffix(1);
    text += piece;
    if (lineEnds)
        text += '\n';
}

// The text of a comment from start (after its opening quote) up to its
// closing quote, over as many lines as it takes; false when the file ends
// first.
bool readCommentText(ParseContext& context, char* start, std::string& text)
{
    for (char* piece = start;; piece = context.reader.line()) {
        if (char* close = FindClosingQuote(piece)) {
            text.append(piece, close);
            break;
        }
        appendLinePiece(text, piece);
        if (!context.reader.next())
            return false;
    }
    text.resize(UnescapeQuotes(text.data()));
    return true;
}

}  // namespace

bool IsCommentLine(char* line)
{
    return IsKeywordLine(line, "CM_ ");
}
bool IsValueDescriptionLine(char* line)
{
    return IsKeywordLine(line, "VAL_ ");
}
bool IsValueTypeLine(char* line)
{
    return IsKeywordLine(line, "SIG_VALTYPE_ ");
}

// CM_ BO_ id "text"; and CM_ SG_ id signal "text"; other comments are
// skipped. A text may go on over several lines and is kept whole.
void ParseComment(ParseContext& context)
{
    char* line = SkipIndent(context.reader.line());
    char* open = std::strchr(line, '"');
    if (!open)
        return;
    *open = '\0';
    // The line buffer is reused for the lines of a longer text: what names
    // the comment's owner is taken first.
    constexpr const char* kDelimiters = " \r\n";
    Tokenizer tokens(line);
    tokens.next(kDelimiters);  // CM_
    const std::string kind = orEmpty(tokens.next(kDelimiters));
    const std::string id = orEmpty(tokens.next(kDelimiters));
    const std::string name = orEmpty(tokens.next(kDelimiters));
    std::string text;
    if (!readCommentText(context, open + 1, text) || text.empty() || id.empty())
        return;

    const char** comment = nullptr;
    const auto messageId = uint32_t(DbcParseULong(id.c_str(), nullptr));
    if (kind == "BO_") {
        if (DbcMessage* message = context.findMessage(messageId))
            comment = &message->comment;
    } else if (kind == "SG_" && !name.empty()) {
        if (DbcSignal* signal = context.findSignal(messageId, name.c_str()))
            comment = &signal->comment;
    }
    if (comment) {
        if (const char* pooled = context.intern(text.c_str()))
            *comment = pooled;
    }
}

// VAL_ id signal value "text" value "text" ... ;
void ParseValueDescriptions(ParseContext& context)
{
    constexpr const char* kDelimiters = " ;\r\n";
    Tokenizer tokens(SkipIndent(context.reader.line()));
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
        char* close = FindClosingQuote(open + 1);
        if (!close)
            return;
        *open = '\0';
        *close = '\0';
        UnescapeQuotes(open + 1);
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
    Tokenizer tokens(SkipIndent(context.reader.line()));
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
