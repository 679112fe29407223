#pragma once

#include <QMenu>

// The signal view's context menu "DetailsListPopup". Actions carry their
// command id as data.
namespace signalview {

namespace popup_commands {
constexpr int kSelectMessageInListAbove = 32919;
constexpr int kRemoveMessageFromView = 32920;
constexpr int kExpandMessage = 32921;
constexpr int kCollapseMessage = 32922;
constexpr int kExpandAll = 32923;
constexpr int kCollapseAll = 32924;
constexpr int kSelectFullMessage = 32925;
constexpr int kCopyFullMessage = 32926;
constexpr int kCopySelectedLines = 32927;
}  // namespace popup_commands

// The two commands on the static view's identifiers and their separator
// appear in the static view only.
void BuildSignalViewPopup(QMenu& menu, bool staticView);

}  // namespace signalview
