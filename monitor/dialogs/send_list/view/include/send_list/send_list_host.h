#pragma once

#include "core/frame_records.h"

#include <functional>
#include <vector>

// What the send list asks of the main window around it. Every handler may
// be empty; the list then leaves that step out.
namespace sendlist {

struct SendListHost {
    // The list starts or stops transmitting (the main window greys Exit,
    // Load list and Save list meanwhile).
    std::function<void(bool transmitting)> transmitting;
    // A plug-in's edit dialog for a send-list cell opens or closes.
    std::function<void(bool open)> pluginEditOpen;
    // "Copy to send bar": the frame goes to the send bar.
    std::function<void(const CapturedFrame& frame)> copyToSendBar;
    // "Enable ID", "Disable ID": the identifiers of the frames.
    std::function<void(const std::vector<CapturedFrame>& frames, bool enable)> enableIds;
    // "Show in signal view"; an empty list clears the view.
    std::function<void(const std::vector<CapturedFrame>& frames, const std::vector<FrameTimeRecord>& times)>
        showInSignalView;
    // The Start/Stop item of the main menu takes the text and enabled state
    // of the Start button.
    std::function<void(const char* text, bool enabled)> startItemChanged;
};

}  // namespace sendlist
