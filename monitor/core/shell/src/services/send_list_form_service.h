/*
 * Declares the link between the main window's send list interface and a form that may not exist
 * yet, or no longer. Values needed to set up a form are kept in the service; the rest of the state
 * lives in the form alone.
 */
#pragma once

#include "shell/linked_vylan.h"
#include "send_list/send_list_form.h"
#include "shell/services/send_list.h"

#include <QPointer>

// The send list of the main window behind its seam.
class SendListFormService final : public SendListService {
public:
    SendListFormService(const LinkedVylan& linked, bool lin);

    QWidget* CreateToolbar(QWidget* parent) override;
    void SetGridLines(bool on) override;
    void OnSysColorChange() override;
    void SetOnline(bool sendingPossible) override;
    void SetToolTips(bool on) override;
    void SetHexDisplay(bool hexadecimal) override;
    void SetFile(const std::string& name, const std::string& folder) override;
    std::string FileName() const override;
    std::string Folder() const override;
    // Without a form this gives true and an empty path.
    bool QuerySaveModified(std::string& path) override;
    void LoadFromCommandLine(const std::string& path) override;
    void SetTimingOptions(std::uint32_t bits, std::uint64_t timestampFrequency) override;
    void SetNet(std::int32_t net) override;
    void SetBitrate(double bitsPerSecond) override;
    void ToggleStart() override;
    bool OnOpen() override;
    bool Save() override;
    bool LoadFile(const std::string& path) override;
    void SetTransmittingHandler(std::function<void(bool)> handler) override;
    void SetStartItemHandler(std::function<void(const char*, bool)> handler) override;
    void SetWindowCommands(SendListWindowCommands commands) override;
    void SetSignalViewAvailable(bool available) override;
    // Gives -1 when there is no form.
    int InsertFrame(const CapturedFrame& frame, std::uint16_t lengthFlags, bool atSelection) override;
    void SetPlugin(const processing::ConversionPlugin* plugin) override;

private:
    // Hands the stored callbacks to the form; called after each change to them and once for a new
    // form.
    void ApplyHost();

    // A copy, so the caller's table need not outlive the service.
    LinkedVylan linked_;
    bool lin_;
    QPointer<sendlist::CSendlistForm> form_;  // owned by its parent window
    // Not owned: SetPlugin has to be given null or another plug-in before this one is destroyed.
    const processing::ConversionPlugin* plugin_ = nullptr;
    // The name and folder given last to SetFile, answered only while there is no form.
    std::string name_;
    std::string folder_;
    std::function<void(bool)> transmitting_;
    std::function<void(const char*, bool)> startItem_;
    SendListWindowCommands commands_;
};
