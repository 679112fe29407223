/*
 * Builds the clipboard text of a selection: a source line, the column header, then one formatted
 * line per frame for which a time record exists.
 */
#include "logview/clipboard_text.h"

namespace logview {

std::string ClipboardText(const std::vector<CapturedFrame>& frames, const std::vector<FrameTimeRecord>& times,
                          const processing::TextLogContext& context, bool staticView, std::uint8_t controllerType)
{
    std::string text = "[F1] Source:\t?Lumora Clip";
    if (staticView)
        text += " -static-";
    text += "\r\n";
    processing::FormatFrameHeaderLine(text, context);
    processing::FrameLineFormatter formatter(context);
    formatter.SetControllerType(controllerType);
    std::string line;
    for (std::size_t i = 0; i < frames.size() && i < times.size(); ++i) {
        line.clear();
        formatter.Format(line, times[i], frames[i]);
        // LIN shows 'H' where the formatter writes 'R'. The changed field no longer matches the
        // search text, so the loop ends.
        if (context.linMode)
            for (std::size_t at; (at = line.find("\tR     \t")) != std::string::npos;)
                line[at + 1] = 'H';
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace logview
