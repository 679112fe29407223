/*
 * Turns a page record and an adapter's answer into the strings and flags a device page shows. It
 * keeps no state and asks nothing itself, so it also works with a default AdapterInfo before the
 * adapter has answered, and then lists the capabilities with none present.
 */
#include "panelix/page_texts.h"

#include "panelix/adapter_texts.h"

namespace panelix {
namespace {

constexpr std::uint32_t kCapHardwareTimestamp = 0x20;
constexpr const char* kNotRunningVersion = "---";
constexpr const char* kNotReady = "Device not ready";

}  // namespace

PageTexts pageTexts(const PageRecord& page, const AdapterInfo& adapter)
{
    PageTexts texts;
    texts.deviceName = page.deviceName;
    texts.busType = busTypeText(page.busType);
    texts.driverVersion = adapter.driverVersion;
    if (page.running) {
        texts.firmwareVersion = adapter.firmwareVersion;
        texts.hardwareVersion = adapter.hardwareVersion;
        texts.serialNumber = adapter.serialNumber;
        texts.controller = adapter.controller;
        texts.timestampFrequency = adapter.timestampFrequency;
        // A frequency that could not be read stays a bare "n/a" without a suffix.
        if (adapter.answered && adapter.timestampFrequency != "n/a")
            texts.timestampFrequency += adapter.capabilities & kCapHardwareTimestamp ? " (HW)" : " (SW)";
    } else {
        texts.firmwareVersion = kNotRunningVersion;
        texts.hardwareVersion = kNotRunningVersion;
        texts.serialNumber = kNotReady;
        texts.controller = kNotReady;
        texts.timestampFrequency = kNotReady;
    }
    texts.statusLine = statusLineText(page.failReasonCode, adapter.firmwareUpdate, adapter.boardStatus);
    // Two ports with one LIN port give "(2/1 Ports)".
    if (adapter.ports > 0)
        texts.ports = "(" + std::to_string(adapter.ports) + "/" + std::to_string(adapter.linPorts) + " Ports)";
    for (const auto& label : capabilityLabels())
        texts.capabilities.push_back({label.text, (adapter.capabilities & label.bits) != 0});
    // LIN goes by the port count instead of a capability bit. The page pairs its boxes with this
    // list by index, so the order matters.
    texts.capabilities.push_back({"LIN", adapter.linPorts > 0});
    return texts;
}

}  // namespace panelix
