/*
 * Turns CANopen frames into text, for the cells of the frame list and for the rows of the signal
 * view. Both ways read the frame through Frame, which pads missing data with zeros, and let
 * canopen::Classify() split the identifier into object and node. CanopenColumnTexts() then fills
 * six cells and appends length and remote errors to the state cell, while CanopenDetailRows() adds
 * labelled rows through a DetailWriter and reports the expected length instead. Identifiers with a
 * flag bit set are not treated as CANopen by either.
 */
#include "plugin_decoders/canopen_decoder.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "canopen_tables.h"
#include "plugin_decoders/cell_writer.h"

namespace plugins {

namespace {

using canopen::Object;

constexpr std::uint32_t kFlagsMask = 0x60000000;  // 29-bit identifier or event
constexpr std::uint8_t kLenRemote = 0x10;
constexpr std::uint8_t kLenFd = 0x80;

// The frame as the decoder reads it: data beyond the length count as 0.
struct Frame {
    // The identifier is kept with its flag bits; the callers test kFlagsMask themselves.
    std::uint32_t id = 0;
    int dlc = 0;
    bool remote = false;
    int bytes = 0;  // data bytes present
    std::uint8_t d[8] = {};

    explicit Frame(const CapturedFrame& frame)
        : id(frame.id), dlc(frame.len & 0x0F), remote((frame.len & kLenRemote) && !(frame.len & kLenFd))
    {
        // A remote request carries no data whatever its length code says, so bytes is 0 and the
        // tests on bytes below skip its content. Length codes 9 to 15 stay visible in dlc but give
        // 8 bytes.
        bytes = remote ? 0 : (dlc > 8 ? 8 : dlc);
        std::memcpy(d, frame.data, std::size_t(bytes));
    }
    // Little-endian, as CANopen sends its numbers. There is no range check: at may be 6 at most
    // here and 4 at most in u32().
    std::uint16_t u16(int at) const { return std::uint16_t(d[at] | d[at + 1] << 8); }
    std::uint32_t u32(int at) const
    {
        return std::uint32_t(d[at]) | std::uint32_t(d[at + 1]) << 8 | std::uint32_t(d[at + 2]) << 16 |
               std::uint32_t(d[at + 3]) << 24;
    }
};

__attribute__((format(printf, 2, 3))) void put(char* out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The limit is the fixed buffer size and not the caller's, so out must hold kCanopenTextSize
    // bytes; longer text is cut.
    std::vsnprintf(out, kCanopenTextSize, format, args);
    va_end(args);
}

// A column cell of the decoder, written from its start.
CellWriter cell(char* out)
{
    // The writer empties the buffer when it is made, so a second cell() on the same buffer
    // replaces the text of the first.
    return {out, kCanopenTextSize};
}

// The cell's text goes on after what it holds.
CellWriter cellEnd(char* out)
{
    // The search stops one byte before the end, so at least one byte is left for the writer's
    // closing NUL; a full cell simply takes no more text.
    const std::size_t used = strnlen(out, kCanopenTextSize - 1);
    return {out + used, kCanopenTextSize - used};
}

// ' "' + the bytes as characters (an underscore below 0x20) + '"'.
void appendQuoted(CellWriter& out, const std::uint8_t* bytes, int count)
{
    out.text(" \"");
    // Bytes from 0x80 up pass unchanged, as the texts are Windows-1252.
    for (int i = 0; i < count; ++i)
        out.ch(bytes[i] < 0x20 ? '_' : char(bytes[i]));
    out.ch('"');
}

std::string quoted(const std::uint8_t* bytes, int count)
{
    char text[kCanopenTextSize];
    CellWriter out(text, sizeof text);
    appendQuoted(out, bytes, count);
    return text;
}

// "data[" (or "data [") + the bytes as "%02X " with the last blank replaced
// by "]" + the quoted characters.
void appendDataBytes(CellWriter& out, const char* prefix, const std::uint8_t* bytes, int count)
{
    out.text(prefix);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out.ch(' ');
        out.hex(bytes[i], 2);
    }
    out.ch(']');
    appendQuoted(out, bytes, count);
}

std::string dateText(std::uint32_t milliseconds, std::uint32_t days)
{
    // Day 0 is January 1, 1984, which is 5113 days after the Unix epoch (14 * 365 + 3 leap days).
    // Day 1 with 3723004 ms gives "1984-01-02 01:02:03.004". Milliseconds beyond one day run on
    // into the following days.
    const std::int64_t seconds = (std::int64_t(days) + 5113) * 86400 + milliseconds / 1000;
    // The text stays empty from 0x7FFFFFFF seconds on, which is reached during day 19742. The sum
    // is made in 64 bits because 65535 days would overflow 32.
    if (seconds >= 0x7FFFFFFF)
        return {};
    const std::time_t time = seconds;
    std::tm utc{};
    char text[64];
    if (!gmtime_r(&time, &utc) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc) == 0)
        return {};
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03u", milliseconds % 1000);
    return std::string(text) + fraction;
}

void emergencyColumnText(CellWriter out, std::uint16_t code)
{
    if (code == 0) {
        out.text("eec: error reset");
        return;
    }
    out.text("eec:").hex(code, 4).text("h  [");
    // The low byte of 0x8F01 to 0x8F7F is the node whose heartbeat failed: 0x8F05 gives "eec:8F05h
    // [H-beat error node 005]". Other codes take their text from the table.
    if (code >= 0x8F01 && code <= 0x8F7F)
        out.text("H-beat error node ").zeroPadded(code - 0x8F00u, 3);
    else
        out.text(canopen::EmergencyCodeText(code));
    out.ch(']');
}

void segmentData(CellWriter out, const Frame& f)
{
    // n counts the bytes of the segment that hold no data. 0x0B has n = 5, so two bytes are shown;
    // n = 7 shows all seven, which keeps the count between 1 and 7. sdoRows() follows the same
    // rule.
    const int n = (f.d[0] >> 1) & 7;
    appendDataBytes(out, "data[", f.d + 1, n == 7 ? 7 : 7 - n);
}

// Parameters 2 and 3 of an initiate transfer.
void initiateTexts(const Frame& f, char* parameter2, char* parameter3)
{
    // Bit 0 (s) says that a size is given, bit 1 (e) that the data are in this very frame, and
    // bits 2-3 (n) how many of the four bytes are unused.
    const int n = (f.d[0] >> 2) & 3;
    cell(parameter2).text("n:").decimal(n).text(" e:").decimal((f.d[0] >> 1) & 1).text(" s:").decimal(f.d[0] & 1);
    CellWriter out = cell(parameter3);
    // Size only: bytes 4-7 are the length of the transfer. Expedited without a size: all four are
    // data. Both bits: 4 - n are data, so 0x4B (n = 2) shows two bytes. With neither bit the
    // parameter stays empty.
    switch (f.d[0] & 3) {
    case 1:
        out.ch('[').decimal(f.u32(4)).text(" bytes]");
        break;
    case 2:
        appendDataBytes(out, "data [", f.d + 4, 4);
        break;
    case 3:
        appendDataBytes(out, "data [", f.d + 4, 4 - n);
        break;
    default:
        break;
    }
}

// Parameters 2 and 3 of a segment.
void segmentTexts(const Frame& f, char* p2, char* p3)
{
    const std::uint8_t b = f.d[0];
    // Bit 4 is the toggle, bits 1-3 the unused bytes and bit 0 marks the last segment.
    cell(p2).text("t:").decimal((b >> 4) & 1).text(" n:").decimal((b >> 1) & 7).text(" c:").decimal(b & 1);
    segmentData(cell(p3), f);
}

void indexAndSub(const Frame& f, char* state)
{
    // The index is little-endian in bytes 1-2 and the subindex is byte 3: 18 10 01 gives "1018 Sub
    // 1".
    cell(state).hex(f.u16(1), 4).text(" Sub ").decimal(f.d[3]);
}

// The texts of commands 4 to 6 of one side of an SDO transfer: the abort
// and the block transfer.
struct AbortAndBlockTexts {
    const char* abort;
    const char* block[4];  // command 5, by its two low bits
    const char* blockInitiate;  // command 6, bit 0 clear
    const char* blockEnd;  // command 6, bit 0 set
};

// The block texts are ordered by the two low bits of the command byte. Entry 0 has to remain the
// initiating one, since abortOrBlockCommand() prints index and subindex for value 0 alone.
constexpr AbortAndBlockTexts kServerAbortAndBlock{
    "< Abort (scs:4)",
    {"Initiate block download response", "End block download response", "Block download response", "Block download?"},
    "Initiate upload response",
    "End block upload response "};

constexpr AbortAndBlockTexts kClientAbortAndBlock{"> Abort (ccs:4)",
                                                  {"Initiate block upload request", "End block upload request",
                                                   "Block upload response", "Start block upload request"},
                                                  "Initiate block download request",
                                                  "End block download request"};

// Commands 4 to 6, which both sides lay out alike.
void abortOrBlockCommand(const Frame& f, char* state, char* p1, char* p2, const AbortAndBlockTexts& texts)
{
    const std::uint8_t b = f.d[0];
    // The callers handle commands 0 to 3 and 7 themselves, so only 4, 5 and 6 arrive here and the
    // default branch can stand for 6.
    switch (b >> 5) {
    case 4:
        cell(p1).text(texts.abort);
        // The abort code takes bytes 4-7, and the object it concerns is named in bytes 1-3 as in
        // an initiate command.
        cell(p2).text("code:").text(canopen::SdoAbortText(f.u32(4)));
        indexAndSub(f, state);
        break;
    case 5:
        cell(p1).text(texts.block[b & 3]);
        if ((b & 3) == 0)
            indexAndSub(f, state);
        break;
    default:  // 6
        if (b & 1) {
            cell(p1).text(texts.blockEnd);
        } else {
            cell(p1).text(texts.blockInitiate);
            indexAndSub(f, state);
        }
        break;
    }
}

void serverCommand(const Frame& f, char* state, char* p1, char* p2, char* p3)
{
    const std::uint8_t b = f.d[0];
    // The top three bits are the command. From 0xE0 on it is 7, which has to leave here because
    // abortOrBlockCommand() would take it for 6.
    if (b >= 0xE0) {
        cell(p1).text("Block upload?");
        return;
    }
    switch (b >> 5) {
    case 0:
        cell(p1).text("  <SRead   Upload segment response(scs:0)");
        segmentTexts(f, p2, p3);
        // A segment response carries no index, so the state cell stays empty; only the toggle bit
        // links it to its request.
        break;
    case 1:
        cell(p1).text("  <SWrite  Download segment response(scs:1)");
        cell(p2).text("t:").decimal((b >> 4) & 1);
        break;
    case 2:
        cell(p1).text("< Read   Initiate upload response(scs:2)");
        indexAndSub(f, state);
        // Reading a short value is answered with the data at once: 0x4B is command 2 with n = 2, e
        // = 1 and s = 1, so parameter 3 shows two bytes.
        initiateTexts(f, p2, p3);
        break;
    case 3:
        cell(p1).text("< Write  Initiate download response(scs:3)");
        indexAndSub(f, state);
        break;
    default:
        abortOrBlockCommand(f, state, p1, p2, kServerAbortAndBlock);
        break;
    }
}

void clientCommand(const Frame& f, char* state, char* p1, char* p2, char* p3)
{
    const std::uint8_t b = f.d[0];
    if (b >= 0xE0) {
        cell(p1).text("Block download?");
        return;
    }
    // The numbers do not mean the same as on the server side: 0 is a segment being written here
    // but one being read there, and the data of an initiate come with command 1 instead of 2. 0x2B
    // is a write of two bytes.
    switch (b >> 5) {
    case 0:
        cell(p1).text("  >SWrite  Download segment request(ccs:0)");
        segmentTexts(f, p2, p3);
        break;
    case 1:
        cell(p1).text("> Write  Initiate download request(ccs:1)");
        indexAndSub(f, state);
        initiateTexts(f, p2, p3);
        break;
    case 2:
        cell(p1).text("> Read   Initiate upload request(ccs:2)");
        indexAndSub(f, state);
        break;
    case 3:
        cell(p1).text("  >SRead   Upload segment request(ccs:3)");
        cell(p2).text("t:").decimal((b >> 4) & 1);
        break;
    default:
        abortOrBlockCommand(f, state, p1, p2, kClientAbortAndBlock);
        break;
    }
}

// Appends the length and remote-request errors of a checked object.
void checkFrame(const Frame& f, char* state, int lowest, int highest, bool remoteMeaningful)
{
    // A remote request has no data to measure, so its length is not checked.
    if (f.remote) {
        if (!remoteMeaningful)
            cellEnd(state).text(" /Err: RTR/");
        return;
    }
    // The length code itself is compared, not the number of bytes kept, so codes above 8 are found
    // as well. The text names the upper limit: a one-byte NMT command gives " /Err: LEN!=2/".
    if (f.dlc < lowest || f.dlc > highest)
        cellEnd(state).text(" /Err: LEN!=").decimal(highest).ch('/');
}

}  // namespace

bool IsCanopenIdentifier(std::uint32_t id)
{
    // Flag bits need no mask here, because a number carrying one is far above 2021 and matches no
    // range.
    return id == 0 || (id >= 128 && id <= 256) || (id >= 384 && id <= 1919) || id == 2020 || id == 2021;
}

char* CanopenIdName(std::uint32_t identifier, char* buffer)
{
    if (!buffer)
        return nullptr;
    // Emptied before the first return, so an identifier without a name yields an empty text and no
    // leftover.
    buffer[0] = 0;
    if (identifier & kFlagsMask)
        return buffer;
    const canopen::ObjectOf object = canopen::Classify(identifier);
    // These objects belong to the network and not to one node, so their name stands alone; the
    // default case puts the node in front.
    switch (object.object) {
    case Object::None:
        break;
    case Object::Nmt:
    case Object::Sync:
    case Object::Time:
    case Object::SlaveLss:
    case Object::MasterLss:
        put(buffer, "[%s]", object.name);
        break;
    case Object::Heartbeat:
        put(buffer, "[Node %d/HEARTBEAT]", object.node);
        break;
    default:
        put(buffer, "[Node %d/%s]", object.node, object.name);
        break;
    }
    return buffer;
}

void CanopenColumnTexts(const CapturedFrame& frame, char* node, char* object, char* state, char* parameter1,
                        char* parameter2, char* parameter3)
{
    // Cells the caller does not want are written to scratch space, so the decoding below needs no
    // null tests.
    char scratch[6][kCanopenTextSize];
    char* cells[6] = {node, object, state, parameter1, parameter2, parameter3};
    for (int i = 0; i < 6; ++i) {
        if (!cells[i])
            cells[i] = scratch[i];
        // This runs before the returns below, so frames that are not CANopen leave empty cells and
        // not the texts of the previous frame.
        cells[i][0] = 0;
    }
    node = cells[0];
    object = cells[1];
    state = cells[2];
    parameter1 = cells[3];
    parameter2 = cells[4];
    parameter3 = cells[5];
    if (frame.id & kFlagsMask)
        return;
    const Frame f(frame);
    const canopen::ObjectOf kind = canopen::Classify(f.id);
    if (kind.object == Object::None)
        return;
    cell(object).text(kind.name);
    switch (kind.object) {
    case Object::Nmt:
        // "Master" stays only while the addressed node is missing; with a second byte the cell is
        // started anew. Node 0 addresses all nodes, and values from 0x80 up lie outside the node
        // numbers 1-127.
        cell(node).text("Master");
        if (f.bytes >= 1)
            cell(state).text(canopen::NmtCommandName(f.d[0]));
        if (f.bytes >= 2) {
            if (f.d[1] == 0)
                cell(node).text("000/all");
            else
                cell(node).zeroPadded(f.d[1], 3).text(f.d[1] >= 0x80 ? "/Reserved?" : "");
        }
        // checkFrame() appends to the state cell, so in each case it runs after the last
        // cell(state), which would wipe the error text.
        checkFrame(f, state, 2, 2, false);
        break;
    case Object::Sync:
        if (f.bytes >= 1)
            cell(parameter1).text("Counter:").hex(f.d[0], 2).ch('h');
        // The counter is optional, so lengths 0 and 1 are both accepted.
        checkFrame(f, state, 0, 1, false);
        break;
    case Object::Emcy:
        cell(node).zeroPadded(std::uint32_t(kind.node), 3);
        if (f.bytes >= 2)
            emergencyColumnText(cell(parameter1), f.u16(0));
        // Each part appears only when its bytes are present, so a cut-off emergency still shows
        // its code.
        if (f.bytes >= 3) {
            if (f.d[2] == 0)
                put(parameter2, "er: error reset");
            else
                cell(parameter2)
                    .text("er:")
                    .hex(f.d[2], 2)
                    .text("h [")
                    .text(canopen::ErrorRegisterText(f.d[2]))
                    .ch(']');
        }
        if (f.bytes >= 8) {
            // Bytes 3-7 form one 40-bit little-endian number, hence ten hex digits: 01 00 00 00 00
            // gives "0000000001h". Zero leaves the cell empty.
            const std::uint64_t specific = std::uint64_t(f.d[3]) | std::uint64_t(f.d[4]) << 8 |
                                           std::uint64_t(f.d[5]) << 16 | std::uint64_t(f.d[6]) << 24 |
                                           std::uint64_t(f.d[7]) << 32;
            if (specific)
                cell(parameter3).text("msef:").hex(specific, 10).ch('h');
        }
        checkFrame(f, state, 8, 8, false);
        break;
    case Object::Time:
        if (f.bytes >= 6) {
            // The time takes the low 28 bits; the upper four are not part of it. The masked value
            // also fits an int for the "%d" below.
            const std::uint32_t milliseconds = f.u32(0) & 0x0FFFFFFF;
            put(parameter1, "msec:%d", int(milliseconds));
            put(parameter2, "days:%d", f.u16(4));
            put(parameter3, "%s", dateText(milliseconds, f.u16(4)).c_str());
        }
        checkFrame(f, state, 6, 6, false);
        break;
    case Object::Pdo:
        // The length and content of a PDO depend on the configuration of the node, so there is
        // nothing to decode or check here.
        cell(node).zeroPadded(std::uint32_t(kind.node), 3);
        break;
    case Object::TxSdo:
    case Object::RxSdo:
        cell(node).zeroPadded(std::uint32_t(kind.node), 3);
        if (f.bytes >= 1) {
            if (kind.object == Object::TxSdo)
                serverCommand(f, state, parameter1, parameter2, parameter3);
            else
                clientCommand(f, state, parameter1, parameter2, parameter3);
        }
        checkFrame(f, state, 8, 8, false);
        break;
    case Object::Heartbeat:
        cell(node).zeroPadded(std::uint32_t(kind.node), 3);
        // A remote request on the heartbeat identifier is node guarding, and checkFrame() is told
        // below that it is allowed.
        if (f.remote) {
            cell(state).text("Node guarding request");
        } else if (f.bytes >= 1) {
            // The low seven bits are the state and the top bit is the toggle: 0x85 is state 5 with
            // toggle 1.
            cell(state).text(canopen::NodeStateName(f.d[0] & 0x7F));
            cell(parameter1).text("toggle:").decimal(f.d[0] >> 7);
        }
        checkFrame(f, state, 1, 1, true);
        break;
    case Object::SlaveLss:
    case Object::MasterLss:
        if (f.bytes >= 1)
            cell(parameter1).text("command specifier: ").hex(f.d[0], 2).ch('h');
        checkFrame(f, state, 8, 8, false);
        break;
    case Object::None:
        break;
    }
}

namespace {

// Writes one row at a time across the three columns and sets their row counts when it is
// destroyed, so all three agree, with 0 when nothing was decoded. It keeps a reference to the
// detail, whose column pointers must not be null. Copying is barred because each copy would store
// its own count.
class DetailWriter {
public:
    explicit DetailWriter(const CanopenDetail& detail) : detail_(detail) { }
    ~DetailWriter() { detail_.labels->rowCount = detail_.values->rowCount = detail_.raw->rowCount = rows_; }
    DetailWriter(const DetailWriter&) = delete;
    DetailWriter& operator=(const DetailWriter&) = delete;

    __attribute__((format(printf, 4, 5))) void Row(const char* label, const std::string& value, const char* rawFormat,
                                                   ...)
    {
        // The caller provides kCanopenDetailRows rows, so further ones are dropped.
        if (rows_ >= std::uint32_t(kCanopenDetailRows))
            return;
        // Only the pointer is stored, so a label has to outlive the view; the calls here pass
        // string literals.
        detail_.labels->rows[rows_] = label;
        // The rows are declared const but point to the caller's writable buffers of
        // kCanopenTextSize bytes. "%s" keeps a percent sign in the value from being read as a
        // format.
        put(const_cast<char*>(detail_.values->rows[rows_]), "%s", value.c_str());
        va_list args;
        va_start(args, rawFormat);
        std::vsnprintf(const_cast<char*>(detail_.raw->rows[rows_]), kCanopenTextSize, rawFormat, args);
        va_end(args);
        ++rows_;
    }

private:
    const CanopenDetail& detail_;
    std::uint32_t rows_ = 0;
};

__attribute__((format(printf, 1, 2))) std::string text(const char* format, ...)
{
    char buffer[kCanopenTextSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

std::string hexBytes(const std::uint8_t* bytes, int count, const char* suffix)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text("%02X ", bytes[i]);
    return out + suffix;
}

std::string characters(const std::uint8_t* bytes, int count)
{
    // quoted() starts with a blank meant for appending to other text, which is dropped here.
    return quoted(bytes, count).substr(1);
}

void sdoRows(DetailWriter& rows, const Frame& f, bool server)
{
    const int specifier = f.d[0] >> 5;
    // Client commands are shifted by 10, so one number tells both sides apart: 2 is the server's
    // answer to a read, 12 the client's request for it. SdoCommandName() takes the same numbers.
    const int named = server ? specifier : specifier + 10;
    rows.Row(server ? "Server command specifier (scs)" : "Client command specifier (ccs)",
             canopen::SdoCommandName(named), "[ %02X ] %d", specifier, specifier);
    // Only these commands carry an index and a subindex in bytes 1-3; in a segment the same bytes
    // are data.
    const bool addressed =
        server ? (specifier >= 2 && specifier <= 4) : (specifier == 1 || specifier == 2 || specifier == 4);
    if (addressed) {
        rows.Row("Index", text("%04X hex.", f.u16(1)), "[ %02X ] %u", f.u16(1), unsigned(f.u16(1)));
        rows.Row("Subindex", text("%d", f.d[3]), "[ %02X ] %u", f.d[3], unsigned(f.d[3]));
    }
    const std::uint8_t b = f.d[0];
    const int t = (b >> 4) & 1;
    switch (named) {
    case 0:
    case 10: {
        const int n = (b >> 1) & 7;
        const int c = b & 1;
        const int count = n == 7 ? 7 : 7 - n;
        rows.Row("Toggle (t)", text("%d", t), "[ %02X ] %d", t, t);
        rows.Row("Number of bytes without data (n)", text("%d", n), "[ %02X ] %d", n, n);
        rows.Row("Segments (c)", c ? "no more segments" : "more segments", "[ %02X ] %d", c, c);
        // The value shows only the bytes in use, the raw column all seven.
        rows.Row("Data (d)", hexBytes(f.d + 1, count, "hex."), "[ %02X %02X %02X %02X %02X %02X %02X ]", f.d[1], f.d[2],
                 f.d[3], f.d[4], f.d[5], f.d[6], f.d[7]);
        rows.Row("ASCII", characters(f.d + 1, count), "%s", "");
        break;
    }
    // A segment acknowledgement (1) and a request for the next segment (13) say nothing beyond the
    // toggle.
    case 1:
    case 13:
        rows.Row("Toggle (t)", text("%d", t), "[ %02X ] %d", t, t);
        break;
    case 2:
    case 11: {
        const int n = (b >> 2) & 3;
        const int e = (b >> 1) & 1;
        const int s = b & 1;
        std::string data;
        int shown = 0;
        // With e and s both clear the frame gives neither size nor data, so the value stays empty.
        // shown counts the data bytes for the ASCII row; a size is a number and not text, so it
        // leaves shown at 0.
        if (e == 0 && s == 1) {
            data = text("%u bytes", f.u32(4));
        } else if (e == 1 && s == 0) {
            data = text("%02X %02X %02X %02X hex.", f.d[4], f.d[5], f.d[6], f.d[7]);
            shown = 4;
        } else if (e == 1 && s == 1) {
            shown = 4 - n;
            data = hexBytes(f.d + 4, shown, "hex.");
        }
        rows.Row("Number of bytes without data (n)", text("%d", n), "[ %02X ] %u", n, unsigned(n));
        rows.Row("Transfer type (e)", e ? "expedited" : "normal", "[ %02X ] %u", e, unsigned(e));
        rows.Row("Size indicator (s)", s ? "size indicated" : "size not indicated", "[ %02X ] %u", s, unsigned(s));
        rows.Row("Data (d)", data, "[ %02X %02X %02X %02X ]", f.d[4], f.d[5], f.d[6], f.d[7]);
        rows.Row("ASCII", shown ? characters(f.d + 4, shown) : std::string("\"\""), "%s", "");
        break;
    }
    case 4:
    case 14:
        rows.Row("Abort code", canopen::SdoAbortText(f.u32(4)), "[ %08X ]", f.u32(4));
        break;
    // The remaining commands have no rows beyond the specifier and, where present, the index and
    // subindex.
    default:
        break;
    }
}

}  // namespace

void CanopenDetailRows(const CapturedFrame& frame, const CanopenDetail& detail, std::int32_t* expectedLength,
                       bool* remoteMeaningful)
{
    // These values hold for objects that do not set their own: any length, no remote request,
    // three lines. They depend on the object and not on the data, so a short frame reports the
    // same figures as a full one.
    std::int32_t expected = -1;
    bool remote = false;
    std::uint32_t lines = 3;
    {
        DetailWriter rows(detail);
        const Frame f(frame);
        // A flagged identifier never reaches Classify(), as its low bits could look like a CANopen
        // identifier.
        const canopen::ObjectOf kind = (frame.id & kFlagsMask) ? canopen::ObjectOf{} : canopen::Classify(f.id);
        switch (kind.object) {
        case Object::Nmt:
            expected = 2;
            lines = 2;
            if (f.bytes >= 2) {
                rows.Row("NMT command specifier", canopen::NmtCommandName(f.d[0]), "[ %02X ] %d", f.d[0], f.d[0]);
                const std::string nodeText =
                    f.d[1] == 0 ? std::string("all") : text("%d%s", f.d[1], f.d[1] >= 0x80 ? "/Reserved?" : "");
                rows.Row("Node-ID", nodeText, "[ %02X ] %d", f.d[1], f.d[1]);
            }
            break;
        case Object::Sync:
            // The expected length stays at -1 because a sync may come with or without its counter.
            lines = 1;
            if (f.bytes >= 1)
                rows.Row("Counter", text("%d", f.d[0]), "[ %02X ] %d", f.d[0], f.d[0]);
            break;
        case Object::Emcy:
            expected = 8;
            if (f.bytes >= 2) {
                const std::uint16_t code = f.u16(0);
                std::string value;
                // The same three cases as in emergencyColumnText(); a change to the node range has
                // to be made in both.
                if (code == 0)
                    value = "error reset";
                else if (code >= 0x8F01 && code <= 0x8F7F)
                    value = text("[H-beat error node %03d]", code - 0x8F00);
                else
                    value = canopen::EmergencyCodeText(code);
                rows.Row("Emergency error code", value, "[ %04X ] %d", code, code);
            }
            if (f.bytes >= 3)
                rows.Row("Error register", canopen::ErrorRegisterText(f.d[2]), "[ %04X ] %d", f.d[2], f.d[2]);
            if (f.bytes >= 8) {
                const std::uint64_t specific = std::uint64_t(f.d[3]) | std::uint64_t(f.d[4]) << 8 |
                                               std::uint64_t(f.d[5]) << 16 | std::uint64_t(f.d[6]) << 24 |
                                               std::uint64_t(f.d[7]) << 32;
                // The row is kept for a zero code with an empty value, while the frame list leaves
                // out the whole text.
                rows.Row("Manufacturer-specific error code",
                         specific ? text("%010llXh", static_cast<unsigned long long>(specific)) : std::string(), "%s",
                         "");
            }
            break;
        case Object::Time:
            expected = 6;
            if (f.bytes >= 6) {
                const std::uint32_t milliseconds = f.u32(0) & 0x0FFFFFFF;
                rows.Row("Milliseconds", text("%d", int(milliseconds)), "[ %08X ] %d", milliseconds, int(milliseconds));
                rows.Row("Days since January 1, 1984", text("%d", f.u16(4)), "[ %04X ] %d", f.u16(4), f.u16(4));
                rows.Row("Time of Day", dateText(milliseconds, f.u16(4)), "%s", "");
            }
            break;
        case Object::Pdo:
            // Only a transmit PDO can be requested from a node; a receive PDO is data sent to it.
            remote = kind.transmitPdo;
            break;
        case Object::TxSdo:
        case Object::RxSdo:
            expected = 8;
            lines = 7;
            // sdoRows() reads up to byte 7, so a shorter transfer gets no rows instead of zeros
            // that were never sent.
            if (f.bytes >= 8)
                sdoRows(rows, f, kind.object == Object::TxSdo);
            break;
        case Object::SlaveLss:
        case Object::MasterLss:
            expected = 8;
            lines = 1;
            if (f.bytes >= 1)
                rows.Row("LSS command specifier", text("%d", f.d[0]), "[ %02X ] %d", f.d[0], f.d[0]);
            break;
        case Object::Heartbeat:
            expected = 1;
            lines = 2;
            remote = true;
            if (f.remote) {
                rows.Row("Node guarding request (RTR)", std::string(), "%s", "");
            } else if (f.bytes >= 1) {
                const unsigned toggle = f.d[0] >> 7;
                rows.Row("Node state (st)", canopen::NodeStateName(f.d[0] & 0x7F), "[ %02X ] %u", f.d[0] & 0x7F,
                         unsigned(f.d[0] & 0x7F));
                // The raw column shows the whole byte and the value its top bit: 0x85 gives "[ 85
                // ] 1", while the state row above shows "[ 05 ] 5".
                rows.Row("Toggle (t)", text("%u", toggle), "[ %02X ] %u", f.d[0], toggle);
            }
            break;
        case Object::None:
            break;
        }
    }
    // The writer's scope has ended, so the row counts are already stored when the outs are filled.
    if (detail.lineCount)
        *detail.lineCount = lines;
    if (expectedLength)
        *expectedLength = expected;
    if (remoteMeaningful)
        *remoteMeaningful = remote;
}

}  // namespace plugins
