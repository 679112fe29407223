/*
 * Builds the messages of the signal view: a hint after Reset, or texts copied from the plug-in's
 * details by Fill. Fill asks for one detail, lets fillMessage copy its strings, and only then asks
 * for the next, so nothing points into a plug-in record afterwards. The overflow line is a mere
 * flag that a full Fill clears, so ShowOverflowLine has to be called after it.
 */
#include "signal_view/signal_view_content.h"

#include <algorithm>

namespace signalview {

namespace {

constexpr std::uint32_t kDetailSize = sizeof(PluginDetailInfo);

}  // namespace

SelectionShown LimitSelection(std::size_t selected)
{
    if (selected > kMaxSelection)
        return {kMaxSelection + 1, true};
    return {selected, false};
}

bool IsValidDetail(std::uint32_t result, const PluginDetailInfo* detail)
{
    return result != 0 && detail && detail->size == kDetailSize && detail->columnCount != 0;
}

void SignalViewContent::Reset(bool staticView)
{
    placeholder_ = true;
    overflow_ = false;
    source_ = kNoSource;
    messages_.assign(1, Message{});
    if (staticView) {
        messages_[0].columns[0] = {kStaticHint};
        messages_[0].columns[1] = {kStaticHintCommand};
    } else {
        messages_[0].columns[0] = {kScrollingHint};
    }
}

std::vector<const char*> SignalViewContent::OwnTexts(int column)
{
    switch (column) {
    case 0:
        return {kScrollingHint, kStaticHint, kNoDetails, kOverflowText};
    case 1:
        return {kStaticHintCommand};
    default:
        return {};
    }
}

void SignalViewContent::fillMessage(Message& message, const PluginDetailInfo* detail, bool full) const
{
    message.columns = {};
    if (!detail) {
        message.columns[0] = {kNoDetails};
        return;
    }
    // A partial fill keeps the line count of the full one, so the item does not change its height.
    if (full && detail->lineCount != 0)
        message.lineCount = std::max(message.lineCount, detail->lineCount);
    const std::uint32_t columns = std::min<std::uint32_t>(detail->columnCount, kColumns);
    for (std::uint32_t column = 0; column < columns; ++column) {
        const PluginDetailColumn* texts = detail->columns[column];
        if (!texts)
            continue;
        const std::uint32_t rows = std::min<std::uint32_t>(texts->rowCount, LUMORA_DETAIL_MAX_ROWS);
        // A null row becomes an empty line and is not skipped, or the later lines would no longer
        // stand beside their partners in the other columns.
        for (std::uint32_t row = 0; row < rows; ++row)
            message.columns[column].emplace_back(texts->rows[row] ? texts->rows[row] : "");
    }
}

void SignalViewContent::Fill(Source source, bool full, std::size_t count,
                             const std::function<const PluginDetailInfo*(std::size_t)>& detailOf,
                             const std::vector<bool>* unchanged)
{
    source_ = source;
    if (full) {
        messages_.clear();
        placeholder_ = false;
        overflow_ = false;
    }
    messages_.resize(std::max(messages_.size(), count));
    for (std::size_t i = 0; i < count; ++i) {
        // A message beyond the end of the flags counts as changed.
        if (!full && unchanged && i < unchanged->size() && (*unchanged)[i])
            continue;
        fillMessage(messages_[i], detailOf(i), full);
    }
    // Drops what is left of a longer list: with five messages before and a count of 3, the last
    // two go.
    messages_.resize(count);
}

void SignalViewContent::ShowOverflowLine()
{
    overflow_ = true;
}

}  // namespace signalview
