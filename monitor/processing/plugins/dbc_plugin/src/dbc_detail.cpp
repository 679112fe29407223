/*
 * Builds the four-column detail view of one captured frame: frame facts, signal labels, values and
 * raw values. GetDetailText resets the shared plug-in state, then picks one of four forms: an
 * event, a message known to the DBC database, a CANopen frame, or a plain identifier with a hint.
 * The DBC form takes precedence over the CANopen one. Texts are written into static buffers to
 * which the columns point, so a result holds only until the next call.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "dbc_entry_points.h"
#include "plugin_decoders/canopen_decoder.h"
#include "plugin_decoders/event_detail.h"
#include "plugin_state.h"

namespace plugins::dbc {

namespace {

// Bit 30 marks an event and bit 29 a 29-bit identifier. The key keeps bit 29, so an 11-bit and a
// 29-bit identifier with the same number remain different keys.
constexpr std::uint32_t kIdEvent = 0x40000000;
constexpr std::uint32_t kId29 = 0x20000000;
constexpr std::uint32_t kIdKey = 0x3FFFFFFF;

// The attribute lets the compiler check arguments against the format. Text longer than a cell is
// cut, and still terminated.
__attribute__((format(printf, 2, 3))) void frameRow(int row, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(State().frameRows[row], kCellText, format, args);
    va_end(args);
}

void timeRow(int row, const CPluginContext& context, const FrameTimeRecord& time)
{
    if (context.flags & LUMORA_CONTEXT_SEND_LIST)
        frameRow(row, "Send list");
    else
        FormatFrameTime(State().frameRows[row], time);
}

// Identifier 0x123 gives "Id:0x123 (291)", and 0x18FEF100 with bit 29 set gives "Id29:0x18FEF100
// (419361024)". A null prefix leaves out the separating blank, while an empty one keeps it.
void identifierRow(int row, const char* prefix, std::uint32_t id)
{
    const bool id29 = id & kId29;
    const std::uint32_t number = id & 0x1FFFFFFF;
    if (prefix)
        frameRow(row, "%s %s:0x%0*X (%d)", prefix, id29 ? "Id29" : "Id", id29 ? 8 : 3, number, int(number));
    else
        frameRow(row, "%s:0x%0*X (%d)", id29 ? "Id29" : "Id", id29 ? 8 : 3, number, int(number));
}

// Bit 4 of the length byte means remote only while bit 7 is clear: 0x18 is a remote frame, 0x98 is
// not.
bool isRemote(const CapturedFrame& frame)
{
    return (frame.len & 0x10) && !(frame.len & 0x80);
}

// "FrameNo:%d RTR", "FrameNo:%d RTR:n/a!", "FrameNo:%d Len:%d!=%d" or "FrameNo:%d Len:%d".
void frameNumberRow(int row, const CapturedFrame& frame, const FrameTimeRecord& time, bool remoteMeaningful,
                    std::int32_t expected)
{
    const int number = int(time.frameNumber);
    const int length = int(FrameDataBytes(frame.len));
    if (isRemote(frame)) {
        if (remoteMeaningful)
            frameRow(row, "FrameNo:%d %s", number, State().linMode ? "Header" : "RTR");
        else
            frameRow(row, "FrameNo:%d RTR:n/a!", number);
    } else if (expected >= 0 && expected != length) {
        // A negative expectation means that none is known. The actual length comes first:
        // "Len:6!=8" is a frame of 6 bytes where 8 were expected.
        frameRow(row, "FrameNo:%d Len:%d!=%d", number, length, int(expected));
    } else {
        frameRow(row, "FrameNo:%d Len:%d", number, length);
    }
}

// The label, value and raw columns are read side by side, so they share one row count.
void setRows(std::uint32_t frameRows, std::uint32_t signalRows)
{
    PluginState& s = State();
    s.frameColumn.rowCount = frameRows;
    s.labelColumn.rowCount = s.valueColumn.rowCount = s.rawColumn.rowCount = signalRows;
}

// Fills the frame column with four to six rows, then decodes the signals of the group that fits
// the frame. The frame rows and line count are complete before the early returns, so a frame
// without data or matching group still gets a valid view with empty signal columns.
void messageDetail(const CPluginContext& context, const MessageInfo& message, const CapturedFrame& frame,
                   const FrameTimeRecord& time, bool lineCountOnly)
{
    PluginState& s = State();
    const DbcPluginSettings& settings = CurrentDbcPluginSettings();
    int rows = 0;
    frameRow(rows++, "%s", message.displayName.c_str());
    frameRow(rows++, "%s", message.idText.c_str());
    timeRow(rows++, context, time);
    const int length = int(FrameDataBytes(frame.len));
    const int messageLength = int(message.message->length);
    const int number = int(time.frameNumber);
    if (isRemote(frame))
        frameRow(rows++, "FrameNo:%d %s", number, s.linMode ? "Header" : "RTR");
    else if (length == messageLength)
        frameRow(rows++, "FrameNo:%d Len:%d", number, length);
    else
        frameRow(rows++, "FrameNo:%d Len:%d/%d!", number, length, messageLength);
    if (!message.senderText.empty())
        frameRow(rows++, "%s", message.senderText.c_str());
    // CANopen names exist here for 11-bit identifiers only, so a key with bit 29 set is ruled out
    // first.
    const std::uint32_t id = frame.id & kIdKey;
    if (CanopenOn() && settings.canopenDetails && !(id & kId29) && IsCanopenIdentifier(id))
        CanopenIdName(id, s.frameRows[rows++]);
    s.frameColumn.rowCount = std::uint32_t(rows);
    // Takes the message's largest signal count, not that of the selected group, so the height does
    // not depend on the multiplexer value: 5 frame rows and at most 9 signals give 9 lines.
    s.detail.lineCount = std::max<std::uint32_t>(std::uint32_t(rows), std::uint32_t(message.largestSignalCount));
    if (length == 0 || lineCountOnly)
        return;
    const GroupInfo* group = PreparedDatabase::SelectGroup(message, frame);
    if (!group)
        return;
    const std::size_t count =
        std::min<std::size_t>(PreparedDatabase::Decode(message, *group, frame, s.decoded), kDetailSignalRows);
    for (std::size_t i = 0; i < count; ++i) {
        // The label points into the database itself, so it holds only as long as that database is
        // loaded; value and raw text go to the state's own buffers.
        s.labelColumn.rows[i] = s.decoded[i].info->signal->name;
        FormatValueText(s.decoded[i], s.valueTexts[i], kCellText);
        FormatRawText(s.decoded[i], settings.signalDescription, s.rawTexts[i], kCellText);
    }
    s.labelColumn.rowCount = s.valueColumn.rowCount = s.rawColumn.rowCount = std::uint32_t(count);
}

// Offers the event decoder 18 prepared rows and lets it fill the columns. If it declines, the
// signal columns are emptied while the frame rows remain.
void eventDetail(const CPluginContext& context, const CapturedFrame& frame, const FrameTimeRecord& time)
{
    PluginState& s = State();
    s.frameColumn.rowCount = 3;
    s.frameColumn.rows[0] = s.frameRows[0];
    s.frameRows[0][0] = 0;
    timeRow(1, context, time);
    frameNumberRow(2, frame, time, true, -1);
    s.labelColumn.rowCount = s.valueColumn.rowCount = s.rawColumn.rowCount = 18;
    for (int i = 0; i < 18; ++i) {
        PrepareDetailRowBuffer(s.valueTexts[i], kCellText);
        PrepareDetailRowBuffer(s.rawTexts[i], kCellText);
    }
    if (!DecodeEventDetail(frame, &s.frameColumn, &s.labelColumn, &s.valueColumn, &s.rawColumn, &s.detail.lineCount,
                           s.linMode))
        s.labelColumn.rowCount = s.valueColumn.rowCount = s.rawColumn.rowCount = 0;
    // Compares pointers, not texts: if the first row still points to our own emptied buffer, the
    // decoder supplied no title and the general one is used.
    if (s.frameColumn.rows[0] == s.frameRows[0])
        s.frameColumn.rows[0] = "<VYLAN Event>";
}

}  // namespace

// Returns 0 and leaves the output pointer alone if the context is too small or neither kind of
// detail is switched on; otherwise it returns 1 with the detail set.
uint32_t GetDetailText(CPluginContext* context, PluginDetailInfo** detail)
{
    const DbcPluginSettings& settings = CurrentDbcPluginSettings();
    const bool dbcDetails = DbcOn() && settings.details;
    const bool canopenDetails = CanopenOn() && settings.canopenDetails;
    if (context->size < sizeof(CPluginContext) || (!dbcDetails && !canopenDetails))
        return 0;
    PluginState& s = State();
    s.detail = {};
    s.detail.size = sizeof s.detail;
    s.detail.columnCount = 4;
    s.detail.columns[0] = &s.frameColumn;
    s.detail.columns[1] = &s.labelColumn;
    s.detail.columns[2] = &s.valueColumn;
    s.detail.columns[3] = &s.rawColumn;
    // Needed on each call, because an event may have left the first row pointing to another text
    // than its buffer.
    for (int i = 0; i < kFrameRows; ++i)
        s.frameColumn.rows[i] = s.frameRows[i];
    for (int i = 0; i < kDetailSignalRows; ++i) {
        s.valueColumn.rows[i] = s.valueTexts[i];
        s.rawColumn.rows[i] = s.rawTexts[i];
    }
    // Starts with no rows, so a path that returns early cannot show rows of the previous frame.
    setRows(0, 0);
    *detail = &s.detail;
    const bool lineCountOnly = context->flags & LUMORA_CONTEXT_LINE_COUNT_ONLY;
    const auto& frame = *static_cast<const CapturedFrame*>(context->frame);
    const auto& time = *static_cast<const FrameTimeRecord*>(context->timeRecord);
    if (frame.id & kIdEvent) {
        eventDetail(*context, frame, time);
        return 1;
    }
    const std::uint32_t key = frame.id & kIdKey;
    // A message the database can decode ends here; anything else falls through to the CANopen or
    // plain form.
    if (dbcDetails) {
        if (const MessageInfo* message = s.database.Decodable(key)) {
            messageDetail(*context, *message, frame, time, lineCountOnly);
            return 1;
        }
    }
    const bool canopenRows = canopenDetails && !(key & kId29) && IsCanopenIdentifier(key);
    char name[kCanopenTextSize];
    CanopenIdName(key, name);
    if (!canopenRows) {
        // The hint tells a message the database lists but cannot decode from one it does not know.
        // With DBC details off, neither applies and the prefix is empty.
        const char* prefix = !dbcDetails ? "" : s.database.IsUnsupported(key) ? "<DBC unsup.>" : "<DBC undef.>";
        identifierRow(0, prefix, key);
        timeRow(1, *context, time);
        frameNumberRow(2, frame, time, true, -1);
        std::uint32_t rows = 3;
        if (canopenDetails)
            frameRow(int(rows++), "%s", name);
        s.frameColumn.rowCount = rows;
        s.detail.lineCount = dbcDetails ? rows : 1;
        return 1;
    }
    frameRow(0, "%s", name);
    identifierRow(1, nullptr, key);
    timeRow(2, *context, time);
    // Defaults for a frame without special rules. The decoder below may change both, so the frame
    // number row is written only after it has run.
    std::int32_t expected = -1;
    bool remoteMeaningful = true;
    CanopenDetailRows(frame, {&s.labelColumn, &s.valueColumn, &s.rawColumn, &s.detail.lineCount}, &expected,
                      &remoteMeaningful);
    frameNumberRow(3, frame, time, remoteMeaningful, expected);
    s.frameColumn.rowCount = 4;
    return 1;
}

}  // namespace plugins::dbc
