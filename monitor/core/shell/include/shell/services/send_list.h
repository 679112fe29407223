#pragma once

#include "core/frame_records.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;
namespace processing {
struct ConversionPlugin;
}  // namespace processing

// The main window's side of the send list's context menu.
struct SendListWindowCommands {
    // "Copy to send bar": the frame goes to the send bar.
    std::function<void(const CapturedFrame& frame)> copyToSendBar;
    // "Enable ID", "Disable ID": the identifiers of the frames.
    std::function<void(const std::vector<CapturedFrame>& frames, bool enable)> enableIds;
    // "Show in signal view"; no frames clear the view.
    std::function<void(const std::vector<CapturedFrame>& frames, const std::vector<FrameTimeRecord>& times)>
        showInSignalView;
};

// What the main dialog asks of the send list form.
class SendListService {
public:
    virtual ~SendListService() = default;

    // Creates the form inside the dialog, with its toolbar; returns it.
    virtual QWidget* CreateToolbar(QWidget* parent) = 0;
    virtual void SetGridLines(bool on) = 0;
    virtual void OnSysColorChange() = 0;
    virtual void SetOnline(bool sendingPossible) = 0;
    virtual void SetToolTips(bool on) = 0;
    virtual void SetHexDisplay(bool hexadecimal) = 0;

    // The send-list file and its folder ("SendlistName", "SendlistPath").
    virtual void SetFile(const std::string& name, const std::string& folder) = 0;
    virtual std::string FileName() const = 0;
    virtual std::string Folder() const = 0;

    // Offers to save a modified list; false when the user cancels. path
    // gets the list's file, or "" for an empty unmodified list.
    virtual bool QuerySaveModified(std::string& path) = 0;
    virtual void LoadFromCommandLine(const std::string& path) = 0;

    // Before going online: bit 0 the hardware send schedule, bit 1 CAN FD,
    // bit 2 keep the frames' DAR mark; the interface's time-stamp frequency.
    virtual void SetTimingOptions(std::uint32_t /*bits*/, std::uint64_t /*timestampFrequency*/) { }
    virtual void SetNet(std::int32_t /*net*/) { }
    virtual void SetBitrate(double /*bitsPerSecond*/) { }
    // "&Send" menu: Start/Stop, "&Load list...", "&Save list...".
    virtual void ToggleStart() { }
    virtual bool OnOpen() { return false; }
    virtual bool Save() { return false; }
    // A send list named by a profile or dropped on the window.
    virtual bool LoadFile(const std::string& /*path*/) { return false; }
    // Told when the list starts or stops transmitting, and when the
    // Start/Stop item takes a new text or enabled state.
    // By value: an override keeps the handler.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void SetTransmittingHandler(std::function<void(bool)> /*handler*/) { }
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void SetStartItemHandler(std::function<void(const char* text, bool enabled)> /*handler*/) { }
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void SetWindowCommands(SendListWindowCommands /*commands*/) { }
    // "Show in signal view" is offered: the window's signal view details frames.
    virtual void SetSignalViewAvailable(bool /*available*/) { }
    // A frame from the window, with the length and flags of its time
    // record: at the end, or after the list's selection. Returns the new
    // row, -1 when the list is full.
    virtual int InsertFrame(const CapturedFrame& /*frame*/, std::uint16_t /*lengthFlags*/, bool /*atSelection*/)
    {
        return -1;
    }
    // The active plug-in's columns (editable ones through its editor), or
    // none; the plug-in stays loaded until none is set.
    virtual void SetPlugin(const processing::ConversionPlugin* /*plugin*/) { }
};
