#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plugin_host/plugin.h"
#include "plugin_host/plugin_change_request.h"

// The logic of the "Plugins" page: its rows, the one checked plug-in, the
// state of its buttons and the change it asks the main window for.
namespace dialogs {

struct PluginRow {
    const plugins::CPlugin* plugin = nullptr;  // owned by the plug-in list
    std::string name;  // "name (publisher)"
    std::string active;  // "yes", "no" or "error"
    std::string version;
    std::string description;
    std::string file;  // empty for built-in plug-ins
    bool checked = false;
};

struct PluginsPageButtons {
    bool list = true;
    bool configure = false;
    bool change = false;
    bool details = false;
};

class PluginsPageModel {
public:
    // One row per available plug-in; the active one (same class identifier,
    // loaded, usable) is checked and selected.
    void Fill(const std::vector<std::unique_ptr<plugins::CPlugin>>& available, const plugins::CPlugin* active);

    const std::vector<PluginRow>& Rows() const { return rows_; }
    int ActiveIndex() const { return activeIndex_; }
    int SelectedIndex() const { return selectedIndex_; }
    bool IsLocked() const { return locked_; }
    // While reception runs the list is locked and no change is pending.
    void SetLocked(bool locked) { locked_ = locked; }

    // A check box changed: a newly checked row unchecks every other row.
    void CheckChanged(int row, bool checked);
    bool IsChangePending() const { return !locked_ && selectedIndex_ != activeIndex_; }
    // For the row the list has selected (-1: none) and the main window's plug-in.
    PluginsPageButtons Buttons(int listRow, const plugins::CPlugin* active) const;

    // What "Change plugin" asks: unload the active one, activate the checked one.
    plugins::PluginChangeRequest ChangeRequest(const plugins::CPlugin* active) const;
    // The rows after a change: only the resulting active plug-in is checked.
    void ApplyResult(const plugins::CPlugin* activeAfter);
    // The active row after a reload that left no plug-in.
    void ReloadFailed();

private:
    std::vector<PluginRow> rows_;
    int activeIndex_ = -1;
    int selectedIndex_ = -1;
    bool locked_ = false;
};

// Whether the plug-in's setup dialog can be offered now.
bool CanConfigure(const plugins::CPlugin* active);

}  // namespace dialogs
