/*
 * Fills the list cells and tool tips of one captured frame from the DBC database and the CANopen
 * decoder. GetDisplay clears the shared static buffers, writes the CANopen columns, then looks up
 * the message and goes on to sender, signal count and signal pairs. It decodes signals only if
 * pairs or tool tips need them. The host receives pointers into the state, so the next call
 * overwrites what they show.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dbc_entry_points.h"
#include "plugin_decoders/canopen_decoder.h"
#include "plugin_decoders/cell_writer.h"
#include "plugin_state.h"

namespace plugins::dbc {

namespace {

// The key drops the event bit but keeps bit 29, which tells 29-bit identifiers from 11-bit ones in
// the lookup.
constexpr std::uint32_t kIdEvent = 0x40000000;
constexpr std::uint32_t kIdKey = 0x3FFFFFFF;
constexpr std::size_t kMaxRule = 50;

// A negative index stands for a column that is not there, so callers need not check it themselves.
void setCell(PluginState& s, int index, std::string_view text)
{
    if (index >= 0)
        CellWriter(s.cells[index], kCellText).text(text);
}

bool isRemote(const CapturedFrame& frame)
{
    return (frame.len & 0x10) && !(frame.len & 0x80);
}

// The signals the eight pairs show.
struct PairSelection {
    // Holds positions within the group, which are also the positions in the decoded array. The add
    // method does not check for room, so its callers stop at kSignalPairs.
    std::size_t signal[kSignalPairs] = {};
    std::size_t count = 0;

    void add(std::size_t i) { signal[count++] = i; }
};

// All signals in order when they fit, else the ones longer than 6 bits first.
PairSelection pairSelection(const GroupInfo& group, std::size_t count)
{
    PairSelection pairs;
    if (count <= kSignalPairs) {
        for (std::size_t i = 0; i < count; ++i)
            pairs.add(i);
        return pairs;
    }
    // With eight pairs and ten signals of 1, 8, 16, 1, 8, 12, 1, 8, 1 and 16 bits, the first loop
    // takes 1, 2, 4, 5, 7 and 9 and the second adds 0 and 3. Signals 6 and 8 get no pair.
    for (std::size_t i = 0; i < count && pairs.count < kSignalPairs; ++i)
        if (group.signals[i].signal->length > 6)
            pairs.add(i);
    for (std::size_t i = 0; i < count && pairs.count < kSignalPairs; ++i)
        if (group.signals[i].signal->length <= 6)
            pairs.add(i);
    return pairs;
}

// The count column's tool tip: the message, a rule, one line per signal.
std::vector<std::string> toolTipLines(const MessageInfo& message, const GroupInfo& group, std::size_t count)
{
    PluginState& s = State();
    std::vector<std::string> lines;
    std::string title = message.displayName;
    if (message.message->comment && *message.message->comment)
        title += std::string("(") + message.message->name + ")";
    lines.push_back(title);
    // A longest name of 10 gives 24 dashes; a display name of 30 characters raises that to 30, and
    // one of 60 is held at 50.
    std::size_t rule = group.longestName + 14;
    rule = std::min(std::max(rule, message.displayName.size()), kMaxRule);
    lines.emplace_back(rule, '-');
    char line[kCellText + 64];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, " %-*s : %s ", int(group.longestName), s.decoded[i].info->signal->name,
                      s.valueTexts[i]);
        lines.emplace_back(line);
    }
    return lines;
}

// The target must hold kToolTipText characters; a longer text is cut to fit.
void joinInto(const std::vector<std::string>& lines, char* out)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\n" : "") + lines[i];
    std::snprintf(out, kToolTipText, "%s", text.c_str());
}

}  // namespace

// Returns 0 when there is nothing to show: a refused request, an event, or neither decoder active.
// Otherwise it returns 1, even if the message is unknown and most cells stay empty. Cells and tool
// tips are requested by separate flags and may come in the same call.
uint32_t GetDisplay(CPluginContext* context, uint32_t* count, PluginColumnValue** values)
{
    // Has to come before any access to the state, which the background conversion must not touch.
    if (context->size < sizeof(CPluginContext) || context->contextValue == LUMORA_CONTEXT_INDEX_BACKGROUND_CONVERSION)
        return 0;
    PluginState& s = State();
    const DbcPluginSettings& settings = CurrentDbcPluginSettings();
    const bool loaded = DbcOn();
    *count = std::uint32_t(s.displayCount + (loaded ? 2 : 0));
    *values = s.values.data();
    const bool tip = context->flags & LUMORA_CONTEXT_TOOL_TIP;
    const bool display = context->flags & LUMORA_CONTEXT_CELLS;
    // The buffers outlive the call, so without this clearing a frame that fills fewer columns
    // would show texts of the previous one.
    if (tip)
        for (PluginColumnValue& value : s.values)
            value.toolTip = "";
    if (display)
        for (char* cell : s.cells)
            cell[0] = 0;
    const auto& frame = *static_cast<const CapturedFrame*>(context->frame);
    if (frame.id & kIdEvent)
        return 0;
    if (CanopenOn() && s.canopenFirst >= 0) {
        // A call for tool tips alone fills the cells as well, because the CANopen tool tips point
        // to the cell texts.
        if (display || (tip && settings.canopenTips)) {
            const int c = s.canopenFirst;
            CanopenColumnTexts(frame, s.cells[c], s.cells[c + 1], s.cells[c + 2], s.cells[c + 3], s.cells[c + 4],
                               s.cells[c + 5]);
        }
        if (tip && settings.canopenTips)
            for (int i = 0; i < kCanopenColumns; ++i)
                s.values[static_cast<std::size_t>(s.canopenFirst) + std::size_t(i)].toolTip =
                    s.cells[s.canopenFirst + i];
    } else if (!loaded) {
        return 0;
    }
    if (!loaded)
        return 1;

    const std::uint32_t key = frame.id & kIdKey;
    const MessageInfo* message = s.database.Decodable(key);
    if (!message) {
        if (display) {
            // Count and message stay as emptied above.
            setCell(s, s.senderColumn, s.database.IsUnsupported(key) ? "<DBC unsupp.>" : " ");
        }
        return 1;
    }
    if (display) {
        setCell(s, s.messageColumn, message->displayName);
        setCell(s, s.senderColumn, message->senderText.empty() ? std::string_view(" ") : message->senderText);
    }
    // A remote frame carries no data, so there are no signals to count or decode.
    if (settings.columns <= 0 || isRemote(frame))
        return 1;
    const GroupInfo* group = PreparedDatabase::SelectGroup(*message, frame);
    // No group fits when the frame matches none of the message's groups; this counts as zero
    // signals, not as a failure.
    std::size_t signals = group ? group->signals.size() : 0;
    if (display) {
        if (s.countColumn >= 0) {
            CellWriter count(s.cells[s.countColumn], kCellText);
            // In the send list the cell names the message too, as in "EngineStatus: 4".
            if (context->flags & LUMORA_CONTEXT_SEND_LIST) {
                count.text(message->displayName).text(": ");
                if (signals)
                    count.decimal(int(signals));
                else
                    count.text("none");
            } else if (signals) {
                count.decimal(int(signals), 8);
            } else {
                // Padded to eight characters, matching the 8 passed with the number above.
                count.text("    none");
            }
        }
        if (settings.columns == 1)
            return 1;
    }
    // Limited only after the count cell is written, so that cell shows the full number even if
    // fewer signals are decoded.
    signals = std::min(signals, kMaxDecodedSignals);
    if (signals == 0) {
        if (tip && settings.tips > 0 && s.countColumn >= 0) {
            // Without signals the tool tip is just the message name.
            std::snprintf(s.countTip, kToolTipText, "%s", message->displayName.c_str());
            s.values[std::size_t(s.countColumn)].toolTip = s.countTip;
        }
        return 1;
    }
    const bool tips = tip && settings.tips > 0 && s.countColumn >= 0;
    const bool pairCells = display && settings.columns == 2 && s.pairFirst >= 0;
    if (!tips && !pairCells)
        return 1;
    // The group cannot be null here, since a missing one gave zero signals and returned above.
    PreparedDatabase::Decode(*message, *group, frame, s.decoded);
    const PairSelection pairs = pairSelection(*group, signals);
    if (pairCells) {
        // Only the values the pairs show are formatted for the cells.
        for (std::size_t p = 0; p < pairs.count; ++p) {
            const DecodedSignal& decoded = s.decoded[pairs.signal[p]];
            // Pair p takes two neighbouring columns: pair 3 has its name at pairFirst + 6 and its
            // value at pairFirst + 7.
            setCell(s, s.pairFirst + int(2 * p), decoded.info->name);
            FormatValueText(decoded, s.cells[s.pairFirst + int(2 * p + 1)], kCellText);
        }
    }
    if (tips) {
        // The tool tip lists all decoded signals, not just those in pairs, so every value text
        // must be ready before the lines are built.
        for (std::size_t i = 0; i < signals; ++i)
            FormatValueText(s.decoded[i], s.valueTexts[i], kCellText);
        std::vector<std::string> lines = toolTipLines(*message, *group, signals);
        joinInto(lines, s.countTip);
        s.values[std::size_t(s.countColumn)].toolTip = s.countTip;
        if (settings.tips == 2 && settings.columns == 2 && s.pairFirst >= 0) {
            for (std::size_t p = 0; p < pairs.count; ++p) {
                // Each pair marks a fresh copy, so the mark of the previous pair does not carry
                // over.
                std::vector<std::string> marked = lines;
                std::string& line = marked[2 + pairs.signal[p]];
                line.front() = '*';
                line.back() = '*';
                joinInto(marked, s.pairTips[p]);
                // The name and value cells of a pair share one text.
                s.values[static_cast<std::size_t>(s.pairFirst) + 2 * p].toolTip = s.pairTips[p];
                s.values[static_cast<std::size_t>(s.pairFirst) + 2 * p + 1].toolTip = s.pairTips[p];
            }
        }
    }
    return 1;
}

}  // namespace plugins::dbc
