/*
 * Translates between an interface instance's stored numbers and the texts and list positions a
 * page displays. showInstance builds the view; storeInstance builds it again, compares it with the
 * one handed back and only on a difference lets takeView write into the row. For plug-in types
 * that also updates the row's bitmap of enabled nets, which the instances of the row share.
 * Nothing here touches the registry, so changes stay in memory until the row is written.
 */
#include "setrix/instance_view.h"

#include <cstdio>
#include <cstdlib>

namespace setrix {
namespace {

constexpr int kComPorts = 11;

std::string comText(std::uint32_t port)
{
    return "COM" + std::to_string(port);
}

std::string hexText(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", unsigned(value));
    return text;
}

std::string twoDigits(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02u", unsigned(value));
    return text;
}

// Matches the first word of a choice: "0x378" finds "0x378 (LPT1)" because a space follows, while
// "0x37" does not. The search starts at 1, so 0 means both "Not assigned" and not found.
int choiceIndex(const std::vector<std::string>& choices, const std::string& text)
{
    for (std::size_t i = 1; i < choices.size(); ++i)
        if (choices[i].compare(0, text.size(), text) == 0 &&
            (choices[i].size() == text.size() || choices[i][text.size()] == ' '))
            return int(i);
    return 0;
}

// The chosen text as a number ("0x378 (LPT1)" is 0x378); 0 for the first entry.
std::uint32_t choiceValue(const std::vector<std::string>& choices, int index, int base)
{
    if (index <= 0 || index >= int(choices.size()))
        return 0;
    // strtoul stops at the space before "(LPT1)". The base is explicit because automatic detection
    // would take "09" for octal and yield 0.
    return std::uint32_t(std::strtoul(choices[std::size_t(index)].c_str(), nullptr, base));
}

// The fallback applies only when the text does not start with a number, so an emptied field keeps
// its old value when the caller passes that in.
std::uint32_t number(const std::string& text, std::uint32_t fallback)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    return end == text.c_str() ? fallback : std::uint32_t(value);
}

void takeView(InterfaceRow& row, Instance& stored, const InstanceView& view)
{
    stored.ioBase = choiceValue(row.ioBaseChoices, view.ioBase, 16);
    stored.irq = choiceValue(row.irqChoices, view.irq, 10);
    // "unused" and "N/A" lack the prefix and become 0, the value showInstance turns back into
    // those texts.
    stored.comPort = view.comPort.rfind("COM", 0) == 0 ? number(view.comPort.substr(3), 0) : 0;
    stored.peerPort = number(view.peerPort, stored.peerPort);
    stored.connTimeout = number(view.connTimeout, stored.connTimeout);
    stored.cmdTimeout = number(view.cmdTimeout, stored.cmdTimeout);
    stored.keepAliveTime = number(view.keepAliveTime, stored.keepAliveTime);
    stored.peerName = view.peerName;
    stored.configFlags = view.smartDisconnect ? stored.configFlags | kConfigSmartDisconnect
                                              : stored.configFlags & ~kConfigSmartDisconnect;
    const auto net = std::uint32_t(view.net) & 0xFF;
    if (row.isPlugIn()) {
        // The old net is cleared before the new one is set; otherwise moving from net 10 to 12
        // would leave 10 enabled. An instance not yet configured has no net of its own to clear.
        if (stored.configured)
            setNetEnabled(row.logNets, stored.net & 0xFF, false);
        stored.net = net;
        setNetEnabled(row.logNets, net, view.enabled);
    } else {
        // The second port gets the next net in bits 8-15: net 4 is stored as 0x0504, and 255 wraps
        // to 0x00FF.
        stored.net = net | (((net + 1) & 0xFF) << 8);
    }
    stored.configured = true;
}

}  // namespace

std::vector<std::string> comPortChoices(const InterfaceRow& row, const std::vector<int>& virtualPorts)
{
    std::vector<std::string> choices;
    if (row.flags & kFlagVirtualComPort) {
        choices.push_back("N/A");
        for (const int port : virtualPorts)
            choices.push_back(comText(std::uint32_t(port)));
        return choices;
    }
    choices.push_back("unused");
    for (int port = 1; port <= kComPorts; ++port)
        choices.push_back(comText(std::uint32_t(port)));
    return choices;
}

InstanceView showInstance(const InterfaceRow& row, int instance)
{
    const Instance& shown = row.instances.at(std::size_t(instance));
    InstanceView view;
    // Zero is handled apart since it means no I/O base. A value outside the list also shows as
    // entry 0, which is why storeInstance must not write back an unchanged view.
    view.ioBase = shown.ioBase == 0 ? 0 : choiceIndex(row.ioBaseChoices, hexText(shown.ioBase));
    view.irq = choiceIndex(row.irqChoices, twoDigits(shown.irq));
    if (shown.comPort == 0)
        view.comPort = row.flags & kFlagVirtualComPort ? "N/A" : "unused";
    else
        view.comPort = comText(shown.comPort);
    view.peerPort = std::to_string(shown.peerPort);
    view.peerName = shown.peerName;
    view.enabled = shown.configured && netEnabled(row.logNets, shown.net & 0xFF);
    view.connTimeout = std::to_string(shown.connTimeout);
    view.cmdTimeout = std::to_string(shown.cmdTimeout);
    view.keepAliveTime = std::to_string(shown.keepAliveTime);
    view.serverSendTimeout = std::to_string(shown.serverSendTimeout);
    view.smartDisconnect = (shown.configFlags & kConfigSmartDisconnect) != 0;
    view.net = int(shown.net & 0xFF);
    return view;
}

bool storeInstance(InterfaceRow& row, int instance, const InstanceView& view)
{
    Instance& stored = row.instances.at(std::size_t(instance));
    // Unchanged, the instance keeps what was read, even values that no
    // choice shows (an I/O base outside the list).
    if (view == showInstance(row, instance)) {
        // Merely looking at an unconfigured instance must not configure it, nor raise the I/O and
        // interrupt error.
        if (!stored.configured)
            return false;
    } else {
        takeView(row, stored, view);
    }
    const bool both = (row.flags & kFlagIoBase) && (row.flags & kFlagInterrupt);
    // True when just one is zero: 0x378 with interrupt 0 is reported, both zero or both set is
    // not.
    return both && ((stored.ioBase == 0) != (stored.irq == 0));
}

std::string ioPortAndIrqMessage(const InterfaceRow& row, int instance)
{
    return "You have to configure an I/O port AND an irq\r\nfor the CAN " + row.title + " interface " +
           std::to_string(instance + 1) + " in order to use it";
}

std::string instanceListText(int instance)
{
    // Two digits is a minimum width: instance 0 gives "01" and instance 99 gives "100".
    return twoDigits(std::uint32_t(instance + 1));
}

}  // namespace setrix
