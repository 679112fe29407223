#pragma once

#include "panelix/adapter_query.h"
#include "panelix/page_model.h"

#include <string>
#include <vector>

// The texts of a device page, from its record and what the adapter reported.
namespace panelix {

struct CapabilityState {
    std::string text;
    bool present = false;  // the label is enabled and its box checked
};

struct PageTexts {
    std::string deviceName;
    std::string busType;
    std::string driverVersion;
    std::string firmwareVersion;
    std::string hardwareVersion;
    std::string serialNumber;
    std::string timestampFrequency;
    std::string controller;
    std::string statusLine;
    std::string ports;  // "" when the adapter reports none
    std::vector<CapabilityState> capabilities;  // the labels, then "LIN"
};

// A device that does not run is never queried: pass the default AdapterInfo.
PageTexts pageTexts(const PageRecord& page, const AdapterInfo& adapter);

}  // namespace panelix
