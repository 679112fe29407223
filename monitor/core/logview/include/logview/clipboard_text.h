#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/frame_records.h"
#include "processing/text_log.h"

namespace logview {

// "Copy to clipboard": a source line, the long column-title line and one
// text-log line per frame, CR LF ended, so that the text can be pasted
// into a text log, a send list or opened in the log view.
std::string ClipboardText(const std::vector<CapturedFrame>& frames, const std::vector<FrameTimeRecord>& times,
                          const processing::TextLogContext& context, bool staticView, std::uint8_t controllerType);

}  // namespace logview
