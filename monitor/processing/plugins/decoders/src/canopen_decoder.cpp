#include "plugin_decoders/canopen_decoder.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "canopen_tables.h"

namespace plugins {

namespace {

using canopen::Object;

constexpr std::uint32_t kFlagsMask = 0x60000000;  // 29-bit identifier or event
constexpr std::uint8_t kLenRemote = 0x10;
constexpr std::uint8_t kLenFd = 0x80;

// The frame as the decoder reads it: data beyond the length count as 0.
struct Frame {
    std::uint32_t id = 0;
    int dlc = 0;
    bool remote = false;
    int bytes = 0;  // data bytes present
    std::uint8_t d[8] = {};

    explicit Frame(const CapturedFrame& frame)
        : id(frame.id), dlc(frame.len & 0x0F), remote((frame.len & kLenRemote) && !(frame.len & kLenFd))
    {
        bytes = remote ? 0 : (dlc > 8 ? 8 : dlc);
        std::memcpy(d, frame.data, std::size_t(bytes));
    }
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
    std::vsnprintf(out, kCanopenTextSize, format, args);
    va_end(args);
}

void append(char* out, const char* text)
{
    const std::size_t used = std::strlen(out);
    std::snprintf(out + used, kCanopenTextSize - used, "%s", text);
}

// ' "' + the bytes as characters (an underscore below 0x20) + '"'.
std::string quoted(const std::uint8_t* bytes, int count)
{
    std::string text = " \"";
    for (int i = 0; i < count; ++i)
        text += bytes[i] < 0x20 ? '_' : char(bytes[i]);
    return text + "\"";
}

// "data[" (or "data [") + the bytes as "%02X " with the last blank replaced
// by "]" + the quoted characters.
std::string dataBytes(const char* prefix, const std::uint8_t* bytes, int count)
{
    std::string text = prefix;
    char hex[4];
    for (int i = 0; i < count; ++i) {
        std::snprintf(hex, sizeof hex, "%02X ", bytes[i]);
        text += hex;
    }
    if (count > 0)
        text.pop_back();
    return text + "]" + quoted(bytes, count);
}

std::string dateText(std::uint32_t milliseconds, std::uint32_t days)
{
    const std::int64_t seconds = (std::int64_t(days) + 5113) * 86400 + milliseconds / 1000;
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

std::string emergencyColumnText(std::uint16_t code)
{
    if (code == 0)
        return "eec: error reset";
    char text[kCanopenTextSize];
    if (code >= 0x8F01 && code <= 0x8F7F)
        std::snprintf(text, sizeof text, "eec:%04Xh  [H-beat error node %03d]", code, code - 0x8F00);
    else
        std::snprintf(text, sizeof text, "eec:%04Xh  [%s]", code, canopen::EmergencyCodeText(code));
    return text;
}

std::string segmentData(const Frame& f)
{
    const int n = (f.d[0] >> 1) & 7;
    return dataBytes("data[", f.d + 1, n == 7 ? 7 : 7 - n);
}

// Parameters 2 and 3 of an initiate transfer.
void initiateTexts(const Frame& f, char* parameter2, char* parameter3)
{
    const int n = (f.d[0] >> 2) & 3;
    put(parameter2, "n:%d e:%d s:%d", n, (f.d[0] >> 1) & 1, f.d[0] & 1);
    switch (f.d[0] & 3) {
    case 1:
        put(parameter3, "[%u bytes]", f.u32(4));
        break;
    case 2:
        put(parameter3, "data [%02X %02X %02X %02X]%s", f.d[4], f.d[5], f.d[6], f.d[7], quoted(f.d + 4, 4).c_str());
        break;
    case 3:
        put(parameter3, "%s", dataBytes("data [", f.d + 4, 4 - n).c_str());
        break;
    default:
        break;
    }
}

void indexAndSub(const Frame& f, char* state)
{
    put(state, "%04X Sub %d", f.u16(1), f.d[3]);
}

// The texts of commands 4 to 6 of one side of an SDO transfer: the abort
// and the block transfer.
struct AbortAndBlockTexts {
    const char* abort;
    const char* block[4];  // command 5, by its two low bits
    const char* blockInitiate;  // command 6, bit 0 clear
    const char* blockEnd;  // command 6, bit 0 set
};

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
    switch (b >> 5) {
    case 4:
        put(p1, "%s", texts.abort);
        put(p2, "code:%s", canopen::SdoAbortText(f.u32(4)));
        indexAndSub(f, state);
        break;
    case 5:
        put(p1, "%s", texts.block[b & 3]);
        if ((b & 3) == 0)
            indexAndSub(f, state);
        break;
    default:  // 6
        if (b & 1) {
            put(p1, "%s", texts.blockEnd);
        } else {
            put(p1, "%s", texts.blockInitiate);
            indexAndSub(f, state);
        }
        break;
    }
}

void serverCommand(const Frame& f, char* state, char* p1, char* p2, char* p3)
{
    const std::uint8_t b = f.d[0];
    if (b >= 0xE0) {
        put(p1, "Block upload?");
        return;
    }
    switch (b >> 5) {
    case 0:
        put(p1, "  <SRead   Upload segment response(scs:0)");
        put(p2, "t:%d n:%d c:%d", (b >> 4) & 1, (b >> 1) & 7, b & 1);
        put(p3, "%s", segmentData(f).c_str());
        break;
    case 1:
        put(p1, "  <SWrite  Download segment response(scs:1)");
        put(p2, "t:%d", (b >> 4) & 1);
        break;
    case 2:
        put(p1, "< Read   Initiate upload response(scs:2)");
        indexAndSub(f, state);
        initiateTexts(f, p2, p3);
        break;
    case 3:
        put(p1, "< Write  Initiate download response(scs:3)");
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
        put(p1, "Block download?");
        return;
    }
    switch (b >> 5) {
    case 0:
        put(p1, "  >SWrite  Download segment request(ccs:0)");
        put(p2, "t:%d n:%d c:%d", (b >> 4) & 1, (b >> 1) & 7, b & 1);
        put(p3, "%s", segmentData(f).c_str());
        break;
    case 1:
        put(p1, "> Write  Initiate download request(ccs:1)");
        indexAndSub(f, state);
        initiateTexts(f, p2, p3);
        break;
    case 2:
        put(p1, "> Read   Initiate upload request(ccs:2)");
        indexAndSub(f, state);
        break;
    case 3:
        put(p1, "  >SRead   Upload segment request(ccs:3)");
        put(p2, "t:%d", (b >> 4) & 1);
        break;
    default:
        abortOrBlockCommand(f, state, p1, p2, kClientAbortAndBlock);
        break;
    }
}

// Appends the length and remote-request errors of a checked object.
void checkFrame(const Frame& f, char* state, int lowest, int highest, bool remoteMeaningful)
{
    if (f.remote) {
        if (!remoteMeaningful)
            append(state, " /Err: RTR/");
        return;
    }
    if (f.dlc < lowest || f.dlc > highest) {
        char text[32];
        std::snprintf(text, sizeof text, " /Err: LEN!=%d/", highest);
        append(state, text);
    }
}

}  // namespace

bool IsCanopenIdentifier(std::uint32_t id)
{
    return id == 0 || (id >= 128 && id <= 256) || (id >= 384 && id <= 1919) || id == 2020 || id == 2021;
}

char* CanopenIdName(std::uint32_t identifier, char* buffer)
{
    if (!buffer)
        return nullptr;
    buffer[0] = 0;
    if (identifier & kFlagsMask)
        return buffer;
    const canopen::ObjectOf object = canopen::Classify(identifier);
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
    char scratch[6][kCanopenTextSize];
    char* cells[6] = {node, object, state, parameter1, parameter2, parameter3};
    for (int i = 0; i < 6; ++i) {
        if (!cells[i])
            cells[i] = scratch[i];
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
    put(object, "%s", kind.name);
    switch (kind.object) {
    case Object::Nmt:
        put(node, "Master");
        if (f.bytes >= 1)
            put(state, "%s", canopen::NmtCommandName(f.d[0]));
        if (f.bytes >= 2) {
            if (f.d[1] == 0)
                put(node, "000/all");
            else
                put(node, "%03d%s", f.d[1], f.d[1] >= 0x80 ? "/Reserved?" : "");
        }
        checkFrame(f, state, 2, 2, false);
        break;
    case Object::Sync:
        if (f.bytes >= 1)
            put(parameter1, "Counter:%02Xh", f.d[0]);
        checkFrame(f, state, 0, 1, false);
        break;
    case Object::Emcy:
        put(node, "%03d", kind.node);
        if (f.bytes >= 2)
            put(parameter1, "%s", emergencyColumnText(f.u16(0)).c_str());
        if (f.bytes >= 3) {
            if (f.d[2] == 0)
                put(parameter2, "er: error reset");
            else
                put(parameter2, "er:%02Xh [%s]", f.d[2], canopen::ErrorRegisterText(f.d[2]).c_str());
        }
        if (f.bytes >= 8) {
            const std::uint64_t specific = std::uint64_t(f.d[3]) | std::uint64_t(f.d[4]) << 8 |
                                           std::uint64_t(f.d[5]) << 16 | std::uint64_t(f.d[6]) << 24 |
                                           std::uint64_t(f.d[7]) << 32;
            if (specific)
                put(parameter3, "msef:%010llXh", static_cast<unsigned long long>(specific));
        }
        checkFrame(f, state, 8, 8, false);
        break;
    case Object::Time:
        if (f.bytes >= 6) {
            const std::uint32_t milliseconds = f.u32(0) & 0x0FFFFFFF;
            put(parameter1, "msec:%d", int(milliseconds));
            put(parameter2, "days:%d", f.u16(4));
            put(parameter3, "%s", dateText(milliseconds, f.u16(4)).c_str());
        }
        checkFrame(f, state, 6, 6, false);
        break;
    case Object::Pdo:
        put(node, "%03d", kind.node);
        break;
    case Object::TxSdo:
    case Object::RxSdo:
        put(node, "%03d", kind.node);
        if (f.bytes >= 1) {
            if (kind.object == Object::TxSdo)
                serverCommand(f, state, parameter1, parameter2, parameter3);
            else
                clientCommand(f, state, parameter1, parameter2, parameter3);
        }
        checkFrame(f, state, 8, 8, false);
        break;
    case Object::Heartbeat:
        put(node, "%03d", kind.node);
        if (f.remote) {
            put(state, "Node guarding request");
        } else if (f.bytes >= 1) {
            put(state, "%s", canopen::NodeStateName(f.d[0] & 0x7F));
            put(parameter1, "toggle:%d", f.d[0] >> 7);
        }
        checkFrame(f, state, 1, 1, true);
        break;
    case Object::SlaveLss:
    case Object::MasterLss:
        if (f.bytes >= 1)
            put(parameter1, "command specifier: %02Xh", f.d[0]);
        checkFrame(f, state, 8, 8, false);
        break;
    case Object::None:
        break;
    }
}

namespace {

class DetailWriter {
public:
    explicit DetailWriter(const CanopenDetail& detail) : detail_(detail) { }
    ~DetailWriter() { detail_.labels->rowCount = detail_.values->rowCount = detail_.raw->rowCount = rows_; }
    DetailWriter(const DetailWriter&) = delete;
    DetailWriter& operator=(const DetailWriter&) = delete;

    __attribute__((format(printf, 4, 5))) void Row(const char* label, const std::string& value, const char* rawFormat,
                                                   ...)
    {
        if (rows_ >= std::uint32_t(kCanopenDetailRows))
            return;
        detail_.labels->rows[rows_] = label;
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
    return quoted(bytes, count).substr(1);
}

void sdoRows(DetailWriter& rows, const Frame& f, bool server)
{
    const int specifier = f.d[0] >> 5;
    const int named = server ? specifier : specifier + 10;
    rows.Row(server ? "Server command specifier (scs)" : "Client command specifier (ccs)",
             canopen::SdoCommandName(named), "[ %02X ] %d", specifier, specifier);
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
        rows.Row("Data (d)", hexBytes(f.d + 1, count, "hex."), "[ %02X %02X %02X %02X %02X %02X %02X ]", f.d[1], f.d[2],
                 f.d[3], f.d[4], f.d[5], f.d[6], f.d[7]);
        rows.Row("ASCII", characters(f.d + 1, count), "%s", "");
        break;
    }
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
    default:
        break;
    }
}

}  // namespace

void CanopenDetailRows(const CapturedFrame& frame, const CanopenDetail& detail, std::int32_t* expectedLength,
                       bool* remoteMeaningful)
{
    std::int32_t expected = -1;
    bool remote = false;
    std::uint32_t lines = 3;
    {
        DetailWriter rows(detail);
        const Frame f(frame);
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
            lines = 1;
            if (f.bytes >= 1)
                rows.Row("Counter", text("%d", f.d[0]), "[ %02X ] %d", f.d[0], f.d[0]);
            break;
        case Object::Emcy:
            expected = 8;
            if (f.bytes >= 2) {
                const std::uint16_t code = f.u16(0);
                std::string value;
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
            remote = kind.transmitPdo;
            break;
        case Object::TxSdo:
        case Object::RxSdo:
            expected = 8;
            lines = 7;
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
                rows.Row("Toggle (t)", text("%u", toggle), "[ %02X ] %u", f.d[0], toggle);
            }
            break;
        case Object::None:
            break;
        }
    }
    if (detail.lineCount)
        *detail.lineCount = lines;
    if (expectedLength)
        *expectedLength = expected;
    if (remoteMeaningful)
        *remoteMeaningful = remote;
}

}  // namespace plugins
