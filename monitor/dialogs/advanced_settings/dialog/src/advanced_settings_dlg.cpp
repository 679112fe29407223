/*
 * Runs the four-page settings dialog on a private copy of the settings. SetSettings takes two
 * copies, one to edit and one to compare with; exec builds and fills the pages, and accept checks
 * them, collects their values and marks what changed. The caller's settings are written only
 * through GetSettings. The public options and SetSettings must come before exec, since the pages
 * are built from them.
 */
#include "dialogs/advanced_settings_dlg.h"

#include "advanced_settings_pages.h"
#include "dialogs/advanced_settings_edit.h"
#include "dialogs/control_name.h"
#include "dialogs/tab_sheet_ctrl.h"
#include "win/messagebox.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kTabControl = 1161;
constexpr int kApplicationTemplate = 163, kListViewTemplate = 165, kPluginsTemplate = 204, kTimeTemplate = 232;
// These are positions in the order in which exec adds the pages; reordering the AddPage calls
// means changing them too.
constexpr int kApplicationTab = 0, kPluginsTab = 2, kTimeTab = 3;
}  // namespace

CAdvancedSettingsDlg::CAdvancedSettingsDlg(QWidget* parent, bool linMode, AdvancedPluginsPage* plugins)
    : QDialog(parent), linMode_(linMode), plugins_(plugins)
{
    setWindowTitle(QStringLiteral("Advanced Settings"));
    tabs_ = Named(new CTabSheetCtrl(this), kTabControl);
    auto* ok = Named(new QPushButton(QStringLiteral("&OK"), this), 1);
    auto* cancel = Named(new QPushButton(QStringLiteral("&Cancel"), this), 2);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(buttons);
}

void CAdvancedSettingsDlg::SetSettings(const CAdvancedSettings& source)
{
    edited_ = source;
    unedited_ = source;
    // The width reset is a request and not a lasting setting, so one left over in the source must
    // not carry into this run.
    edited_.resetWidth = false;
    unedited_.resetWidth = false;
}

void CAdvancedSettingsDlg::GetSettings(CAdvancedSettings& target) const
{
    advanced_edit::TakeEditedSettings(edited_, target);
}

int CAdvancedSettingsDlg::exec()
{
    // The pages exist only from here on, and accept relies on them, so it must not be called
    // before exec. They wait until now because the public options are set after construction.
    application_ = new CApplicationPage(showPriority, linMode_, this);
    listView_ = new CListViewPage(this);
    // With no plug-in host an empty page takes the slot, which keeps the Time page at index 3.
    QWidget* plugins = plugins_ ? plugins_->CreatePage(this, acquisitionRunning) : new QWidget(this);
    time_ = new CTimePage(this);
    tabs_->AddPage(kApplicationTemplate, application_, QStringLiteral(" Application "));
    tabs_->AddPage(kListViewTemplate, listView_, QStringLiteral(" List view "));
    tabs_->AddPage(kPluginsTemplate, plugins, QStringLiteral(" Plugins "));
    tabs_->AddPage(kTimeTemplate, time_, QStringLiteral(" Time "));
    tabs_->CreatePages();

    application_->Load(edited_.backbuffer, edited_.priority, edited_.id2description);
    listView_->Load(edited_);
    time_->SetSettings(edited_, acquisitionRunning);
    if (openOnPlugins)
        tabs_->ShowPage(kPluginsTab);
    return QDialog::exec();
}

void CAdvancedSettingsDlg::accept()
{
    // A pending plug-in choice is applied first. If that fails the dialog stays open on the
    // Plugins page, before any other page's value has been collected.
    if (plugins_ && plugins_->IsChangePending()) {
        tabs_->ShowPage(kPluginsTab);
        if (!plugins_->ApplySelection())
            return;
    }
    // A cut path would name another file.
    if (application_->IdDescription().size() > CAdvancedSettings::kIdDescriptionLimit) {
        // The page at fault is brought forward before the message, so the user sees which field is
        // meant.
        tabs_->ShowPage(kApplicationTab);
        win::MessageBox(this, QStringLiteral("The path of the ID description file is too long."),
                        QStringLiteral("Advanced Settings"), win::MB_OK | win::MB_ICONWARNING);
        return;
    }
    edited_.backbuffer = application_->Frames();
    const std::int32_t priority = application_->Priority();
    // A priority outside 0..2 is stored as 0.
    edited_.priority = priority >= 0 && priority <= 2 ? priority : 0;
    edited_.id2description = application_->IdDescription();
    listView_->Store(edited_);
    // An invalid time entry keeps the dialog open. The edited copy already holds the other pages'
    // values by then, but the next OK collects them all again and Cancel never hands them out.
    if (!time_->GetSettings(edited_)) {
        tabs_->ShowPage(kTimeTab);
        return;
    }
    // The comparison needs every page's values in the edited copy, so it comes after the last of
    // them.
    modified_ = advanced_edit::MarkChanges(unedited_, edited_);
    QDialog::accept();
}

bool ShowAdvancedSettingsDialog(QWidget* parent, CAdvancedSettings& settings, const AdvancedSettingsRun& run)
{
    CAdvancedSettingsDlg dialog(parent, run.linMode, run.plugins);
    dialog.showPriority = run.showPriority;
    dialog.acquisitionRunning = run.acquisitionRunning;
    dialog.openOnPlugins = run.openOnPlugins;
    dialog.SetSettings(settings);
    // OK without an effective change counts like Cancel: the settings stay untouched and the
    // caller has nothing to apply.
    if (dialog.exec() != QDialog::Accepted || !dialog.IsModified())
        return false;
    dialog.GetSettings(settings);
    return true;
}
