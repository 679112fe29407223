#pragma once

#include "lumora/plugin_api.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the signal view shows: one message per frame, each up to four
// columns of text lines as the interpreter plug-in details them, the
// placeholder hint, and the overflow line after too long a selection.
namespace signalview {

inline constexpr std::size_t kMaxSelection = 200;
inline constexpr std::size_t kMaxStaticEntries = 200;
inline constexpr int kColumns = 4;

enum Source : std::int32_t { kNoSource = 0, kScrollingList = 1, kStaticView = 2, kSendList = 16 };

struct Message {
    std::array<std::vector<std::string>, kColumns> columns;
    std::uint32_t lineCount = 0;  // the plug-in's wish, 0 for none
};

// A selection of n frames shows the first n, or the first 201 followed by
// the overflow line when more than 200 are selected.
struct SelectionShown {
    std::size_t frames = 0;
    bool overflow = false;
};
SelectionShown LimitSelection(std::size_t selected);

// A detail is used when the call returned non-zero and the record is there,
// of its size, with at least one column.
bool IsValidDetail(std::uint32_t result, const PluginDetailInfo* detail);

class SignalViewContent {
public:
    SignalViewContent() { Reset(false); }

    // The placeholder hint of the present mode; no source.
    void Reset(bool staticView);
    // One detail per frame (null: "(no details available)"), asked one by
    // one in order and read before the next is asked: a plug-in refills
    // one record per call. A full fill replaces every message; a partial
    // one redraws only the messages whose changed flag is false (all
    // without flags).
    void Fill(Source source, bool full, std::size_t count,
              const std::function<const PluginDetailInfo*(std::size_t)>& detailOf,
              const std::vector<bool>* unchanged = nullptr);
    void ShowOverflowLine();

    bool placeholder() const { return placeholder_; }
    bool overflowShown() const { return overflow_; }
    Source source() const { return source_; }
    const std::vector<Message>& messages() const { return messages_; }
    // Items of the list: the messages, then the overflow line when shown.
    std::size_t itemCount() const { return messages_.size() + (overflow_ ? 1 : 0); }
    bool IsOverflowItem(std::size_t item) const { return overflow_ && item == messages_.size(); }
    // A right click on this item may open the popup.
    bool OffersPopup(std::size_t item) const { return !placeholder_ && item < messages_.size(); }

    static constexpr const char* kNoDetails = "(no details available)";
    static constexpr const char* kOverflowText = "(more than max.=200 selected)";
    static constexpr const char* kScrollingHint = "select from frame list above";
    static constexpr const char* kStaticHint = "right click frame list above:";
    static constexpr const char* kStaticHintCommand = "-> Add to signal view";
    // The texts the view writes itself into a column, not the plug-in.
    static std::vector<const char*> OwnTexts(int column);

private:
    void fillMessage(Message& message, const PluginDetailInfo* detail, bool full) const;

    std::vector<Message> messages_;
    bool placeholder_ = true;
    bool overflow_ = false;
    Source source_ = kNoSource;
};

}  // namespace signalview
