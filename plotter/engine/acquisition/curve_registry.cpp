/*
 * Keeps one acquisition thread per net number and drives them as a group. Curves are registered
 * first, then all nets are opened before the first thread starts, and stopping empties the
 * registry, so curves must be registered again for another run.
 */
#include "acquisition/curve_registry.h"

#include "acquisition/read_curve_data_thread.h"
#include "curves/curve_channel.h"

CurveRegistry& curveRegistry()
{
    static CurveRegistry registry;
    return registry;
}

void registerCurve(CurveRegistry& registry, const std::shared_ptr<CurveChannel>& channel)
{
    if (!channel)
        return;
    // Indexing inserts a null entry for a new net, which the reference then fills in place.
    std::unique_ptr<ReadCurveDataThread>& thread = registry[channel->net()];
    if (!thread)
        thread = std::make_unique<ReadCurveDataThread>(channel->net());
    thread->addCurve(channel);
}

bool startAllAcquisition(CurveRegistry& registry, double runStart, QString& errorText)
{
    for (auto& [net, thread] : registry) {
        // On a failure no thread has been started, but nets opened earlier in the loop remain
        // open.
        thread->setRunStart(runStart);
        if (!thread->openNet(errorText))
            return false;
    }
    for (auto& [net, thread] : registry)
        thread->start();
    return true;
}

void closeAllNets(CurveRegistry& registry)
{
    for (auto& [net, thread] : registry)
        thread->closeNet();
}

void stopAllAcquisition(CurveRegistry& registry)
{
    closeAllNets(registry);
    for (auto& [net, thread] : registry) {
        thread->closeNet();
        // A thread that did not end keeps its object (and its channels) alive.
        if (!thread->stop())
            static_cast<void>(thread.release());
    }
    registry.clear();
}

double netHardwareTimeNow(const CurveRegistry& registry, int net)
{
    const auto it = registry.find(net);
    return it == registry.end() ? 0.0 : it->second->hardwareTimeNow();
}
