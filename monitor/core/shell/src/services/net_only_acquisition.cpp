/*
 * Opens and closes a net without receiving from it. Both stop calls and the destructor end in
 * MonitorNet's StopNet, which is called even when no start came before.
 */
#include "net_only_acquisition.h"

#include "shell/exit_limits.h"
#include "win/messagebox.h"

NetOnlyAcquisition::NetOnlyAcquisition(std::shared_ptr<MonitorNet> net) : net_(std::move(net))
{ }

NetOnlyAcquisition::~NetOnlyAcquisition()
{
    StopReception(exit_limits::kReceiveThread);
}

void NetOnlyAcquisition::StartAcquisition()
{
    // A start while running is ignored, so the net is not opened twice. A failed open leaves
    // running_ false and can be tried again.
    if (!running_)
        running_ = net_->StartNet(false);
}

void NetOnlyAcquisition::StopAcquisition()
{
    StopReception(exit_limits::kReceiveThread);
}

void NetOnlyAcquisition::StopReception(std::chrono::milliseconds limit)
{
    net_->StopNet(limit);
    running_ = false;
}

// Logging is not built yet; a failed logging start leaves no net open.
void NetOnlyAcquisition::StartLoggingFromCommandLine(bool withTrigger)
{
    const char* text =
        withTrigger ? "Trigger start from command line failed:\n" : "Logging start from command line failed:\n";
    win::MessageBox(nullptr, QString::fromLatin1(text) + QStringLiteral("logging is not built yet"),
                    QStringLiteral("Lumora"), win::MB_OK | win::MB_ICONSTOP);
}
