#include "net_only_acquisition.h"

#include "shell/lin_mode.h"
#include "win/messagebox.h"

#include <cstdio>

namespace {
constexpr std::uint32_t kReceiveMode = 0x200;
constexpr std::uint32_t kLinReceiveMode = 0x18000200;
constexpr std::int32_t kTransmitQueue = 1;
constexpr std::int32_t kReceiveQueue = 10000;
}  // namespace

NetOnlyAcquisition::NetOnlyAcquisition(const LinkedVylan& linked) : linked_(linked)
{ }

NetOnlyAcquisition::~NetOnlyAcquisition()
{
    closeNet();
}

void NetOnlyAcquisition::StartAcquisition()
{
    if (IsRunning())
        return;
    if (!linked_.canOpen) {
        std::fprintf(stderr, "Lumora: built without the VYLAN library, net %d not opened\n", net_);
        return;
    }
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    const VYLAN_RESULT result = linked_.canOpen(net_, IsLinMode() ? kLinReceiveMode : kReceiveMode, kTransmitQueue,
                                                kReceiveQueue, 0, 0, &handle);
    if (result != VYLAN_SUCCESS) {
        std::fprintf(stderr, "Lumora: net %d not opened (VYLAN result 0x%08X)\n", net_, unsigned(result));
        return;
    }
    handle_ = handle;
}

void NetOnlyAcquisition::StartLoggingFromCommandLine(bool withTrigger)
{
    const char* text =
        withTrigger ? "Trigger start from command line failed:\n" : "Logging start from command line failed:\n";
    win::MessageBox(nullptr, QString::fromLatin1(text) + QStringLiteral("logging is not built yet"),
                    QStringLiteral("Lumora"), win::MB_OK | win::MB_ICONSTOP);
}

void NetOnlyAcquisition::closeNet()
{
    if (handle_ == VYLAN_NO_HANDLE)
        return;
    if (linked_.canClose)
        linked_.canClose(handle_);
    handle_ = VYLAN_NO_HANDLE;
}
