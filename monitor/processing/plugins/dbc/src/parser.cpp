#include "dbc/dbc_parser.h"

#include "c_locale.h"
#include "line_parsers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace dbc_detail;

namespace {

// Whatever comes before the first message (real files put hundreds of
// value tables there) is skipped.
bool findFirstMessage(ParseContext& context)
{
    while (context.reader.next()) {
        if (IsMessageLine(context.reader.line()))
            return true;
    }
    context.failWithText("\"BO_\" not found");
    return false;
}

// Parses the current line; true when the parser left a line of its own
// still to be dispatched.
bool dispatchLine(ParseContext& context)
{
    char* line = context.reader.line();
    if (IsMessageLine(line))
        return ParseMessageBlock(context);
    if (IsCommentLine(line))
        ParseComment(context);
    else if (IsValueDescriptionLine(line))
        ParseValueDescriptions(context);
    else if (IsValueTypeLine(line))
        ParseValueType(context);
    return false;
}

}  // namespace

DbcDatabase* DbcParseFile(FILE* file, uint32_t parseFlags, size_t lineBufferSize)
{
    if (!file) {
        std::fputs("file is null\n", stderr);
        return nullptr;
    }
    auto* database = static_cast<DbcDatabase*>(std::calloc(1, sizeof(DbcDatabase)));
    if (!database) {
        std::perror("alloc DBC");
        return nullptr;
    }
    const size_t bufferSize = std::max(lineBufferSize, kDbcMinLineBuffer);
    std::unique_ptr<char, decltype(&std::free)> buffer(static_cast<char*>(std::malloc(bufferSize)), &std::free);
    if (!buffer) {
        std::perror("alloc line buf");
        std::free(database);
        return nullptr;
    }

    ScopedCLocale numbersWithPoint;
    LineReader reader(file, buffer.get(), bufferSize);
    ParseContext context(database, parseFlags, reader);
    if (findFirstMessage(context)) {
        for (;;) {
            const bool lineLeft = dispatchLine(context);
            if (context.stopped() || (!lineLeft && !reader.next()))
                break;
        }
    }
    SortDatabase(database, parseFlags);
    if (!context.errorText().empty() && !(database->errorText = strdup(context.errorText().c_str()))) {
        // Without its error text the database would pass for a good one.
        std::perror("alloc DBC");
        DbcFree(&database, 0);
    }
    return database;
}
