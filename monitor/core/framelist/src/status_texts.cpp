/*
 * Turns plain values into the texts of the window title, the status panes and the row, time and
 * bus load displays. The functions keep no state and don't call one another; each returns a
 * finished string, built mostly with printf-style formats.
 */
#include "framelist/status_texts.h"

#include "processing/text_format.h"

#include <algorithm>
#include <cmath>

namespace framelist {

using processing::formatText;

// Bitrate and detail appear only while running. A stopped net 1 with board "A_B" gives "Net 1 | A
// B - STOPPED - " and the base title.
std::string FormatMainTitle(const TitleValues& values, const std::string& baseTitle)
{
    std::string text = values.running ? values.bitrateText : std::string();
    if (values.running && !values.detail.empty())
        text += " (" + values.detail + ")";
    if (!text.empty())
        text = " | " + text;
    std::string board = values.board;
    std::replace(board.begin(), board.end(), '_', ' ');
    std::string title = formatText("Net %d | %s%s", values.net, board.c_str(), text.c_str());
    if (values.staticView)
        title += " | STATIC";
    if (values.listenOnly)
        title += " | LISTEN ONLY";
    if (!values.running)
        title += " - STOPPED";
    return title + " - " + baseTitle;
}

std::string FormatRunTimePane(std::int64_t seconds, bool running, bool paused, bool logView)
{
    std::string time;
    if (seconds != 0) {
        const std::int64_t hours = seconds / 3600;
        // Fewer hour digits get more blanks. 3725 seconds give "1:02:05h" after four blanks while
        // running and after two when stopped, counting the blank in the format.
        int pad = hours < 10 ? 3 : hours < 100 ? 1 : 0;
        if (!running)
            pad -= 2;
        // A negative width left-aligns the empty string: the same number of blanks.
        time = formatText("%*s %d:%02d:%02dh", pad, "", static_cast<int>(hours), static_cast<int>(seconds / 60 % 60),
                          static_cast<int>(seconds % 60));
    }
    if (running)
        return paused ? "PAUSE" : "RUN" + time;
    return logView ? "  FILES" : "STOP" + time;
}

std::string FormatFillPane(bool staticView, std::uint32_t count, std::uint32_t capacity, bool hashFull)
{
    if (staticView)
        return formatText("STATIC[%d]%s", static_cast<int>(count), hashFull ? "LIMIT!" : "");
    // A capacity of 0 shows 0.0% instead of dividing by zero; 12500 of 50000 gives 25.0%.
    const double percent = capacity ? count * 100.0 / capacity : 0.0;
    return formatText("Fill:%d(%.1f%%)", static_cast<int>(count), percent);
}

std::string FormatLossPane(std::uint32_t lost, std::uint32_t fifoLost, std::uint32_t controllerLost,
                           const std::string& state)
{
    // Any loss replaces the bus state in the pane.
    const std::uint32_t sum = lost + fifoLost + controllerLost;
    if (sum == 0)
        return "Bus:" + state;
    if (fifoLost || controllerLost)
        return formatText("!Lost:%u Ff:%u Ct:%u", lost, fifoLost, controllerLost);
    return formatText("!Lost:%u", sum);
}

std::string FormatRowText(std::int32_t row, std::uint32_t count)
{
    if (row < 0)
        return {};
    // Short lists go without a percentage, which also keeps a count of 0 away from the division.
    if (count <= 20)
        return formatText("Row %d", row + 1);
    // Halves round up: row 0 of 200 is 0.5% and shows as "Row 1(1%)".
    const auto percent = static_cast<int>(std::floor((row + 1) * 100.0 / count + 0.5));
    return formatText("Row %d(%d%%)", row + 1, percent);
}

std::string FormatRelTimeText(double milliseconds, std::int32_t frames)
{
    return formatText("RelTime: %.3lf (%d frames)", milliseconds, frames);
}

std::string FormatBusLoadText(double busLoad, double framesPerSecond, bool linMode)
{
    const auto rate = static_cast<unsigned>(std::lround(framesPerSecond));
    if (linMode)
        return formatText("Frames/s: %5u", rate);
    return formatText("Bus load : %3.0f %%\nFrames/s: %5u", busLoad, rate);
}

}  // namespace framelist
