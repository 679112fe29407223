// Time texts of the text log and the small lookups around its lines.
#include <ctime>
#include <mutex>

#include "processing/text_format.h"
#include "processing/interface_texts.h"
#include "processing/text_log.h"
#include "text_time.h"

namespace processing {

namespace {

// Guards g_timeDisplay, which is reached only through the two functions below. The formatters take
// their settings as a parameter, so one text can't mix old and new settings.
std::mutex g_timeDisplayLock;
TimeDisplaySettings g_timeDisplay;

// As wide as a real time with milliseconds, so columns stay aligned.
constexpr const char* kUnknownTime = "??:??:??.???";
// Written with escapes: two question marks before a minus would read as a trigraph.
constexpr const char* kUnknownDate = "???\?-?\?-??";

}  // namespace

void ApplyTimeDisplaySettings(const TimeDisplaySettings& settings)
{
    std::lock_guard lock(g_timeDisplayLock);
    g_timeDisplay = settings;
}

// Returns a copy made under the lock; later changes don't reach a caller that keeps it.
TimeDisplaySettings CurrentTimeDisplaySettings()
{
    std::lock_guard lock(g_timeDisplayLock);
    return g_timeDisplay;
}

// Local time follows the system's zone and ignores offsetSeconds. Otherwise the offset is added
// first and the sum broken down as UTC, so second 0 with an offset of 3600 reads 01:00:00. False
// means the time can't be represented, and out must not be used.
bool BrokenDownTime(std::int64_t seconds, const TimeDisplaySettings& settings, std::tm& out)
{
    std::time_t t = static_cast<std::time_t>(seconds);
    if (settings.localTime)
        return localtime_r(&t, &out) != nullptr;
    t += settings.offsetSeconds;
    return gmtime_r(&t, &out) != nullptr;
}

// timeFormat is a strftime format; with showDate the date and two blanks go in front. The result
// must fit the 64-character buffer, as strftime returns 0 otherwise and the text would be empty.
std::string TimeOfDayText(std::int64_t seconds, const TimeDisplaySettings& settings, const char* timeFormat)
{
    std::tm tm{};
    if (!BrokenDownTime(seconds, settings, tm))
        return settings.showDate ? std::string(kUnknownDate) + "  ??:??:??" : std::string("??:??:??");
    char text[64];
    std::string format = settings.showDate ? std::string("%Y-%m-%d  ") + timeFormat : std::string(timeFormat);
    const std::size_t n = std::strftime(text, sizeof text, format.c_str(), &tm);
    return std::string(text, n);
}

// Zero seconds means no time is known. Hardware stamps add the microseconds as a further group, so
// 789 ms and 123 us end in ".789.123".
std::string FormatAbsTime(const FrameTimeRecord& time, const TimeDisplaySettings& settings)
{
    if (time.seconds == 0)
        return settings.showDate ? std::string(kUnknownDate) + " " + kUnknownTime : std::string(kUnknownTime);
    std::string text = TimeOfDayText(time.seconds, settings, "%H:%M:%S.") + formatText("%03d", time.milliseconds);
    if (time.flags & kTimeHardware)
        text += formatText(".%03hu", time.microseconds);
    return text;
}

// Each path yields two columns, clock and fraction, both closed by a tab, so later columns of a
// line keep their place even when the time is unknown.
std::string FormatAbsTimeColumns(const FrameTimeRecord& time, const TimeDisplaySettings& settings)
{
    const bool hardware = (time.flags & kTimeHardware) != 0;
    if (time.seconds == 0)
        return (settings.showDate ? std::string(kUnknownDate) + "  " : std::string()) + "??:??:??\t" +
               (hardware ? "???.???" : "???") + "\t";
    std::string text = TimeOfDayText(time.seconds, settings, "%H:%M:%S") + "\t";
    text += hardware ? formatText("%03hu.%03hu", time.milliseconds, time.microseconds)
                     : formatText("%03hu", time.milliseconds);
    return text + "\t";
}

// Puts the time before the date, with the caller's separator between them. An unknown time returns
// the placeholder alone, without separator or date.
std::string FormatStatsTime(const LogTimeStamp& stamp, const char* separator, const TimeDisplaySettings& settings)
{
    std::tm tm{};
    if (stamp.seconds == 0 || !BrokenDownTime(stamp.seconds, settings, tm))
        return kUnknownTime;
    char clock[16];
    char date[16];
    std::strftime(clock, sizeof clock, "%H:%M:%S.", &tm);
    std::strftime(date, sizeof date, "%d.%m.%Y", &tm);
    std::string text = clock + formatText("%03d", stamp.milliseconds);
    if (stamp.flags & kTimeHardware)
        text += formatText(".%03hu", stamp.microseconds);
    return text + separator + date;
}

const char* CounterModeName(int mode)
{
    // The mode is the index, so the order here must follow the mode values.
    static constexpr const char* kNames[kCounterModeCount] = {"-c8",    "-c16BE", "-c16LE", "-c32BE",
                                                              "-c32LE", "-c64BE", "-c64LE"};
    return mode >= 0 && mode < kCounterModeCount ? kNames[mode] : "";
}

// The result tells whether this is an [SC] line, not whether the controller was recognized. All
// text behind the first tab goes to ParseControllerType, or an empty name if there is no tab.
bool ParseControllerTypeLine(std::string_view line, std::uint8_t* controllerType)
{
    if (line.substr(0, 4) != "[SC]")
        return false;
    const std::size_t tab = line.find('\t');
    const std::string name = tab == std::string_view::npos ? std::string() : std::string(line.substr(tab + 1));
    if (controllerType)
        *controllerType = ParseControllerType(name);
    return true;
}

// bufferSize counts a terminating zero as a C buffer would: 16 leaves at most 15 characters, and 0
// sets no limit.
std::string FormatOsVersion(const LogOsVersion& v, std::size_t bufferSize)
{
    const char* sp = v.servicePack.c_str();
    std::string text;
    // With no version numbers at all, the service pack field alone is the system's description.
    if (v.platform == 0 && v.major == 0 && v.minor == 0) {
        text = v.servicePack;
    } else {
        if (v.platform == 0) {
            text = formatText("Windows %d.%d", v.major, v.minor);
        } else if (v.platform == 1) {
            text = v.minor == 0 ? "Windows 95" : v.minor == 10 ? "Windows 98" : v.minor == 90 ? "Windows Me" : "";
        } else if (v.platform == 2) {
            if (v.major == 5 && v.minor == 0)
                text = formatText("Windows 2000 - %s", sp);
            else if (v.major == 5 && v.minor == 1)
                text = formatText("Windows XP %s", sp);
            else if (v.major == 6 && v.minor <= 3)
                text = formatText(v.minor == 0   ? "Windows Vista %s"
                                  : v.minor == 1 ? "Windows 7 %s"
                                  : v.minor == 2 ? "Windows 8/10 %s"
                                                 : "Windows 8.1 %s",
                                  sp);
            else if (v.major == 10 && v.minor == 0)
                text = formatText("Windows 10 %s", sp);
            else if (v.major > 4)
                text = formatText("Unnamed Windows Version %d.%d ", v.major, v.minor);
            else
                text = formatText("Windows NT %d.%d - %s", v.major, v.minor, sp);
        }
        // The raw numbers follow in each case, so a version without a name can still be
        // identified: 6.1 build 7601 ends in "(6,1,7601,2,[Service Pack 1])".
        text += formatText(" (%d,%d,%d,%d,[%s])", v.major, v.minor, v.build, v.platform, sp);
    }
    if (bufferSize && text.size() > bufferSize - 1)
        text.resize(bufferSize - 1);
    return text;
}

}  // namespace processing
