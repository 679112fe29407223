// Driver entry and unload: the service parameters and the framework driver.

#include "event_log.h"
#include "orvekcan.h"

#include "phantbus/osif.h"
#include "wdfhost/driver_entry.h"

namespace orvekcan {
namespace {

// An exclusive limit: priorities 0 to 31 are accepted.
constexpr uint32_t kThreadPriorityLimit = 32;
constexpr uint32_t kThreadPriorityDefault = 16;

uint32_t queryOr(const wdf::RegistryKey& key, const char* name, uint32_t fallback)
{
    uint32_t value = fallback;
    return wdf::NT_SUCCESS(key.queryULong(name, value)) ? value : fallback;
}

}  // namespace

DriverGlobals& driverGlobals()
{
    // Built on the first call and shared from then on, so the parameters read at driver entry are
    // the ones seen when devices are added.
    static DriverGlobals globals;
    return globals;
}

NTSTATUS orvekcanReadParameters(wdf::Driver& driver)
{
    wdf::RegistryKey key;
    // A failed open does not stop the driver: the settings below have defaults, and DriverEntry
    // does not look at the returned status.
    const NTSTATUS status = driver.openParametersKey(key);
    DriverGlobals& globals = driverGlobals();
    phantbus::osif_set_trace_mask(queryOr(key, "TraceMask", 0));
    globals.threadPriority = queryOr(key, "SystemThreadPrio", kThreadPriorityDefault);
    // A value out of range goes back to the default and is not cut to the nearest valid one: 40
    // becomes 16, not 31.
    if (globals.threadPriority >= kThreadPriorityLimit)
        globals.threadPriority = kThreadPriorityDefault;
    const uint32_t microseconds = queryOr(key, "LowLatencyTimer", 0);
    // Stored in units of 100 ns. A setting of 500 microseconds becomes 5000, which DriverEntry
    // multiplies by 100 again to print 500000 ns. Zero means the setting is off, and both the
    // entry and unload traces are then skipped.
    globals.lowLatency = microseconds * 10;
    using phantbus::osif_dbg_print;
    osif_dbg_print(phantbus::OSIF_TRACE_INIT, "%s - Debug Trace Mask configured to: %08x\n", kTraceName,
                   phantbus::osif_trace_mask());
    osif_dbg_print(phantbus::OSIF_TRACE_INIT, "%s - Backend priority configured to: %d\n", kTraceName,
                   int(globals.threadPriority));
    osif_dbg_print(phantbus::OSIF_TRACE_INIT, "%s - SysTick configured to: %d\n", kTraceName, int(microseconds));
    return status;
}

// The host's timers already run at a resolution far finer than any value
// the setting can ask for, so there is nothing to restore.
void orvekcanEvtDriverUnload(wdf::Driver&)
{
    if (driverGlobals().lowLatency)
        phantbus::osif_dbg_print(phantbus::OSIF_TRACE_ERROR, "%s: Systick back to normal\n", kTraceName);
}

}  // namespace orvekcan

wdf::NTSTATUS DriverEntry(wdf::Driver& driver, const std::string&)
{
    using namespace orvekcan;
    using phantbus::osif_dbg_print;
    // This comes first because it sets the trace mask, which should be in force before the banner
    // and the later traces are printed.
    orvekcanReadParameters(driver);
    osif_dbg_print(phantbus::OSIF_TRACE_BANNER, "%s - Orvek CAN Device Driver V%d.%d.%d (%s)\n", kTraceName, 4, 2, 0,
                   "Release");
    osif_dbg_print(phantbus::OSIF_TRACE_BANNER, "%s - Built @ %s %s\n", kTraceName, __DATE__, __TIME__);

    // The table is set before the driver is created, so it is in place when the device-add
    // callback writes its first event.
    driver.setMessageTable(orvekcanMessageTable());
    // From here on the framework can call orvekcanEvtDeviceAdd for each board, which relies on the
    // parameters read above.
    const NTSTATUS status = driver.create({orvekcanEvtDeviceAdd, orvekcanEvtDriverUnload});
    if (!wdf::NT_SUCCESS(status)) {
        osif_dbg_print(phantbus::OSIF_TRACE_ERROR, "WdfDriverCreate failed with status %x", status);
        return status;
    }
    osif_dbg_print(phantbus::OSIF_TRACE_INIT, "%s - Based on %s\n", kTraceName, wdf::Driver::frameworkVersionText());
    if (const uint32_t resolution = driverGlobals().lowLatency)
        osif_dbg_print(phantbus::OSIF_TRACE_ERROR, "%s - System Tick set to %d (%d) ns\n", kTraceName,
                       int(resolution) * 100, int(resolution));
    osif_dbg_print(phantbus::OSIF_TRACE_INIT, "%s - %s: Exit (%x)\n", kTraceName, "DriverEntry", 0u);
    return wdf::STATUS_SUCCESS;
}
