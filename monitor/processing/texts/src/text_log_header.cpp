// The text of a log header record.
#include <algorithm>
#include <cstring>

#include "processing/text_format.h"
#include "processing/id_description_map.h"
#include "processing/interface_texts.h"
#include "processing/little_endian.h"
#include "processing/plugin_binding.h"
#include "processing/text_log.h"
#include "tag_line.h"

namespace processing {

namespace {

using namespace log_header;

// Kinds without a case of their own get the frames title. FormatReplayHeaderText searches the
// finished text for this same string, so the title must go into the header unchanged.
const char* titleOf(std::uint8_t fileKind)
{
    switch (fileKind) {
    case kLogFileKindLog:
        return "[--] Lumora Logfile Header";
    case kLogFileKindStatistics:
        return "[--] Lumora Save Statistics Header";
    case kLogFileKindStaticView:
        return "[--] Lumora Save Frames Header -static-";
    default:
        return "[--] Lumora Save Frames Header";
    }
}

void appendTitleAndFile(std::string& out, const LogFileHeader& h, const std::string& sourcePath,
                        const TextLogContext& context)
{
    out += kRuleLine;
    out += titleOf(h.fileKind);
    out += h.appendMode ? " (appended)\r\n" : " (created)\r\n";
    out += kRuleLine;
    appendTagLine(out, "[F1] Source:", sourcePath);
    appendTagLine(out, "[F2] Split file series:", h.fileName);
    // A serial of -1 stands for no number.
    appendTagLine(out, "[F3] File serial number:", h.serial == -1 ? std::string("n/a") : formatText("%d", h.serial));
    // The Id-Description and plugin lines appear only when the context carries the object, so the
    // number of header lines varies.
    if (context.idMap)
        appendTagLine(out, "[F4] Id-Description file:", context.idMap->GetFileName());
    if (const ConversionPlugin* plugin = context.plugin)
        appendTagLine(out, "[F9] plugin:",
                      plugin->name + "; Version: " + plugin->version + "; publisher: " + plugin->publisher +
                          "; library: " + plugin->libraryFile);
    appendTagLine(out, "[F5] Header type:", formatText("%d", static_cast<int>(h.headerType)));
    appendTagLine(out, "[F6] Header length:", formatText("%d", static_cast<int>(h.recordLength)));
    const auto& t = h.localTime;  // sec, min, hour, mday, mon, year
    // The fields count as in struct tm, months from 0 and years from 1900: day 5, month 0, year
    // 124 gives 05.01.2024.
    appendTagLine(out, "[F7] File date:", formatText("%02d.%02d.%04d", t[3], t[4] + 1, t[5] + 1900));
    appendTagLine(out, "[F8] File time:", formatText("%02d:%02d:%02d", t[2], t[1], t[0]));
}

void appendSystem(std::string& out, const LogFileHeader& h)
{
    const CAN_IF_STATUS& s = h.interfaceStatus;
    // The interface block can be shorter than its full layout. The size checks here, in
    // appendInterface and in WriteLogTextHeader decide which of its later fields are used.
    const bool fullBlock = h.interfaceBlockSize >= 29;
    appendTagLine(out, "[S1] Hardware:", formatText("%04X", s.hardware));
    appendTagLine(out, "[S2] Driver:", formatText("%04X", s.driver));
    std::string firmware = formatText("%04hX", s.firmware);
    // With a second version the two are joined by a comma, as in "0102,0103".
    if (fullBlock && h.secondFirmwareVersion != 0)
        firmware += formatText(",%04hX", h.secondFirmwareVersion);
    appendTagLine(out, "[S3] Firmware:", firmware);
    appendTagLine(out, "[S5] dll:", formatText("%04X", s.dll));
    // strnlen stops at 13 characters, so a board id that fills its field without a terminating
    // zero is still read within bounds.
    appendTagLine(out, "[S6] Board:", std::string(s.boardid, strnlen(s.boardid, 13)));
    // Only the low 16 bits are shown, though in eight digits: 0x00120003 prints as 00000003.
    appendTagLine(out, "[S7] status:", formatText("%08X", s.boardstatus & 0xFFFF));
    appendTagLine(out, "[S8] OS:", FormatOsVersion(h.osVersion));
    const std::string version =
        formatText("%d.%02d", static_cast<int>(h.programMajor), static_cast<int>(h.programMinor));
    // A long header carries the name of the writing program and gets a line for it; otherwise the
    // version stands under the fixed product tag.
    if (h.recordType == kLogRecordLongHeader) {
        appendTagLine(out, "[SE] Application:", h.programName);
        appendTagLine(out, "[S9] App version:", version);
    } else {
        appendTagLine(out, "[S9] Lumora:", version);
    }
}

void appendInterface(std::string& out, const LogFileHeader& h, const TextLogContext& context)
{
    const std::uint32_t block = h.interfaceBlockSize;
    // The extended word replaces the basic one only when the block is long enough to hold it.
    const std::uint32_t features = block >= 29 ? h.extendedFeatures : h.interfaceStatus.features;
    appendTagLine(out, "[SA] Features:",
                  formatText("%08X", features) + FormatFeatureFlags(features, true, true, context.linMode));
    // This tests the basic feature word, not the one chosen above, since blocks of 12 to 28 bytes
    // have no extended word.
    if (block >= 12 && (h.interfaceStatus.features & 0x20)) {
        const std::uint64_t f = h.timestampFrequency;
        std::string text;
        // Zero and all ones are markers rather than frequencies and must be caught before the
        // division. A real value of 10000000 gives "resolution 10.000 MHz <> 100.000 nsec (OK)";
        // below 1 MHz the verdict changes.
        if (f == 0)
            text = "(not available)";
        else if (f == ~std::uint64_t{0})
            text = "(deselected by user)";
        else
            text = formatText("resolution %.3lf MHz <> %.3lf nsec (%s)", f / 1e6, 1e9 / static_cast<double>(f),
                              f >= 1000000 ? "OK" : "bad!");
        appendTagLine(out, "[SB] HW Time stamps:", text);
    }
    if (block < 22)
        return;
    // 255 marks an unknown controller, for which the line is left out.
    if (h.controllerType != 255) {
        std::string text = ControllerTypeName(h.controllerType);
        if (h.controllerClock != 0)
            text += formatText(",%.1f MHz", h.controllerClock / 1e6);
        // The transceiver is shown when its feature bit is set or its type is not zero, so type 0
        // can appear too, but not in LIN mode.
        if (block >= 29 && ((h.extendedFeatures & 0x8000) || h.transceiverType != 0) && !context.linMode)
            text += formatText(" (Transceiver %d)", h.transceiverType);
        appendTagLine(out, "[SC] Controller:", text);
    }
    // The top two groups of four bits become letters counted from A and the low 24 bits a decimal
    // number: 0x12000045 prints as BC000069.
    if (h.boardSerial != 0)
        appendTagLine(out, "[SD] Board serial:",
                      formatText("%c%c%06ld", 'A' + static_cast<int>(h.boardSerial >> 28),
                                 'A' + static_cast<int>((h.boardSerial >> 24) & 0xF),
                                 static_cast<long>(h.boardSerial & 0xFFFFFF)));
}

// Collapses the 2048 bits of the map into runs of neighbouring ids, one line for each run. Bits
// 256 to 511 give "0256-0511 ($100-$1FF)".
void appendIdAreas(std::string& out, const std::array<std::uint8_t, 256>& map)
{
    bool any = false;
    for (unsigned id = 0; id < 2048; ++id) {
        if (!idMapBit(map, id))
            continue;
        unsigned last = id;
        while (last + 1 < 2048 && idMapBit(map, last + 1))
            ++last;
        appendTagLine(out, "[C4] Id-Area:", formatText("%04d-%04d ($%03X-$%03X)", id, last, id, last));
        any = true;
        // Continues behind the run just written, so that no id is reported twice.
        id = last;
    }
    // An empty map still yields one line with an empty value.
    if (!any)
        appendTagLine(out, "[C4] Id-Area:", "");
}

void appendNet(std::string& out, const LogFileHeader& h, bool singleError)
{
    appendTagLine(out, "[C1] Net number:", h.netNumber < 0 ? std::string() : formatText("%d", h.netNumber));
    const std::uint32_t word = h.bitrateWord;
    // Both excluded words also have the listen bit set, but they stand for "unchanged" and "N/A"
    // in FormatBitrateDetailsText, so they must not read as listen mode.
    const bool listen = word != 0xFFFFFFFF && word != 0x7FFFFFFF && (word & 0x40000000);
    appendTagLine(out, "[C2] Bitrate:", h.bitrateText + (listen ? " - LISTEN" : "") + formatText("\t[%08X]", word));
    if (h.recordType == kLogRecordLongHeader && !h.bitrateConfigName.empty())
        appendTagLine(out, "[C8] Bitrate conf name:", h.bitrateConfigName);
    appendTagLine(out, "[C3] 29-bit-Ids:", h.ext29Enabled ? "1 - enabled" : "0 - disabled");
    if (singleError)
        appendTagLine(out, "[C5] Single Error Diag:", "1 - enabled");
    appendTagLine(out, "[T0] Start trigger:", h.startTrigger);
    appendTagLine(out, "[T1] End   trigger:", h.endTrigger);
    appendIdAreas(out, h.idMap);
}

}  // namespace

// Appends the blocks in fixed order: title and file, system, interface, net. The bit-rate details
// and settings follow only for a long header.
void WriteLogTextHeader(std::string& out, const LogFileHeader& h, const std::string& sourcePath,
                        const TextLogContext& context)
{
    appendTitleAndFile(out, h, sourcePath, context);
    appendSystem(out, h);
    appendInterface(out, h, context);
    appendNet(out, h, h.interfaceBlockSize >= 22 && h.singleErrorEnabled);
    if (h.recordType != kLogRecordLongHeader)
        return;
    // Zero means the details are valid. Checking here leaves the line out, whereas
    // FormatBitrateDetailsLine alone would write it with an empty value.
    if (h.bitrateDetails.valid == 0)
        FormatBitrateDetailsLine(out, h.bitrateDetails, context.linMode);
    if (h.bitrateSelection.mode != 0) {
        // configName is not filled in, because appendNet has already written the [C8] line for a
        // long header.
        LogBitrateSettingsRecord settings;
        settings.selection = h.bitrateSelection;
        settings.retransmissionOptions = h.retransmissionOptions;
        settings.controllerClock = h.controllerClock;
        FormatBitrateSettingsText(out, settings);
    }
}

// Decodes a raw header and renders it through WriteLogTextHeader with a default context. Input it
// can't use yields a short message in place of the header text, not an exception.
std::string FormatReplayHeaderText(const std::uint8_t* bytes, std::size_t size, const std::string& sourcePath)
{
    if (!bytes || size < 6)
        return "unsupported header type";
    const std::uint16_t type = le::getU16(bytes);
    if (type != kLogRecordHeader && type != kLogRecordLongHeader)
        return "unsupported header type";
    // The length stored in the record is capped by the bytes at hand.
    const std::size_t length = std::min<std::size_t>(le::getU32(bytes + kLength), size);
    if (length < kLogShortHeaderSize)
        return "unsupported header length";
    LogFileHeader header = decodeLogFileHeader(bytes, length > 2092 ? kLogHeaderSize : kLogShortHeaderSize);
    // The length decides the type, not the type field: a long header cut to 2092 bytes or less is
    // rendered as a short one, without the long-only lines.
    header.recordType = length > 2092 ? kLogRecordLongHeader : kLogRecordHeader;
    std::string text;
    WriteLogTextHeader(text, header, sourcePath, TextLogContext{});
    const std::string title = titleOf(header.fileKind);
    // The mark goes right behind the title, giving "Header (Rewynd) (created)". The search
    // succeeds because the same fileKind produced the title in the text.
    text.insert(text.find(title) + title.size(), " (Rewynd)");
    std::string lines;
    // Turns the CR LF line ends into plain LF.
    for (char c : text)
        if (c != '\r')
            lines += c;
    return lines;
}

// Uses the tags of the log header, but writes the single-error line in both states, while
// appendNet writes it only when enabled.
void FormatIdFilterText(std::string& out, const LogIdFilterRecord& record)
{
    appendTagLine(out, "[C3] 29-bit-Ids:", record.ext29Enabled ? "1 - enabled" : "0 - disabled");
    appendTagLine(out, "[C5] Single Error Diag:", record.singleErrorEnabled ? "1 - enabled" : "0 - disabled");
    appendIdAreas(out, record.idMap);
}

}  // namespace processing
