/*
 * Carries the nodix library's reports to the GUI thread and drives discovery. init() registers the
 * static callback, which posts each report as a NodixEvent to the one object in receiver;
 * customEvent() later turns it into a signal on that object's own thread. Discovery is a single
 * enumeration or one repeated by the timer, with a progress count emitted alongside. Since
 * receiver is shared by the whole process, only one nodix object can be served at a time.
 */
#include "nodix_discovery.h"

#include "nodix/nodix.h"

#include <QCoreApplication>

#include <atomic>

namespace {

constexpr int kDiscoveryIntervalMs = 1000;
constexpr int kProgressSteps = 10;

// The object the library's callback posts to; the library's cleanup ends
// every callback before the object goes.
std::atomic<nodix*> receiver = nullptr;

}  // namespace

nodix::nodix(QObject* parent) : QObject(parent)
{
    timer_.setInterval(kDiscoveryIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &nodix::timeout);
}

nodix::~nodix()
{
    if (opened_)
        nodixCleanup();
    receiver = nullptr;
}

int nodix::init(int maxClients)
{
    // Set before nodixInit, so that a callback arriving while the library opens already finds its
    // target.
    receiver = this;
    const int result = nodixInit(maxClients, &nodix::nodixCallback);
    opened_ = result == NODIX_OK;
    if (!opened_)
        qWarning("nodixInit failed with %d", result);
    return result;
}

int nodix::nodixCallback(int reason, int index, int)
{
    // The event queue takes ownership of the event, and posting is allowed from any thread.
    if (nodix* target = receiver)
        QCoreApplication::postEvent(target, new NodixEvent(reason, index));
    return 0;
}

void nodix::customEvent(QEvent* event)
{
    const int type = event->type();
    // The static_cast below relies on this range check, as other custom events are not NodixEvent
    // objects.
    if (type < NodixEventBase || type > kNodixEventLast)
        return;
    const int index = static_cast<NodixEvent*>(event)->index();
    switch (type - NodixEventBase) {
    case NODIX_REASON_DISCOVERED:
        emit discovered_indian(index);
        break;
    case NODIX_REASON_ACK:
        emit ack_indian(index, true);
        break;
    case NODIX_REASON_NACK:
        emit ack_indian(index, false);
        break;
    default:
        break;
    }
}

void nodix::discover_start(bool continuous)
{
    progress_ = 0;
    nodixEnumerate(0, 0);
    if (continuous) {
        progress_ = 1;
        timer_.start();
    }
    emit discover_progress(progress_);
}

void nodix::discover_stop()
{
    timer_.stop();
    progress_ = 0;
    emit discover_progress(progress_);
}

void nodix::timeout()
{
    nodixEnumerate(0, 0);
    // Continuous discovery starts at 1, counts up to 10, then shows 0 for one tick before it
    // begins again.
    progress_ = progress_ >= kProgressSteps ? 0 : progress_ + 1;
    emit discover_progress(progress_);
}
