/*
 * Keeps the rows of the page and works out from two indices what may be done: activeIndex_ is the
 * row of the plug-in in use, selectedIndex_ the checked row, and a change is pending while they
 * differ and the page is not locked. Fill sets both from the active plug-in, CheckChanged moves
 * the selected one, and ApplyResult or ReloadFailed adjusts them to the outcome.
 */
#include "dialogs/plugins_page_model.h"

namespace dialogs {

namespace {

bool sameClass(const plugins::CPlugin* a, const plugins::CPlugin* b)
{
    // Two null pointers do not match, so no row counts as active when there is no plug-in.
    return a && b && a->GetClassId() == b->GetClassId();
}

}  // namespace

bool CanConfigure(const plugins::CPlugin* active)
{
    return active && active->IsLoaded() && active->HasSetupDialog() && active->Entries().doSetupDlg;
}

void PluginsPageModel::Fill(const std::vector<std::unique_ptr<plugins::CPlugin>>& available,
                            const plugins::CPlugin* active)
{
    rows_.clear();
    activeIndex_ = selectedIndex_ = -1;
    for (const auto& plugin : available) {
        PluginRow row;
        row.plugin = plugin.get();
        row.name = plugin->Name() + " (" + plugin->Publisher() + ")";
        // Compared by class identifier, as the active plug-in can be a different object from the
        // one in the list.
        const bool isActive = plugin->IsUsable() && active && active->IsLoaded() && sameClass(plugin.get(), active);
        row.active = isActive ? "yes" : plugin->IsUsable() ? "no" : "error";
        row.version = plugin->Version();
        row.description =
            plugin->IsUsable() ? plugin->Description() : "<" + plugin->ErrorText() + "> " + plugin->Description();
        row.file = plugin->IsInternal() ? std::string() : plugin->FileName();
        row.checked = isActive;
        if (isActive)
            activeIndex_ = selectedIndex_ = static_cast<int>(rows_.size());
        rows_.push_back(std::move(row));
    }
}

void PluginsPageModel::CheckChanged(int row, bool checked)
{
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size())
        return;
    if (checked)
        for (PluginRow& other : rows_)
            other.checked = false;
    rows_[std::size_t(row)].checked = checked;
    // Example: with row 3 active, checking row 0 makes 0 differ from 3, a pending change;
    // unchecking it gives -1, a pending unload; checking row 3 again leaves nothing pending.
    selectedIndex_ = checked ? row : -1;
}

PluginsPageButtons PluginsPageModel::Buttons(int listRow, const plugins::CPlugin* active) const
{
    PluginsPageButtons buttons;
    buttons.list = !locked_;
    if (listRow >= 0 && static_cast<std::size_t>(listRow) < rows_.size()) {
        const PluginRow& row = rows_[std::size_t(listRow)];
        buttons.configure = !locked_ && row.checked && listRow == activeIndex_ && CanConfigure(active);
        // Does not depend on the lock, as looking at details changes nothing.
        buttons.details = !row.plugin->IsInternal();
    }
    buttons.change = IsChangePending();
    return buttons;
}

plugins::PluginChangeRequest PluginsPageModel::ChangeRequest(const plugins::CPlugin* active) const
{
    plugins::PluginChangeRequest request;
    request.unload = active;
    for (const PluginRow& row : rows_)
        if (row.checked) {
            request.activate = row.plugin;
            break;
        }
    // Success is assumed here; whoever carries out the change clears a flag on failure.
    request.unloadSucceeded = true;
    request.activateSucceeded = true;
    return request;
}

void PluginsPageModel::ApplyResult(const plugins::CPlugin* activeAfter)
{
    activeIndex_ = selectedIndex_ = -1;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        PluginRow& row = rows_[i];
        const bool isActive = sameClass(row.plugin, activeAfter);
        row.checked = isActive;
        if (isActive) {
            row.active = "yes";
            activeIndex_ = selectedIndex_ = static_cast<int>(i);
        } else if (row.active == "yes") {
            // A row marked "error" keeps that mark.
            row.active = "no";
        }
    }
}

void PluginsPageModel::ReloadFailed()
{
    if (activeIndex_ >= 0) {
        rows_[std::size_t(activeIndex_)].checked = false;
        rows_[std::size_t(activeIndex_)].active = "no";
    }
    activeIndex_ = -1;
    // If the checked row was the active one, both indices become -1. A different checked row stays
    // selected and its change stays pending.
    if (selectedIndex_ >= 0 && !rows_[std::size_t(selectedIndex_)].checked)
        selectedIndex_ = -1;
}

}  // namespace dialogs
