/*
 * Exports the C entry points that name a CAN device and add its settings page to a property sheet;
 * both page functions share addDevicePage() and differ just in the kind of page they ask for.
 */
#include "panelix/panelix.h"

#include "panelix/friendly_name.h"
#include "panelix/page_model.h"

#include <panelix_pages/device_page.h>

#define PANELIX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int addDevicePage(const PANELIX_PROPPAGE_REQUEST* request, PANELIX_ADD_PROPPAGE addPage, void* argument,
                  DevicePage::Kind kind)
{
    if (!request || !request->instancePath || !addPage)
        return 0;
    auto record = panelix::loadPageRecord(request->instancePath);
    if (!record)
        return 0;
    auto* page = new DevicePage(std::move(*record), kind);
    // The callback owns the page once it returns nonzero. A refused page is deleted here, and the
    // result is still 1; 0 means that no page was built.
    if (!addPage(page, argument))
        delete page;
    return 1;
}

}  // namespace

PANELIX_EXPORT void CreateCanDeviceName(void*, void*, const char* commandLine, int)
{
    panelix::nameDevice(commandLine ? commandLine : "");
}

PANELIX_EXPORT int EnumPropPages(const PANELIX_PROPPAGE_REQUEST* request, PANELIX_ADD_PROPPAGE addPage, void* argument)
{
    return addDevicePage(request, addPage, argument, DevicePage::Kind::Full);
}

PANELIX_EXPORT int EnumPropPagesTempMon(const PANELIX_PROPPAGE_REQUEST* request, PANELIX_ADD_PROPPAGE addPage,
                                        void* argument)
{
    return addDevicePage(request, addPage, argument, DevicePage::Kind::Reduced);
}
