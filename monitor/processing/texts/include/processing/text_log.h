#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/frame_records.h"
#include "lumora/plugin_api.h"
#include "processing/log_reader.h"
#include "processing/log_records.h"

// The tagged text log: header lines ("[F1] Source:", "[C2] Bitrate:" ...),
// record lines, two column-title lines and one tab-separated line per
// frame, each ending in CR LF. The plotter and the replay tool read these
// files, so every tag, column and format here is fixed.
namespace processing {

class CIdDescriptionMap;
class TextOut;
struct ConversionPlugin;

// How absolute times are shown: local time, or UTC plus an offset; with or
// without the date.
struct TimeDisplaySettings {
    bool showDate = false;
    bool localTime = true;
    std::int32_t offsetSeconds = 0;  // with localTime off
    bool operator==(const TimeDisplaySettings&) const = default;
};

// The process-wide time display, taken over from the advanced settings.
void ApplyTimeDisplaySettings(const TimeDisplaySettings& settings);
TimeDisplaySettings CurrentTimeDisplaySettings();

// "2024-05-01  12:00:00.123.456" style; "??:??:??.???" for an unknown time (seconds 0).
std::string FormatAbsTime(const FrameTimeRecord& time, const TimeDisplaySettings& settings);
// The time of day and the milliseconds as two tab-ended columns. An unknown
// time keeps both columns ("??:??:??\t???\t") so that later columns stay in place.
std::string FormatAbsTimeColumns(const FrameTimeRecord& time, const TimeDisplaySettings& settings);
// "%H:%M:%S.mmm[.uuu]" + separator + "%d.%m.%Y"; "??:??:??.???" when unknown.
std::string FormatStatsTime(const LogTimeStamp& stamp, const char* separator, const TimeDisplaySettings& settings);

// "-c8", "-c16BE", "-c16LE", "-c32BE", "-c32LE", "-c64BE", "-c64LE" for 0..6, else "".
const char* CounterModeName(int mode);
inline constexpr int kCounterModeCount = 7;

// A line "[SC] Controller:<TAB>name..." gives the controller type named in it.
bool ParseControllerTypeLine(std::string_view line, std::uint8_t* controllerType);

// The header's operating-system record as text, cut to bufferSize - 1 characters.
std::string FormatOsVersion(const LogOsVersion& version, std::size_t bufferSize = 300);

// What the texts of one conversion depend on.
struct TextLogContext {
    const CIdDescriptionMap* idMap = nullptr;
    const ConversionPlugin* plugin = nullptr;
    TimeDisplaySettings time;
    bool linMode = false;
    bool statistics = true;  // write the lines of statistics records
};

// The text of one header record (type 1 or, for 2093 bytes, 1000).
void WriteLogTextHeader(std::string& out, const LogFileHeader& header, const std::string& sourcePath,
                        const TextLogContext& context);

// The replay tool's form of the header text, made from the raw header
// record (size bytes): the title marked " (Rewynd)", lines ending in LF;
// "unsupported header type" or "unsupported header length" instead for a
// record it cannot show.
std::string FormatReplayHeaderText(const std::uint8_t* header, std::size_t size, const std::string& sourcePath);

// Texts of the other records, each as the conversion writes it when met.
void FormatIdFilterText(std::string& out, const LogIdFilterRecord& record);
std::string FormatBitrateDetailsText(const BitrateDetails& details, bool linMode);
void FormatBitrateDetailsLine(std::string& out, const BitrateDetails& details, bool linMode);
void FormatStatisticsText(std::string& out, const LogStatisticsRecord& record, const TimeDisplaySettings& settings);
void FormatPauseText(std::string& out, const LogPauseRecord& record);
void FormatBitrateSettingsText(std::string& out, const LogBitrateSettingsRecord& record);
void FormatBoardInfoText(std::string& out, const LogBoardInfoRecord& record, std::size_t recordSize);

// The column-title lines, with CR LF.
void FormatFrameHeaderLine(std::string& out, const TextLogContext& context);
void FormatFrameShortHeaderLine(std::string& out, const TextLogContext& context);

// Frame lines, without CR LF. The formatter keeps the time text of the
// last second, so one formatter per conversion is much faster than the
// free function.
class FrameLineFormatter {
public:
    explicit FrameLineFormatter(const TextLogContext& context);
    void SetControllerType(std::uint8_t type) { controllerType_ = type; }
    std::uint8_t ControllerType() const { return controllerType_; }
    // values/count: the plug-in's answer of GetDisplay (none without a plug-in).
    void Format(std::string& out, const FrameTimeRecord& time, const CapturedFrame& frame,
                const PluginColumnValue* values = nullptr, std::uint32_t count = 0);

private:
    void appendTime(TextOut& o, const FrameTimeRecord& time);
    void appendDescription(TextOut& o, const CapturedFrame& frame, std::string_view pluginText) const;
    void appendText(TextOut& o, const FrameTimeRecord& time, const CapturedFrame& frame, std::uint32_t shown,
                    std::string_view pluginText) const;

    const TextLogContext& context_;
    std::uint8_t controllerType_ = 255;
    std::int32_t cachedSeconds_ = 0;
    std::string cachedTime_;
};

void FormatFrameLine(std::string& out, const FrameTimeRecord& time, const CapturedFrame& frame,
                     const TextLogContext& context, std::uint8_t controllerType,
                     const PluginColumnValue* values = nullptr, std::uint32_t count = 0);

// The frame of a frame record as the text log shows it: a 72-byte frame and
// its time record whose length is, for classic frames, the one the length
// byte gives.
void FrameOfLogRecord(const LogRecordView& record, CapturedFrame& frame, FrameTimeRecord& time);

}  // namespace processing
