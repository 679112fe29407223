/*
 * Writes the database as a table with one row per signal. The message columns are built once per
 * message and repeated in front of each of its signals; a message without signals still gets one
 * row. Rows are gathered in strings and written message by message, with line feeds turned into CR
 * LF only at that last step. The C locale is held throughout, because the scaling columns rely on
 * printf writing a decimal point.
 */
#include "table_writer.h"

#include "c_locale.h"

#include <algorithm>
#include <cstdarg>
#include <string>
#include <string_view>

namespace dbc_detail {
namespace {

// Ten message columns, then nine signal columns; messagePart and appendSignalPart must fill them
// in this order.
constexpr const char* kHeader =
    "BO_;Date;11/29-bit;Id-Dec.;Id-Hex.;PGN-Dec.;PGN-Hex.;PGN-Short-Name;PGN-Description;PGN-Bytelen;"
    "SPN-Name;SPN-Description;SPN-Startbit;SPN-Bitlen;SPN-Factor;SPN-Offset;SPN-Unit;SPN-Values;"
    "SPN-Value-Decsriptions;\n";

__attribute__((format(printf, 2, 3))) void appendFormat(std::string& text, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    // The measuring call uses up its argument list, so it gets a copy and args stays fresh for the
    // real one.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length > 0) {
        const size_t start = text.size();
        // One more than the length, for the terminating null that vsnprintf writes; the second
        // resize drops it again.
        text.resize(start + size_t(length) + 1);
        std::vsnprintf(text.data() + start, size_t(length) + 1, format, args);
        text.resize(start + size_t(length));
    }
    va_end(args);
}

// A text in double quotes, its own quotes doubled, so that a spreadsheet
// reads separators, quotes and line breaks in it as part of the text.
void appendQuoted(std::string& line, std::string_view text)
{
    line += '"';
    for (char c : text) {
        // For example, a"b becomes "a""b".
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

// Free text (names, comments, units) is quoted where it would otherwise
// split the row, and written as it is elsewhere.
void appendField(std::string& line, const char* text)
{
    const std::string_view field = text ? text : "";
    if (field.find_first_of(";\"\r\n") != std::string_view::npos)
        appendQuoted(line, field);
    else
        line += field;
    line += ';';
}

// Scaling numbers with a decimal comma, as spreadsheets in the users'
// locale read them.
void appendScaling(std::string& line, double number)
{
    std::string text;
    appendFormat(text, "%.10lf", number);
    // 0.5 is printed as 0.5000000000 and becomes 0,5000000000. The comma does not split the row,
    // as fields end at semicolons.
    std::replace(text.begin(), text.end(), '.', ',');
    appendField(line, text.c_str());
}

std::string messagePart(const DbcMessage& message)
{
    const uint32_t id = message.id & ~kDbcExtendedIdFlag;
    // The PGN of J1939 sits in bits 8 to 23 of the identifier. Below 0xF000 its low byte is a
    // destination address and is cleared: 0x18EA1234 gives 0xEA12 and then 0xEA00, while
    // 0x0CF00400 keeps 0xF004.
    uint32_t pgn = (message.id >> 8) & 0xFFFF;
    if (pgn < 0xF000)
        pgn &= 0xFF00;
    std::string part;
    // The first column keeps the identifier with its flag bit; the Id columns below use the one
    // without it.
    appendFormat(part, "%u;01.01.2009;%s;", message.id, (message.id & kDbcExtendedIdFlag) ? "29-bit" : "11-bit");
    appendFormat(part, "%u;\"$%08X\";%d;\"$%04X\";", id, id, int(pgn), pgn);
    appendField(part, message.name);
    appendField(part, message.comment);
    appendFormat(part, "%u;", message.length);
    return part;
}

void appendSignalPart(std::string& line, const DbcSignal& signal)
{
    appendField(line, signal.name);
    appendField(line, signal.comment);
    appendFormat(line, "%u;%u;", signal.startBit, signal.length);
    appendScaling(line, signal.factor);
    appendScaling(line, signal.offset);
    appendField(line, signal.unit);

    std::string values;
    std::string texts;
    DbcIterator it = DbcIterBegin(signal.valueDescs);
    while (const DbcValueDesc* desc = DbcNextValueDesc(&it)) {
        appendFormat(values, "%u\n", desc->value);
        if (desc->text)
            texts += desc->text;
        // Added even without a text, so that line n of the texts still belongs to line n of the
        // values.
        texts += '\n';
    }
    appendQuoted(line, values);
    line += ';';
    appendQuoted(line, texts);
    line += ';';
}

// Every line feed goes out as CR LF, also those inside quoted fields.
bool writeText(FILE* output, const std::string& text)
{
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    return std::fwrite(bytes.data(), 1, bytes.size(), output) == bytes.size();
}

}  // namespace

bool WriteDbcTable(const DbcDatabase* database, FILE* output)
{
    ScopedCLocale numbersWithPoint;
    if (!writeText(output, kHeader))
        return false;
    DbcIterator messages = DbcIterBegin(database->messages);
    while (const DbcMessage* message = DbcNextMessage(&messages)) {
        const std::string part = messagePart(*message);
        std::string lines;
        DbcIterator groups = DbcIterBegin(message->groups);
        while (const DbcSignalGroup* group = DbcNextSignalGroup(&groups)) {
            DbcIterator signals = DbcIterBegin(group->signals);
            while (const DbcSignal* signal = DbcNextSignal(&signals)) {
                lines += part;
                appendSignalPart(lines, *signal);
                lines += '\n';
            }
        }
        // The nine semicolons close the nine signal columns.
        if (lines.empty())
            lines = part + "NO_SIGNALS;;;;;;;;;\n";
        if (!writeText(output, lines))
            return false;
    }
    // Output may still sit in the stdio buffer, so a full disk can show up only here.
    return std::fflush(output) == 0;
}

}  // namespace dbc_detail
