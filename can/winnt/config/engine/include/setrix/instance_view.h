#pragma once

#include "setrix/interface_config.h"

#include <string>
#include <vector>

// An instance as a page shows it, and back: the page's fields as texts and
// choices, kept apart from the widgets.
namespace setrix {

struct InstanceView {
    int ioBase = 0;  // index into the row's I/O base choices
    int irq = 0;  // index into the row's interrupt choices
    std::string comPort;  // "COM3", "unused" or "N/A"
    std::string peerPort;
    std::string peerName;
    bool enabled = false;
    std::string connTimeout;
    std::string cmdTimeout;
    std::string keepAliveTime;
    std::string serverSendTimeout;
    bool smartDisconnect = false;
    int net = 0;

    bool operator==(const InstanceView&) const = default;
};

// "unused" (or "N/A" for a virtual COM port), then "COM1" to "COM11", or
// the virtual ports given.
std::vector<std::string> comPortChoices(const InterfaceRow& row, const std::vector<int>& virtualPorts);

InstanceView showInstance(const InterfaceRow& row, int instance);

// Takes the view into the instance when it differs from what the instance
// shows (a changed instance becomes configured; an unchanged one keeps
// every value read). True when the type needs an I/O base
// and an interrupt and exactly one of them is set: the caller shows its
// error; the values are stored anyway.
bool storeInstance(InterfaceRow& row, int instance, const InstanceView& view);

// "You have to configure an I/O port AND an irq..." for the instance shown
// as number instance + 1.
std::string ioPortAndIrqMessage(const InterfaceRow& row, int instance);

// "%02d" of instance + 1, for the instance list.
std::string instanceListText(int instance);

}  // namespace setrix
