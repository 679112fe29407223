// Texts of the records between the frames of a log: bit-rate details and
// settings, statistics, pauses and board information.

#include "processing/text_format.h"
#include "processing/bitrate_table.h"
#include "processing/interface_texts.h"
#include "processing/text_log.h"
#include "tag_line.h"
#include "text_time.h"

namespace processing {

namespace {

// Listen-only flag of a bit-rate word; it can accompany each of the forms told apart below.
constexpr std::uint32_t kListen = 0x40000000;

// Names the form of a bit-rate word. The test order matters: the top bit wins over the numeric
// bit, and only a word with neither is compared with the CAN FD marker or taken as a table index.
std::string detailsWordText(std::uint32_t word)
{
    std::string text;
    if (word & 0x80000000)
        text = formatText("BTR[%04X hex]", word & 0x0FFFFFFF);
    else if (word & 0x20000000)
        text = formatText("Bitrate-NUM[%.1f]", (word & 0xFFFFFF) / 1000.0);
    else if ((word & 0x0FFFFFFF) == 0xFFFFFD)
        text = "CAN FD";
    else
        text = formatText("Table-Index[%d]", static_cast<int>(word & 0xFFFF));
    if (word & kListen)
        text += ",LISTEN";
    return text;
}

// "%-30s\t%10u\t%10u\r\n" and its relatives.
void appendPair(std::string& out, const char* tag, const char* format, double a, double b)
{
    // The same format serves both values, so it must hold exactly one conversion for a double.
    out += formatText("%-30s\t", tag) + formatText(format, a) + "\t" + formatText(format, b) + "\r\n";
}
void appendCounts(std::string& out, const char* tag, std::uint32_t a, std::uint32_t b)
{
    out += formatText("%-30s\t%10u\t%10u\r\n", tag, a, b);
}
void appendCount(std::string& out, const char* tag, std::uint32_t a)
{
    out += formatText("%-30s\t%10u\r\n", tag, a);
}

}  // namespace

// Picks the text by the bit-rate word. The whole-word markers come first, then CAN FD, LIN and
// finally classic CAN, so a CAN FD word is shown as such even in LIN mode.
std::string FormatBitrateDetailsText(const BitrateDetails& d, bool linMode)
{
    const std::uint32_t word = d.baud;
    // This word and the next also satisfy the AUTO test below, so they must be compared before it.
    if (word == 0x7FFFFFFF)
        return "N/A";
    if (word == 0xFFFFFFFF)
        return "unchanged";
    // The mask ignores the lowest bit, so low 24 bits of 0xFFFFFE and 0xFFFFFF both count as AUTO.
    if ((word & 0xFFFFFE) == 0xFFFFFE)
        return std::string("AUTO") + ((word & kListen) ? ",LISTEN" : "");
    const std::string wordText = detailsWordText(word);
    // Rates are stored in bit/s and shown in kbit/s, first the nominal phase, then the data phase.
    // The first TSEG number is one less than the stored count: 16 and 4 print as TSEG[15/4].
    if ((word & 0x0FFFFFFF) == 0xFFFFFD)
        return formatText("%.2f-%.2f kbit/s %s,TSEG[%d/%d],SJW[%d],DTSEG[%d/%d],DSJW[%d] FLAGS[%X hex]",
                          d.rate / 1000.0, d.rate_d / 1000.0, wordText.c_str(), d.tq_pre_sp - 1, d.tq_post_sp, d.sjw,
                          d.tq_pre_sp_d - 1, d.tq_post_sp_d, d.sjw_d, d.flags);
    if (linMode) {
        // Without the numeric flag the word is the nominal rate in bit/s. The deviation is a
        // percentage of it: 19230 measured against 19200 gives 0.2. A nominal rate of zero skips
        // the division.
        const std::uint32_t numeric = word & ~0x20000000u;
        const double deviation = numeric ? (d.rate - static_cast<double>(numeric)) * 100.0 / numeric : 0.0;
        return formatText("%.0f bit/s +%.1f%% Bitrate-NUM[%d]", static_cast<double>(d.rate), deviation,
                          static_cast<int>(numeric));
    }
    // The error is stored in hundredths of a percent, so 16 prints as 0.16%.
    return formatText("%.2f kbit/s+%.2f%% %s,TSEG[%d/%d],SJW[%d],FLAGS[%X hex]", d.rate / 1000.0, d.error / 100.0,
                      wordText.c_str(), d.tq_pre_sp - 1, d.tq_post_sp, d.sjw, d.flags);
}

// Always writes the line; a nonzero valid field means there are no details and leaves its value
// empty.
void FormatBitrateDetailsLine(std::string& out, const BitrateDetails& details, bool linMode)
{
    appendTagLine(out, "[C6] Bitrate details:", details.valid == 0 ? FormatBitrateDetailsText(details, linMode) : "");
}

// Takes the base text from FormatBitrateSelect and appends the retransmission choices. The flag
// and the two option bits are independent, so options of 3 add both " -DAR-ARB" and " -DAR-TXE".
void FormatBitrateSettingsText(std::string& out, const LogBitrateSettingsRecord& record)
{
    BitrateEntry entry;
    entry.setting = record.selection;
    entry.controllerClock = record.controllerClock;
    std::string text = FormatBitrateSelect(entry);
    if (record.selection.flags & VYLAN_BITRATE_FLAG_NO_RETRANSMISSION)
        text += " +DAR";
    if (record.retransmissionOptions & 0x1)
        text += " -DAR-ARB";
    if (record.retransmissionOptions & 0x2)
        text += " -DAR-TXE";
    appendTagLine(out, "[C7] Bitrate settings:", text);
    // WriteLogTextHeader passes a record without a name, so this line comes only from callers that
    // fill it in.
    if (!record.configName.empty())
        appendTagLine(out, "[C8] Bitrate conf name:", record.configName);
}

// Only the lowest bit decides; the others are ignored.
void FormatPauseText(std::string& out, const LogPauseRecord& record)
{
    appendTagLine(out, "[F9] State:", (record.paused & 1) ? "Pausing" : "Resuming");
}

void FormatBoardInfoText(std::string& out, const LogBoardInfoRecord& record, std::size_t recordSize)
{
    // A record of this size or less gives no text at all, not even the closing rule.
    if (recordSize <= 533)
        return;
    const LogBoardInfoFields f = decodeLogBoardInfoFields(record.information);
    appendTagLine(out, "[SF] Board info(2):",
                  formatText("%s\t%s\tnets(%u,%u)\thnd(%u)", f.description.c_str(), f.variant.c_str(), f.netCount,
                             f.firstNetOffset, f.openHandles));
    appendTagLine(out, "[SG] Driver build:", f.driverBuild);
    appendTagLine(out, "[SH] Library build:", f.libraryBuild);
    out += kRuleLine;
}

// Writes the snapshot as tagged lines with tab-separated columns, current rates before totals.
// Most lines are unconditional; begin time, FD and delay compensation lines depend on the values.
void FormatStatisticsText(std::string& out, const LogStatisticsRecord& record, const TimeDisplaySettings& settings)
{
    const StatisticsSnapshot& s = record.snapshot;
    std::tm begin{};
    // A begin time of zero means unknown, and the line is then left out, as it is when the
    // conversion fails.
    if (s.beginTime != 0 && BrokenDownTime(s.beginTime, settings, begin)) {
        char text[64];
        const std::size_t n = std::strftime(text, sizeof text, "%H:%M:%S\t         %d.%m.%Y", &begin);
        out += formatText("%-30s\t  ", "[B0] Stats begin:") + std::string(text, n) + "\r\n";
    }
    out += formatText("%-30s\t  ", "[B1] Stats timestamp:") + FormatStatsTime(record.stamp, "\t ", settings) + "\r\n";
    appendPair(out, "[B2] Stats busload/max. %:", "%10.2f", s.busLoad, s.peakBusLoad);
    const double rawSum = s.dataBytesPerSecond[0] + s.dataBytesPerSecond[1];
    // The sum is in bytes per second, and the factor 0.008 turns bytes into kbit. Two decimals are
    // used only between 0.01 and 1.5 kbit/s: 100 and 25 bytes/s print as 0.80 and 0.20, larger
    // rates as whole numbers.
    appendPair(out, "[BL] Stats data kbit/sec:", rawSum > 1.25 && rawSum < 187.5 ? "%10.2f" : "%10.0f",
               s.dataBytesPerSecond[0] * 0.008, s.dataBytesPerSecond[1] * 0.008);
    out += formatText("%-30s\t%10.0f\r\n", "[B3] Stats frm/sec:", s.framesPerSecond);
    out += formatText("%-30s\t%10llu\r\n", "[B4] Stats frames:", static_cast<unsigned long long>(s.totalFrames));
    appendCount(out, "[B5] Stats error frames:", s.errorFrames);
    const auto& k =
        s.framesPerSecondByKind;  // rx std, tx std, rx std rtr, tx std rtr, rx ext, tx ext, rx ext rtr, tx ext rtr
    appendPair(out, "[B6] Stats std frm/sec Rx,Tx:", "%10.0f", k[0], k[1]);
    // The indexes jump because the array keeps data and remote frames of one id length together,
    // while the text lists both data lines first.
    appendPair(out, "[B7] Stats ext frm/sec Rx,Tx:", "%10.0f", k[4], k[5]);
    appendPair(out, "[B8] Stats std rtr/sec Rx,Tx:", "%10.0f", k[2], k[3]);
    appendPair(out, "[B9] Stats ext rtr/sec Rx,Tx:", "%10.0f", k[6], k[7]);
    // Logs without FD traffic keep the shorter list; the FD totals below follow the same rule.
    if (s.fdFramesPerSecond[0] != 0 || s.fdFramesPerSecond[1] != 0)
        appendPair(out, "[BM] Stats FD frm/sec Rx,Tx:", "%10.0f", s.fdFramesPerSecond[0], s.fdFramesPerSecond[1]);
    appendCounts(out, "[BA] Stats std Rx,Tx:", s.rxStdData, s.txStdData);
    appendCounts(out, "[BB] Stats ext Rx,Tx:", s.rxExtData, s.txExtData);
    appendCounts(out, "[BC] Stats std rtr Rx,Tx:", s.rxStdRtr, s.txStdRtr);
    appendCounts(out, "[BD] Stats ext rtr Rx,Tx:", s.rxExtRtr, s.txExtRtr);
    if (s.rxFdFrames != 0 || s.txFdFrames != 0)
        appendCounts(out, "[BN] Stats FD Rx,Tx:", s.rxFdFrames, s.txFdFrames);
    appendCounts(out, "[BE] Stats bytes Rx,Tx:", s.rxDataBytes, s.txDataBytes);
    out += formatText("%-30s\t%10llu\r\n", "[BF] Stats bits:", static_cast<unsigned long long>(s.bitCount));
    appendCount(out, "[BL] Stats aborted frames:", s.abortedFrames);
    appendCount(out, "[BG] Stats fifo overruns:", s.fifoOverruns);
    appendCount(out, "[BH] Stats controller overruns:", s.controllerOverruns);
    const std::uint32_t tdc = s.transceiverDelayCompensation;
    // The word packs three values: bits 0-7, bits 16-23 and the top two bits. 0x80100008 prints 8,
    // 16, 2 and the raw word. The top two bits alone don't bring up the line.
    if ((tdc & 0xFF) || (tdc & 0xFF0000))
        out += formatText("%-30s\t%10u\t%10u\t%10u\t[%08X]\r\n", "[BO] Stats tdc:", tdc & 0xFF, (tdc >> 16) & 0xFF,
                          tdc >> 30, tdc);
    appendCounts(out, "[BI] Stats error count Rx,Tx:", s.rxErrorCounter, s.txErrorCounter);
    out += formatText("%-30s\t%10s\r\n", "[BJ] Stats controller:", BusStateName(s.controllerStatus).c_str());
}

}  // namespace processing
