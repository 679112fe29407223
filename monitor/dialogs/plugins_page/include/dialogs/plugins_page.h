#pragma once

#include <QWidget>

#include "dialogs/plugins_page_model.h"
#include "plugin_host/plugin_list.h"

class QPushButton;
class QTableWidget;

namespace dialogs {

// What the page asks of the main window: its plug-in, the available ones
// and the change of the plug-in (carried out at once, on the GUI thread).
class PluginChanger {
public:
    virtual ~PluginChanger() = default;
    virtual const plugins::CPlugin* ActivePlugin() const = 0;
    virtual plugins::PluginList& AvailablePlugins() = 0;
    virtual void ChangePlugins(plugins::PluginChangeRequest& request) = 0;
};

// The "Plugins" page: the available plug-ins with their state, one of them
// checked as the active one, its setup dialog and the library's details.
class CPluginsPage : public QWidget {
public:
    CPluginsPage(PluginChanger& changer, QWidget* parent = nullptr);

    // Set while reception runs: nothing can be changed.
    void SetLocked(bool locked);
    bool IsChangePending() const { return model_.IsChangePending(); }
    // On OK of the hosting dialog: the pending change, if any; false keeps it open.
    bool ApplySelection();

    // The buttons' handlers.
    void Configure();
    bool Change();
    void Details();

    const PluginsPageModel& Model() const { return model_; }

private:
    void fillRows();
    void updateRows();
    void updateButtons();
    void checkChanged(int row);

    PluginChanger& changer_;
    PluginsPageModel model_;
    QTableWidget* list_ = nullptr;
    QPushButton* configure_ = nullptr;
    QPushButton* change_ = nullptr;
    QPushButton* details_ = nullptr;
    bool filling_ = false;
    int minimumWidths_[5] = {};
};

// The page in a dialog of its own, until the advanced settings dialog hosts it.
void ShowPluginsDialog(QWidget* parent, PluginChanger& changer, bool locked);

}  // namespace dialogs
