#pragma once

#include "dialogs/advanced_settings.h"

#include <QDialog>

class CApplicationPage;
class CListViewPage;
class CTabSheetCtrl;
class CTimePage;

// The Plugins page, which the plug-in host supplies.
class AdvancedPluginsPage {
public:
    virtual ~AdvancedPluginsPage() = default;
    virtual QWidget* CreatePage(QWidget* parent, bool acquisitionRunning) = 0;
    virtual bool IsChangePending() const = 0;
    // False when the chosen plug-in could not be applied.
    virtual bool ApplySelection() = 0;
};

// "Advanced Settings": the frame store, the ID description file, the frame
// list's columns and the time display, on four pages.
class CAdvancedSettingsDlg final : public QDialog {
    Q_OBJECT

public:
    CAdvancedSettingsDlg(QWidget* parent, bool linMode, AdvancedPluginsPage* plugins = nullptr);

    bool showPriority = false;
    bool acquisitionRunning = false;
    bool openOnPlugins = false;

    void SetSettings(const CAdvancedSettings& source);
    void GetSettings(CAdvancedSettings& target) const;
    bool IsModified() const { return modified_; }

    int exec() override;
    void accept() override;

private:
    bool linMode_;
    AdvancedPluginsPage* plugins_;
    CTabSheetCtrl* tabs_ = nullptr;
    CAdvancedSettings edited_;
    CAdvancedSettings unedited_;
    bool modified_ = false;
    CApplicationPage* application_ = nullptr;
    CListViewPage* listView_ = nullptr;
    CTimePage* time_ = nullptr;
};

// How the main window runs the dialog.
struct AdvancedSettingsRun {
    bool linMode = false;
    bool showPriority = false;
    bool acquisitionRunning = false;
    bool openOnPlugins = false;
    AdvancedPluginsPage* plugins = nullptr;
};

// Runs the dialog on the global settings; true when OK changed something,
// with the values and their change flags in settings for the main window
// to apply.
bool ShowAdvancedSettingsDialog(QWidget* parent, CAdvancedSettings& settings, const AdvancedSettingsRun& run);
