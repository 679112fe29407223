/*
 * Reads one tab-separated line of saved text back into a frame, its time record, its send
 * attributes and its description. The line is first copied and split, then the attribute letters
 * are decoded, because they decide how the length, identifier and data fields are read. After the
 * checks have passed, the outputs the caller asked for are filled one by one. Whether the text is
 * a log is carried from line to line in the caller's isLog and state, so lines should be passed in
 * file order. The time conversion also keeps one cached minute per thread.
 */
#include "processing/saved_frame_line.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "processing/text_log.h"

namespace processing {

namespace {

// Measured after blanks were inserted into empty fields, so those blanks count as well.
constexpr std::size_t kLineLimit = 999;
// Counts characters examined, with blanks included and "-B" taken as one.
constexpr std::size_t kAttributeLetterLimit = 20;
// Fields 0 to 9 are the fixed columns, ending with the length, so a line needs at least ten
// fields; the data bytes follow one per field.
constexpr std::size_t kFirstDataField = 10;

// counterSet tells a line that names counter mode 0 from one that names no mode, since counterMode
// is 0 in both cases.
struct Attributes {
    bool ext29 = false, remote = false, event = false, fd = false, noBrs = false, errorPassive = false, d = false;
    std::uint32_t counterMode = 0;
    bool counterSet = false;
};

std::string_view trim(std::string_view s)
{
    // The cast is needed because isspace is undefined for negative values, which a plain char
    // above 0x7F can have.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

std::string lowerCase(std::string_view s)
{
    std::string text(s);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Gives one field more than there are tabs, so "a\tb\t" yields "a", "b" and an empty one. The
// views point into the line, which must stay alive and unchanged.
std::vector<std::string_view> splitTabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

// Reads flag letters until the first unknown character and compares what remains, without regard
// to case, with the counter mode names. "LF-B" sets ext29, fd and noBrs and leaves nothing over.
Attributes readAttributes(std::string_view field)
{
    Attributes a;
    std::size_t i = 0;
    for (std::size_t letters = 0; i < field.size() && letters < kAttributeLetterLimit; ++letters) {
        const char c = field[i];
        if (c == ' ') {
            ++i;
            continue;
        }
        // This mark takes two characters and is tested ahead of the switch, which would end the
        // letters at '-'.
        if (c == '-' && i + 1 < field.size() && field[i + 1] == 'B') {
            a.noBrs = true;
            i += 2;
            continue;
        }
        bool known = true;
        switch (c) {
        case 'L':
            a.ext29 = true;
            break;
        case 'R':
            a.remote = true;
            break;
        case 'E':
            a.event = true;
            break;
        case 'F':
            a.fd = true;
            break;
        case 'P':
            a.errorPassive = true, a.remote = false;
            break;
        case 'd':
            a.d = true;
            break;
        default:
            known = false;
            break;
        }
        if (!known)
            break;
        ++i;
    }
    const std::string rest = lowerCase(trim(field.substr(i)));
    for (int mode = 0; mode < kCounterModeCount; ++mode)
        if (rest == lowerCase(CounterModeName(mode))) {
            a.counterMode = static_cast<std::uint32_t>(mode);
            a.counterSet = true;
        }
    return a;
}

// "%d" at the start of a field (leading blanks allowed).
bool readInt(std::string_view field, long long& value)
{
    // strtoll needs a terminated string, which a view does not guarantee. Text after the digits is
    // ignored, so "12 - 3 lost" gives 12; a field without a number gives false and a value of 0.
    const std::string text(field);
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return end != text.c_str();
}

// The delta column, also in the forms the text log writes for unknown,
// clamped and negative deltas.
std::int32_t readDelta(std::string_view field, bool hardware)
{
    const std::string_view text = trim(field);
    if (text == "=0")
        return -1;
    // A blank hardware delta becomes the same marker for which the text log leaves the column
    // blank.
    if (text.empty())
        return hardware ? static_cast<std::int32_t>(0x80000001u) : 0;
    if (text.substr(0, 2) == ">>")
        return kDeltaLimit;
    // A negative delta has its mark in front of the magnitude: "!! -- 1.500" is read as 1500 and
    // returned as -1500.
    const bool negative = text.substr(0, 5) == "!! --";
    const std::string number(negative ? trim(text.substr(5)) : text);
    long long value = 0;
    int milliseconds = 0;
    int microseconds = 0;
    // With a dot the field holds milliseconds and three digits of microseconds, so "12.345"
    // becomes 12345. Without one, the whole number is taken as it stands.
    if (number.find('.') != std::string::npos &&
        std::sscanf(number.c_str(), "%d.%03d", &milliseconds, &microseconds) == 2)
        value = static_cast<long long>(milliseconds) * 1000 + microseconds;
    else if (!readInt(number, value))
        value = 0;
    return static_cast<std::int32_t>(negative ? -value : value);
}

// Accepts a full date with time, or a time alone if a base date supplies the day. Zero is returned
// for a field that cannot be read.
std::int32_t readSeconds(std::string_view field, const BaseDate* baseDate, std::int32_t offsetSeconds)
{
    const std::string text(trim(field));
    std::tm tm{};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(text.c_str(), "%04d-%02d-%02d  %02d:%02d:%02d", &year, &month, &day, &hour, &minute, &second) ==
        6) {
    } else if (std::sscanf(text.c_str(), "%02d:%02d:%02d", &hour, &minute, &second) == 3 && baseDate) {
        // The failed first scan may have left a part of the time in year, so the base date has to
        // overwrite all three date values.
        year = baseDate->year;
        month = baseDate->month;
        day = baseDate->day;
    } else {
        return 0;
    }
    // mktime consults the time-zone file on every call; lines of a log share
    // their minute with many others, and no zone shifts inside a minute.
    struct MinuteStart {
        int year = -1, month = -1, day = -1, hour = -1, minute = -1;
        std::time_t local = 0;
    };
    // One cache per thread, so lines can be parsed in parallel without a lock.
    thread_local MinuteStart cached;
    if (cached.year != year || cached.month != month || cached.day != day || cached.hour != hour ||
        cached.minute != minute) {
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = 0;
        // Lets mktime work out whether daylight saving time applies on that date.
        tm.tm_isdst = -1;
        cached = {year, month, day, hour, minute, std::mktime(&tm)};
    }
    // A failed mktime is cached like a result, so all lines of that minute give 0.
    if (cached.local == static_cast<std::time_t>(-1))
        return 0;
    // The seconds are left out of the cached minute and added here, so 12:34:05 and 12:34:50 share
    // one mktime call.
    return static_cast<std::int32_t>(cached.local + second - offsetSeconds);
}

// Picks the smallest FD length that holds the given one: 13 bytes need 16, which is code 10.
// Anything above 64 gives code 15.
std::uint8_t fdLengthCode(long long length)
{
    static constexpr std::uint8_t kLengths[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
    for (std::uint8_t code = 0; code < 16; ++code)
        if (length <= kLengths[code])
            return code;
    return 15;
}

// Turns the letter written by the text log back into the trigger bits that fillFrame adds to the
// length byte. Only the first character counts.
std::uint8_t triggerMark(std::string_view field)
{
    const std::string_view mark = trim(field);
    // The blank stands in for an empty field, because front must not be called on an empty view.
    switch (mark.empty() ? ' ' : mark.front()) {
    case 'S':
        return 0x20;
    case 'E':
        return 0x40;
    case 'T':
        return 0x60;
    case 'N':
        return 0xA0;
    default:
        return 0;
    }
}

// The fields of one line, split at tabs after every empty field got a blank.
struct LineFields {
    // The views in fields point into this string, so it must not change after the split, and a
    // copy of the struct would still refer to the original's text.
    std::string line;
    std::vector<std::string_view> fields;
};

bool splitLine(std::string_view rawLine, LineFields& out)
{
    out.line.assign(rawLine);
    while (!out.line.empty() && (out.line.back() == '\r' || out.line.back() == '\n'))
        out.line.pop_back();
    // Turns "a\t\tb" into "a\t \tb". The search goes on right behind the first tab, so a run of
    // three tabs gets a blank in both gaps.
    for (std::size_t at = out.line.find("\t\t"); at != std::string::npos; at = out.line.find("\t\t", at + 1))
        out.line.insert(at + 1, 1, ' ');
    if (out.line.size() > kLineLimit)
        return false;
    // Split last, because every earlier edit of the string could invalidate the views.
    out.fields = splitTabs(out.line);
    return true;
}

void fillSendAttributes(const std::vector<std::string_view>& fields, const Attributes& a, bool log, SendAttributes& s)
{
    s = SendAttributes{};
    // Only the first two characters of the field are searched for the letters b and c.
    const std::string_view mark = fields[1].substr(0, 2);
    s.ext29 = a.ext29;
    s.remote = a.remote;
    s.fd = a.fd;
    s.noBitrateSwitch = a.noBrs;
    s.dFlag = a.d;
    s.batchMark = log || mark.find('b') != std::string_view::npos;
    s.cyclicMark = !log && mark.find('c') != std::string_view::npos;
    long long cycle = 0;
    // Field 4 is the delta in a log line and the cycle in other lines, so a log line gets a cycle
    // of 0, as does an unreadable field.
    s.cycle = log || !readInt(fields[4], cycle) ? 0 : static_cast<std::uint32_t>(cycle);
    s.counterMode = a.counterMode;
    s.counterSet = a.counterSet;
}

void fillTime(const std::vector<std::string_view>& fields, const Attributes& a, std::size_t dataLength,
              std::uint32_t frameNumber, const BaseDate* baseDate, std::int32_t offsetSeconds, FrameTimeRecord& t)
{
    t = FrameTimeRecord{};
    t.frameNumber = frameNumber;
    const std::string milliseconds(trim(fields[3]));
    int ms = 0;
    int us = 0;
    // The dot decides the kind of time: "123.456" is a hardware time of 123 ms and 456 us, "123"
    // has milliseconds alone. The delta field is read according to the same choice.
    const bool hardware = milliseconds.find('.') != std::string::npos;
    if (!hardware)
        ms = std::atoi(milliseconds.c_str());
    else if (std::sscanf(milliseconds.c_str(), "%d.%03d", &ms, &us) != 2)
        ms = us = 0;
    t.milliseconds = static_cast<std::uint16_t>(ms);
    t.microseconds = static_cast<std::uint16_t>(us);
    t.delta = readDelta(fields[4], hardware);
    t.seconds = readSeconds(fields[2], baseDate, offsetSeconds);
    // The low bits carry the number of data bytes, at most 64, and the flags are added above them.
    t.flags = static_cast<std::uint16_t>(dataLength | (a.noBrs ? kTimeFdNoBitrateSwitch : 0) |
                                         (a.errorPassive ? kTimeFdLastReservedFF : 0) | (a.fd ? kTimeFd : 0) |
                                         (hardware ? kTimeHardware : 0));
}

void fillFrame(const std::vector<std::string_view>& fields, const Attributes& a, bool log, long long length,
               std::size_t dataLength, CapturedFrame& f)
{
    f = CapturedFrame{};
    long long id = 0;
    readInt(fields[6], id);
    f.id = static_cast<std::uint32_t>(id) | (a.ext29 ? kIdFlag29Bit : 0) | (a.event && log ? kIdFlagEvent : 0);
    // FD frames store a length code, classic frames the number itself up to 15. A classic length
    // of 12 stays 12 here although only 8 data bytes are read.
    f.len = a.fd ? fdLengthCode(length) : static_cast<std::uint8_t>(std::min(length, 15LL));
    if (a.remote)
        f.len |= kLenRemote;
    f.len |= triggerMark(fields[1]);
    // Data fields missing at the end of the line leave their bytes at the zero set above.
    for (std::size_t i = 0; i < dataLength && kFirstDataField + i < fields.size(); ++i)
        f.data[i] = static_cast<std::uint8_t>(
            std::strtoul(std::string(trim(fields[kFirstDataField + i])).c_str(), nullptr, 16));
}

}  // namespace

// Returns false for lines that hold no frame, such as titles and rule lines, which do not start
// with a number. Outputs may be null when not wanted, and on false they are untouched, except that
// *isLog may have been set.
bool ParseSavedFrameLine(std::string_view rawLine, bool* isLog, int* state, CapturedFrame* frameOut,
                         FrameTimeRecord* timeOut, SendAttributes* attributesOut, std::string* descriptionOut,
                         const BaseDate* baseDate, std::int32_t offsetSeconds)
{
    if (rawLine.empty())
        return false;
    bool log = isLog && *isLog;
    // Once the state has left 0, a line starting with "[F1" no longer switches to log mode.
    if (!log && (!state || *state == 0) && rawLine.substr(0, 3) == "[F1") {
        log = true;
        if (isLog)
            *isLog = true;
    }
    LineFields line;
    if (!splitLine(rawLine, line))
        return false;
    const std::vector<std::string_view>& fields = line.fields;
    long long frameNumber = 0;
    if (fields.size() < kFirstDataField || !readInt(fields[0], frameNumber))
        return false;

    const Attributes a = readAttributes(fields[8]);
    // Event lines are accepted in logs only.
    if (a.event && !log)
        return false;
    if (log && state && *state == 0)
        *state = 1;

    long long length = 0;
    readInt(fields[9], length);
    // An unreadable length is 0 already; a negative one is raised to 0 before it is converted to
    // an unsigned type.
    length = std::max(0LL, length);
    // The number of bytes really carried: up to 64 for FD, none for a remote frame, up to 8
    // otherwise.
    const std::size_t dataLength = a.fd ? static_cast<std::size_t>(std::min(length, 64LL))
                                        : (a.remote ? 0 : static_cast<std::size_t>(std::min(length, 8LL)));
    if (attributesOut)
        fillSendAttributes(fields, a, log, *attributesOut);
    if (descriptionOut)
        *descriptionOut = std::string(trim(fields[5]));
    if (timeOut)
        fillTime(fields, a, dataLength, static_cast<std::uint32_t>(frameNumber), baseDate, offsetSeconds, *timeOut);
    if (frameOut)
        fillFrame(fields, a, log, length, dataLength, *frameOut);
    return true;
}

}  // namespace processing
