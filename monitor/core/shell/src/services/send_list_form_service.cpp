/*
 * Puts a send list form behind the service interface and bridges the time before the form exists.
 * The file name, the plug-in and the window callbacks are stored here and replayed by
 * CreateToolbar. The other settings go straight to the form and are dropped without one, so they
 * have to be set after CreateToolbar. The form belongs to its parent, and form_ turns null when it
 * is deleted, which is why the calls test it first.
 */
#include "send_list_form_service.h"

#include "send_list/send_list_form.h"
#include "shell/vylan_binding.h"

SendListFormService::SendListFormService(const LinkedVylan& linked, bool lin) : linked_(linked), lin_(lin)
{ }

QWidget* SendListFormService::CreateToolbar(QWidget* parent)
{
    // The extension pointers are read once, here. They have to be bound before the toolbar is
    // created, as a later binding does not reach this form.
    const VylanExtensions& extensions = Vylan();
    sendengine::SendEntryPoints vylan;
    vylan.canOpen = linked_.canOpen;
    vylan.canClose = linked_.canClose;
    vylan.canSend = linked_.canSend;
    vylan.canWrite = linked_.canWrite;
    vylan.canRead = linked_.canRead;
    vylan.canIoctl = linked_.canIoctl;
    vylan.canWriteX = extensions.canWriteX;
    vylan.canSendX = extensions.canSendX;
    vylan.canSendT = extensions.canSendT;
    vylan.canIdRegionAdd = extensions.canIdRegionAdd;
    vylan.canIdRegionDelete = extensions.canIdRegionDelete;
    form_ = new sendlist::CSendlistForm(lin_, vylan, parent);
    // From here on the form catches up with what was set before it existed: file, callbacks, then
    // plug-in columns, where the plug-in may be null.
    form_->SetFile(name_, folder_);
    ApplyHost();
    form_->AddPluginColumns(plugin_);
    return form_;
}

void SendListFormService::SetPlugin(const processing::ConversionPlugin* plugin)
{
    // Stored even without a form, so that the order of activating a plug-in and creating the
    // toolbar does not matter.
    plugin_ = plugin;
    if (form_)
        form_->AddPluginColumns(plugin);
}

void SendListFormService::ApplyHost()
{
    if (!form_)
        return;
    // The host is built from all stored callbacks each time. Setting one handler therefore keeps
    // the others, and a callback not yet set is passed on empty.
    sendlist::SendListHost host;
    host.transmitting = transmitting_;
    host.startItemChanged = startItem_;
    host.copyToSendBar = commands_.copyToSendBar;
    host.enableIds = commands_.enableIds;
    host.showInSignalView = commands_.showInSignalView;
    form_->SetHost(host);
}

void SendListFormService::SetGridLines(bool on)
{
    if (form_)
        form_->SetGridLines(on);
}

void SendListFormService::OnSysColorChange()
{
    if (form_)
        form_->OnSysColorChange();
}

void SendListFormService::SetOnline(bool sendingPossible)
{
    if (form_)
        form_->SetOnline(sendingPossible);
}

void SendListFormService::SetToolTips(bool on)
{
    if (form_)
        form_->SetCellTips(on);
}

void SendListFormService::SetHexDisplay(bool hexadecimal)
{
    if (form_)
        form_->SetHexDisplay(hexadecimal);
}

void SendListFormService::SetFile(const std::string& name, const std::string& folder)
{
    name_ = name;
    folder_ = folder;
    if (form_)
        form_->SetFile(name, folder);
}

std::string SendListFormService::FileName() const
{
    // The form is asked first because OnOpen and LoadFile go to it without updating name_, which
    // may then be out of date.
    return form_ ? form_->FileName() : name_;
}

std::string SendListFormService::Folder() const
{
    return form_ ? form_->Folder() : folder_;
}

bool SendListFormService::QuerySaveModified(std::string& path)
{
    if (!form_) {
        // Without a form there are no edits to lose, so the caller may go on; clearing the path
        // keeps an old value from being taken for a result.
        path.clear();
        return true;
    }
    return form_->QuerySaveModified(path);
}

void SendListFormService::LoadFromCommandLine(const std::string& path)
{
    if (form_)
        form_->LoadFromCommandLine(path);
}

void SendListFormService::SetTimingOptions(std::uint32_t bits, std::uint64_t timestampFrequency)
{
    if (form_)
        form_->SetTimingOptions(bits, timestampFrequency);
}

void SendListFormService::SetNet(std::int32_t net)
{
    if (form_)
        form_->SetNet(net);
}

void SendListFormService::SetBitrate(double bitsPerSecond)
{
    if (form_)
        form_->SetBitrate(bitsPerSecond);
}

void SendListFormService::ToggleStart()
{
    if (form_)
        form_->ToggleStart();
}

bool SendListFormService::OnOpen()
{
    // False also covers the case without a form, here and in Save and LoadFile.
    return form_ && form_->OnOpen();
}

bool SendListFormService::Save()
{
    return form_ && form_->Save();
}

bool SendListFormService::LoadFile(const std::string& path)
{
    return form_ && form_->LoadFile(path);
}

void SendListFormService::SetTransmittingHandler(std::function<void(bool)> handler)
{
    transmitting_ = std::move(handler);
    ApplyHost();
}

void SendListFormService::SetStartItemHandler(std::function<void(const char*, bool)> handler)
{
    startItem_ = std::move(handler);
    ApplyHost();
}

void SendListFormService::SetWindowCommands(SendListWindowCommands commands)
{
    commands_ = std::move(commands);
    ApplyHost();
}

void SendListFormService::SetSignalViewAvailable(bool available)
{
    if (form_)
        form_->SetSignalViewAvailable(available);
}

int SendListFormService::InsertFrame(const CapturedFrame& frame, std::uint16_t lengthFlags, bool atSelection)
{
    // The form's own result is passed through otherwise, so -1 is what a caller sees when there is
    // no form to insert into.
    if (!form_)
        return -1;
    return atSelection ? form_->InsertFrameAtSelection(frame, lengthFlags, false)
                       : form_->InsertFrame(frame, lengthFlags, -1, false);
}
