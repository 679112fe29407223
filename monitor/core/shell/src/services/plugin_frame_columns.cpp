/*
 * Lets the active plug-in fill cells of the frame list. Format builds a context from local copies,
 * calls the plug-in and turns the returned array into strings the list owns; the title and
 * alignment methods answer from the plug-in's column descriptions.
 */
#include "plugin_frame_columns.h"

#include "framelist/frame_columns.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::size_t kPluginTextLimit = 1024;
constexpr std::uint8_t kLenFd = 0x80;

std::string boundedText(const char* text)
{
    // A null text becomes an empty one, and strnlen stops at the limit even if the plug-in's text
    // has no terminator.
    return text ? std::string(text, strnlen(text, kPluginTextLimit)) : std::string();
}

}  // namespace

std::uint8_t PluginLenByte(const CapturedFrame& frame, const FrameTimeRecord& time)
{
    const auto len = std::uint8_t(frame.len & (kLenDlcMask | kLenRemote));
    // The FD mark comes from the time record, not from the frame's own len: a length code of 8
    // becomes 0x88 for an FD frame and stays 8 otherwise.
    return (time.flags & kTimeFd) ? std::uint8_t(len | kLenFd) : len;
}

int PluginFrameColumns::DisplayColumnCount() const
{
    return static_cast<int>(plugin_.DisplayColumns().size());
}

std::vector<framelist::PluginCellText> PluginFrameColumns::Format(const FrameTimeRecord& time,
                                                                  const CapturedFrame& frame,
                                                                  const std::uint8_t* privateMemory, bool detail)
{
    std::array<std::uint8_t, plugins::kMaxPrivateMemory> memory{};
    // The size is capped at the local buffer. Without private memory it is 0, so the copy below
    // never reads through the null pointer.
    const std::uint32_t memorySize = privateMemory ? std::min(PrivateMemorySize(), plugins::kMaxPrivateMemory) : 0;
    std::copy_n(privateMemory, memorySize, memory.begin());
    CapturedFrame copy = frame;
    copy.len = PluginLenByte(frame, time);
    copy.attributes = 0;
    FrameTimeRecord timeCopy = time;
    CPluginContext context{};
    context.size = sizeof context;
    context.contextValue = plugin_.ContextValue(LUMORA_CONTEXT_INDEX_RECEIVE);
    context.flags = (detail ? LUMORA_CONTEXT_TOOL_TIP : LUMORA_CONTEXT_CELLS) |
                    (staticView ? LUMORA_CONTEXT_STATIC_VIEW : LUMORA_CONTEXT_SCROLLING_VIEW);
    context.frame = &copy;
    context.timeRecord = &timeCopy;
    context.privateMemory = memorySize ? memory.data() : nullptr;
    context.privateMemorySize = memorySize;
    std::uint32_t count = 0;
    PluginColumnValue* values = nullptr;
    std::vector<framelist::PluginCellText> texts;
    // A result of 0 or a null array means there is nothing to show, and the row gets no plug-in
    // texts.
    if (plugin_.Entries().getDisplay(&context, &count, &values) == 0 || !values)
        return texts;
    // Retitled standard columns take values too: with 3 own columns and 2 retitled ones at most 5
    // values are read, whatever count the plug-in reports.
    const std::size_t limit = plugin_.DisplayColumns().size() + plugin_.RetitledColumnCount();
    count = static_cast<std::uint32_t>(std::min<std::size_t>(count, limit));
    // The list shows an icon only for a number that names one.
    for (std::uint32_t i = 0; i < count && values[i].size == sizeof(PluginColumnValue); ++i)
        texts.push_back({boundedText(detail ? values[i].toolTip : values[i].text), std::max(values[i].icon, 0)});
    return texts;
}

std::string PluginFrameColumns::ColumnTitle(int column) const
{
    const auto& columns = plugin_.DisplayColumns();
    // The negative check comes before the cast, which would turn -1 into a huge index.
    return column >= 0 && static_cast<std::size_t>(column) < columns.size() ? columns[std::size_t(column)].title
                                                                            : std::string();
}

int PluginFrameColumns::ColumnAlignment(int column) const
{
    const auto& columns = plugin_.DisplayColumns();
    if (column < 0 || static_cast<std::size_t>(column) >= columns.size())
        return 0;
    return static_cast<int>(columns[std::size_t(column)].alignment);
}

std::string PluginFrameColumns::StandardColumnTitle(int column) const
{
    // The first retitled column replaces the description title, the second the text title. An
    // empty result means the plug-in gives no title of its own.
    if (plugin_.RetitledColumnCount() == 0)
        return {};
    if (column == framelist::kColumnDescription)
        return plugin_.RetitledColumns()[0].title;
    if (column == framelist::kColumnText)
        return plugin_.RetitledColumns()[1].title;
    return {};
}
