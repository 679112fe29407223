/*
 * Turns a parsed DBC database into lookup tables and precomputed shifts and masks, then uses them
 * to decode frames and format the results. Prepare builds everything once; for each frame a caller
 * finds the message with Decodable, picks a group with SelectGroup, decodes it with Decode and
 * formats each signal. Decoded signals point back into the prepared messages and the database, so
 * they are valid only until Free or the next Prepare.
 */
#include "prepared_database.h"

#include "plugin_decoders/cell_writer.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace plugins::dbc {

namespace {

constexpr std::size_t kPooledTextLimit = 220;
// Marks a 29-bit identifier within the key, which keeps extended identifier 0x123 apart from
// standard 0x123.
constexpr std::uint32_t kFlag29 = 0x20000000;
constexpr std::uint32_t kStandardIds = 2048;

bool whole(double value)
{
    return std::floor(value) == value;
}

// Works out where a signal lies in the 8 data bytes read as one 64-bit number, little-endian for
// Intel and big-endian for Motorola. The result stays invalid if the signal is empty or leaves
// those 64 bits. The motorola argument is only ever set, so over a group it tells whether at least
// one signal is Motorola.
Extraction extractionOf(const DbcSignal& signal, bool& motorola)
{
    Extraction e;
    const bool intel = signal.flags & kDbcSignalIntel;
    motorola = motorola || !intel;
    const std::int64_t length = signal.length;
    const std::int64_t start = signal.startBit;
    // A Motorola start bit names the most significant bit. Start 7 with length 16 gives 57 + 7 - 0
    // - 16 = 48, the top two bytes of the big-endian number.
    const std::int64_t shift = intel ? start : 57 + start % 8 - 8 * (start / 8) - length;
    if (length < 1 || shift < 0 || shift + length > 64)
        return e;
    e.valid = true;
    e.shift = std::uint32_t(shift);
    // A 64-bit signal must not shift by 64.
    e.mask = length >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1;
    // Counts bytes from the start of the frame through the last one the signal touches. Intel
    // start 12, length 8 ends in bit 19 and needs 19 / 8 + 1 = 3; Motorola shift 48 needs (71 -
    // 48) / 8 = 2.
    e.bytesNeeded = std::uint8_t(intel ? (shift + length - 1) / 8 + 1 : (71 - shift) / 8);
    const bool negativeAllowed = !(signal.flags & kDbcSignalUnsigned);
    // A one-bit signal is never signed, otherwise its set bit would read as -1.
    if (signal.valueType == kDbcValueTypeInteger && negativeAllowed && length > 1)
        e.flags |= kSignedFlag;
    if (signal.factor != 1.0 || signal.offset != 0)
        e.flags |= kScaledFlag;
    if (!whole(signal.factor) || !whole(signal.offset))
        e.flags |= kFractionalFlag;
    return e;
}

SignalInfo signalInfoOf(const DbcSignal* signal, bool& motorola)
{
    SignalInfo info;
    info.signal = signal;
    info.extraction = extractionOf(*signal, motorola);
    info.name = signal->name ? signal->name : "";
    info.unit = signal->unit ? signal->unit : "";
    return info;
}

std::string format(const char* fmt, std::uint32_t a, std::uint32_t b)
{
    char text[64];
    std::snprintf(text, sizeof text, fmt, a, b);
    return text;
}

}  // namespace

PreparedDatabase::~PreparedDatabase()
{
    Free();
}

// Clears the tables before the database, because their entries hold pointers into it.
void PreparedDatabase::Free()
{
    messages_.clear();
    standardDecodable_.clear();
    decodable_.clear();
    unsupported_.clear();
    if (database_)
        DbcFree(&database_, 0);
    database_ = nullptr;
}

// Changes the database it is given: long pool texts are shortened and extended identifiers
// rewritten. It becomes the owner only at the end, so after a false return the caller still has to
// free it. The previously held database is released in either case.
bool PreparedDatabase::Prepare(DbcDatabase* database)
{
    Free();
    try {
        DbcIterator pool = DbcIterBegin(database->stringPool);
        while (auto* text = static_cast<char*>(DbcNext(&pool)))
            if (std::strlen(text) > kPooledTextLimit)
                std::memcpy(text + 216, "...", 4);
        DbcIterator messages = DbcIterBegin(database->messages);
        while (DbcMessage* message = DbcNextMessage(&messages)) {
            MessageInfo info;
            info.message = message;
            info.displayName = message->comment && *message->comment ? message->comment : message->name;
            // Moves the extended mark to bit 29, the form in which lookups pass their key.
            if (message->id & kDbcExtendedIdFlag)
                message->id = (message->id & 0x1FFFFFFF) | kFlag29;
            const std::uint32_t key = message->id;
            const bool extended = key & kFlag29;
            const std::uint32_t number = key & 0x1FFFFFFF;
            info.idText = format(extended ? "Id29:0x%08X (%d)" : "Id:0x%03X (%d)", number, number);
            std::string sender;
            if (message->sender && *message->sender)
                sender = std::string("Sender:") + message->sender + " ";
            if (message->multiplexor)
                sender += std::string("Mux:") + message->multiplexor->name;
            info.senderText = sender;
            // Taken before the push, so it is the position this message will get; the maps store
            // indexes because the vector may still move its elements while growing.
            const std::size_t index = messages_.size();
            // Extraction covers 8 data bytes only, so longer messages are listed as unsupported
            // and their signals are not prepared.
            if (message->length > 8) {
                messages_.push_back(std::move(info));
                unsupported_.emplace(key, index);
                continue;
            }
            DbcIterator groups = DbcIterBegin(message->groups);
            while (DbcSignalGroup* group = DbcNextSignalGroup(&groups)) {
                GroupInfo groupInfo;
                groupInfo.group = group;
                DbcIterator signals = DbcIterBegin(group->signals);
                while (DbcSignal* signal = DbcNextSignal(&signals)) {
                    const SignalInfo signalInfo = signalInfoOf(signal, groupInfo.motorola);
                    groupInfo.longestName = std::max(groupInfo.longestName, std::strlen(signal->name));
                    if (signal == message->multiplexor)
                        info.multiplexor = signalInfo;
                    groupInfo.signals.push_back(signalInfo);
                }
                info.largestSignalCount = std::max(info.largestSignalCount, groupInfo.signals.size());
                info.groups.push_back(std::move(groupInfo));
            }
            // The multiplexor may be absent from every group's signal list; it is then prepared
            // separately, as SelectGroup needs its extraction.
            if (message->multiplexor && !info.multiplexor.signal) {
                bool motorola = false;
                info.multiplexor = signalInfoOf(message->multiplexor, motorola);
            }
            const bool valid = extended ? number < 0x20000000 : key < 2048;
            messages_.push_back(std::move(info));
            // With duplicate identifiers the first message wins in both tables, since emplace
            // refuses the second. The array holds index + 1, so message 4 is stored as 5 and 0
            // means none.
            if (valid && decodable_.emplace(key, index).second && key < kStandardIds) {
                standardDecodable_.resize(kStandardIds);
                standardDecodable_[key] = std::uint32_t(index + 1);
            }
        }
    } catch (const std::bad_alloc&) {
        messages_.clear();
        standardDecodable_.clear();
        decodable_.clear();
        unsupported_.clear();
        return false;
    }
    database_ = database;
    return true;
}

// Keys below 2048 are answered from the array alone, which stays empty until a standard message is
// stored. The returned pointer is valid until Free or Prepare.
const MessageInfo* PreparedDatabase::Decodable(std::uint32_t key) const
{
    if (key < kStandardIds) {
        const std::uint32_t slot = key < standardDecodable_.size() ? standardDecodable_[key] : 0;
        return slot ? &messages_[slot - 1] : nullptr;
    }
    const auto it = decodable_.find(key);
    return it == decodable_.end() ? nullptr : &messages_[it->second];
}

bool PreparedDatabase::IsUnsupported(std::uint32_t key) const
{
    return unsupported_.count(key) != 0;
}

// Bit 0x80 selects the CAN FD length table and is tested first, so 0x8D gives 32 bytes. Otherwise
// bit 0x10 marks a remote frame without data, and classic codes above 8 count as 8.
std::uint32_t FrameDataBytes(std::uint8_t len)
{
    static constexpr std::uint8_t kFdLengths[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
    const std::uint32_t code = len & 0x0F;
    if (len & 0x80)
        return kFdLengths[code];
    if (len & 0x10)
        return 0;
    return code > 8 ? 8 : code;
}

namespace {

// The length of what snprintf wrote, by its result.
std::size_t printed(char* out, std::size_t size, int result)
{
    if (result >= 0)
        return std::min(std::size_t(result), size - 1);
    out[0] = 0;
    return 0;
}

std::uint64_t littleEndian(const std::uint8_t* d)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | d[i];
    return value;
}

std::uint64_t bigEndian(const std::uint8_t* d)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = value << 8 | d[i];
    return value;
}

// Flipping the sign bit and subtracting it copies it upwards: for 8 bits, 0xFE becomes 0x7E, and
// minus 0x80 gives -2.
std::int64_t extendSign(std::uint64_t raw, std::uint32_t length)
{
    if (length >= 64)
        return std::int64_t(raw);
    const std::uint64_t sign = std::uint64_t{1} << (length - 1);
    return std::int64_t((raw ^ sign) - sign);
}

std::uint64_t extractRaw(const Extraction& e, const DbcSignal& signal, const std::uint8_t* data)
{
    const std::uint64_t source = (signal.flags & kDbcSignalIntel) ? littleEndian(data) : bigEndian(data);
    return (source >> e.shift) & e.mask;
}

float floatOf(std::uint64_t raw)
{
    const auto bits = std::uint32_t(raw);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double doubleOf(std::uint64_t raw)
{
    double value;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

// Leaves the signal Missing, with only info set, if its extraction is invalid or the frame is too
// short. Otherwise raw keeps the unscaled value, while kind and either integer or real describe
// the scaled one.
void decodeSignal(const SignalInfo& info, const std::uint8_t* data, std::uint32_t available, DecodedSignal& out)
{
    out = DecodedSignal{};
    out.info = &info;
    const Extraction& e = info.extraction;
    const DbcSignal& s = *info.signal;
    if (!e.valid || available < e.bytesNeeded)
        return;
    const std::uint64_t bits = extractRaw(e, s, data);
    Kind kind = Kind::Unsigned;
    std::int64_t raw = std::int64_t(bits);
    if (e.flags & kSignedFlag) {
        kind = Kind::Signed;
        raw = extendSign(bits, s.length);
    }
    out.raw = raw;
    out.rawKind = kind;
    if (s.valueDescs) {
        const std::uint32_t mask = s.length >= 32 ? 0xFFFFFFFFu : (1u << s.length) - 1;
        out.valueText = DbcFindValueText(s.valueDescs, std::uint32_t(bits), mask);
    }
    const bool scaled = e.flags & kScaledFlag;
    // A fractional factor or offset makes the result a double whatever the raw type: raw 7 with
    // factor 0.5 gives 3.5. rawKind still records the type in the frame, which FormatRawText needs
    // to show it.
    if (e.flags & kFractionalFlag) {
        double value = 0;
        if (s.valueType == kDbcValueTypeFloat) {
            value = floatOf(bits);
            out.rawKind = Kind::Float;
        } else if (s.valueType == kDbcValueTypeDouble) {
            value = doubleOf(bits);
            out.rawKind = Kind::Double;
        } else {
            value = kind == Kind::Signed ? double(raw) : double(bits);
        }
        out.kind = Kind::Double;
        out.real = scaled ? value * s.factor + s.offset : value;
        return;
    }
    if (s.valueType == kDbcValueTypeFloat) {
        out.kind = out.rawKind = Kind::Float;
        const float value = floatOf(bits);
        out.real = scaled ? double(float(value * s.factor + s.offset)) : double(value);
        return;
    }
    if (s.valueType == kDbcValueTypeDouble) {
        out.kind = out.rawKind = Kind::Double;
        const double value = doubleOf(bits);
        out.real = scaled ? value * s.factor + s.offset : value;
        return;
    }
    out.kind = kind;
    out.integer = raw;
    if (!scaled)
        return;
    const double value = (kind == Kind::Signed ? double(raw) : double(bits)) * s.factor + s.offset;
    out.integer = std::int64_t(std::trunc(value));
    // A negative factor or offset can take an unsigned signal below zero: raw 10 with factor 2 and
    // offset -40 gives -20, which needs the signed kind to print correctly.
    if (kind == Kind::Unsigned && (s.factor < 0 || s.offset < 0))
        out.kind = Kind::Signed;
}

}  // namespace

// Returns null only for a message without groups. The first group serves when there is no
// multiplexor and also when no group has the selected value.
const GroupInfo* PreparedDatabase::SelectGroup(const MessageInfo& message, const CapturedFrame& frame)
{
    if (message.groups.empty())
        return nullptr;
    if (!message.multiplexor.signal)
        return &message.groups[0];
    // Stands in for the selector if the frame is too short to contain the multiplexor.
    std::int64_t selector = std::int32_t(0x80000000u);
    const Extraction& e = message.multiplexor.extraction;
    if (e.valid && FrameDataBytes(frame.len) >= e.bytesNeeded) {
        const std::uint64_t bits = extractRaw(e, *message.multiplexor.signal, frame.data);
        selector = (e.flags & kSignedFlag) ? extendSign(bits, message.multiplexor.signal->length) : std::int64_t(bits);
    }
    for (const GroupInfo& group : message.groups)
        if (group.group->multiplexerValue == std::int32_t(selector))
            return &group;
    return &message.groups[0];
}

// The out array needs room for the group's signals, up to kMaxDecodedSignals; further signals are
// dropped.
std::size_t PreparedDatabase::Decode(const MessageInfo& message, const GroupInfo& group, const CapturedFrame& frame,
                                     DecodedSignal* out)
{
    // Works on a copy so that zeroing bytes the frame does not carry leaves the captured frame
    // unchanged. Eight bytes are read whatever the frame's length.
    std::uint8_t data[8];
    std::memcpy(data, frame.data, sizeof data);
    const std::uint32_t available = FrameDataBytes(frame.len);
    const std::uint32_t messageLength = std::min<std::uint32_t>(message.message->length, 8);
    for (std::uint32_t i = available; i < messageLength; ++i)
        data[i] = 0;
    const std::size_t count = std::min(group.signals.size(), kMaxDecodedSignals);
    for (std::size_t i = 0; i < count; ++i)
        decodeSignal(group.signals[i], data, available, out[i]);
    return count;
}

// A value description replaces both number and unit. Very large floating-point values switch to
// exponent form, above 1e7 for Float and 1e10 for Double, which keeps the cell from filling with
// digits.
std::size_t FormatValueText(const DecodedSignal& d, char* out, std::size_t size)
{
    // Made of NUL-ended texts, so unit.data() serves printf's "%s" too.
    const std::string_view unit = d.info ? d.info->unit : std::string_view("");
    CellWriter text(out, size);
    if (d.kind != Kind::Missing && d.valueText) {
        text.right(d.valueText, 10);
        return text.size();
    }
    switch (d.kind) {
    case Kind::Unsigned:
        text.decimal(std::uint64_t(d.integer), 10).ch(' ').text(unit);
        break;
    case Kind::Signed:
        text.decimal(d.integer, 10).ch(' ').text(unit);
        break;
    case Kind::Float:
        // This path writes to the buffer directly, so the length comes from snprintf and not from
        // the cell writer.
        if (std::fabs(d.real) > 10000000.0)
            return printed(out, size, std::snprintf(out, size, "%7E %s", d.real, unit.data()));
        text.fixed3(d.real, 10).ch(' ').text(unit);
        break;
    case Kind::Double:
        if (std::fabs(d.real) > 1e10)
            return printed(out, size, std::snprintf(out, size, "%.16E %s", d.real, unit.data()));
        text.fixed3(d.real, 10).ch(' ').text(unit);
        break;
    case Kind::Missing:
        break;
    }
    return text.size();
}

// Shows the raw bytes in hex, then the unscaled value. The Missing test comes first because a
// default record has no info to follow.
void FormatRawText(const DecodedSignal& d, bool withComment, char* out, std::size_t size)
{
    if (d.rawKind == Kind::Missing) {
        std::snprintf(out, size, "[too short]");
        return;
    }
    const DbcSignal& s = *d.info->signal;
    std::string text = "[ ";
    // Rounds up to whole bytes, so a 12-bit signal shows two.
    const std::uint32_t bytes = std::min<std::uint32_t>((s.length + 7) / 8, 8);
    const auto raw = std::uint64_t(d.raw);
    char hex[8];
    for (std::uint32_t i = 0; i < bytes; ++i) {
        // Follows the byte order of the frame: raw 0x1234 appears as 34 12 for Intel and 12 34 for
        // Motorola, with 4660 after both.
        const std::uint32_t byte = (s.flags & kDbcSignalIntel) ? i : bytes - 1 - i;
        std::snprintf(hex, sizeof hex, "%02X ", unsigned((raw >> (8 * byte)) & 0xFF));
        text += hex;
    }
    char tail[96] = "]";
    switch (d.rawKind) {
    case Kind::Unsigned:
        std::snprintf(tail, sizeof tail, "] %" PRIu64, raw);
        break;
    case Kind::Signed:
        std::snprintf(tail, sizeof tail, "] %" PRId64, d.raw);
        break;
    case Kind::Float: {
        const double value = floatOf(raw);
        std::snprintf(tail, sizeof tail, std::fabs(value) > 10000000.0 ? "] %7E" : "] %.3f", value);
        break;
    }
    case Kind::Double: {
        const double value = doubleOf(raw);
        std::snprintf(tail, sizeof tail, std::fabs(value) > 1e10 ? "] %.16E" : "] %.3f", value);
        break;
    }
    case Kind::Missing:
        break;
    }
    text += tail;
    if (withComment && s.comment && *s.comment) {
        // Pads short texts to 26 characters so that comments line up below each other; longer ones
        // push their comment to the right.
        if (text.size() < 26)
            text.resize(26, ' ');
        text += " \xA0";
        text += s.comment;
    }
    std::snprintf(out, size, "%s", text.c_str());
}

}  // namespace plugins::dbc
