/*
 * Builds the fixed list of interface types with their registry names, flags, selectable values and
 * number of instances. Each entry goes through one helper that fills in the general I/O base and
 * interrupt lists where the flags ask for them, and the printer port entry gets its own lists
 * afterwards. The instances hold only defaults until the registry is read.
 */
#include "setrix/interface_config.h"

namespace setrix {
namespace {

constexpr std::uint32_t kIoBaseAndInterrupt = kFlagIoBase | kFlagInterrupt;
constexpr std::uint32_t kGateway =
    kFlagPlugIn | kFlagPeerName | kFlagPeerPort | kFlagTimeouts | kFlagKeepAlive | kFlagServerSendTimeout;

// instance_view.cpp searches and parses these texts, so they keep its format: upper-case hex
// digits after "0x", and two-digit decimal interrupts. Entry 0 stands for the value 0.
const std::vector<std::string> kIoBases = {"Not assigned", "0x100", "0x1E0", "0x1E8",
                                           "0x250",        "0x2A0", "0x390", "0x3F0"};
const std::vector<std::string> kInterrupts = {"Not assigned", "03", "04", "05", "07", "09",
                                              "10",           "11", "12", "14", "15"};
const std::vector<std::string> kPrinterPorts = {"Not assigned", "0x378 (LPT1)", "0x278 (LPT2)"};
const std::vector<std::string> kPrinterInterrupts = {"Not assigned", "05", "07"};

InterfaceRow row(const char* title, int dialogId, const char* keyName, const char* pluginName, std::uint32_t flags,
                 int instances)
{
    InterfaceRow row;
    row.title = title;
    row.dialogId = dialogId;
    row.keyName = keyName;
    row.pluginName = pluginName;
    row.flags = flags;
    // Fixes how many instance numbers are read, written and searched for a free one.
    row.instances.resize(std::size_t(instances));
    if (flags & kFlagIoBase) {
        row.ioBaseChoices = kIoBases;
        row.irqChoices = kInterrupts;
    }
    return row;
}

}  // namespace

std::vector<InterfaceRow> interfaceTable()
{
    std::vector<InterfaceRow> rows = {
        row("ISA 1", 201, "cisa1", "", kIoBaseAndInterrupt, 5),
        row("ISA 2", 303, "cisa2", "", kIoBaseAndInterrupt, 5),
        row("PCI 1", 304, "cpci1", "", kFlagPlugAndPlay, 5),
        row("PCI 2", 305, "cpci2", "", kFlagPlugAndPlay, 5),
        row("PCI 3", 306, "cpci3", "", kFlagPlugAndPlay, 5),
        row("ISA 3", 201, "cisa3", "", kIoBaseAndInterrupt, 5),
        row("ISA 4", 303, "cisa4", "", kIoBaseAndInterrupt, 5),
        row("PCI 4", 304, "cpci4", "", kFlagPlugAndPlay, 5),
        row("PCI 5", 304, "cpci5", "", kFlagPlugAndPlay, 5),
        row("LPT 1", 307, "clpt1", "", kIoBaseAndInterrupt, 5),
        row("Bluetooth", 308, "Bluetooth", "Vylanblue", kFlagPlugIn | kFlagComPort, 5),
        row("Wirago", 309, "Ethernet", "Vylaneth", kGateway, 100),
        row("PC104 1", 310, "cpc104", "", kIoBaseAndInterrupt, 5),
        row("USB 1", 311, "Usblink", "Usblink", kFlagPlugIn | kFlagVirtualComPort | kFlagConfigFlags, 5),
    };
    // Index 9 is the "LPT 1" entry, counted from 0; a row inserted before it means changing this
    // number as well.
    rows[9].ioBaseChoices = kPrinterPorts;
    rows[9].irqChoices = kPrinterInterrupts;
    return rows;
}

}  // namespace setrix
