/*
 * Runs the receive loop on a thread of its own and turns packets into callbacks. The mutex and
 * condition exist before the thread that uses them; stop raises an atomic flag and then waits on
 * them for the thread's finish mark. Callbacks run on that thread, so stop must not be called from
 * one, as it would wait for itself.
 */
#include "worker.h"

#include "diagnostics.h"

namespace nodix {
namespace {

constexpr int kReceiveTimeoutMs = 1000;
constexpr int32_t kWorkerPriority = 15;

}  // namespace

bool Worker::start(NodixCallback callback)
{
    if (qormMutexInit(&finishMutex_) != 0)
        return false;
    if (qormCondInit(&finishCondition_) != 0) {
        qormMutexDestroy(&finishMutex_);
        return false;
    }
    callback_ = callback;
    stopRequested_ = false;
    finished_ = false;
    const QormThreadAttr attributes{kWorkerPriority, 0, QORM_STACK_DEFAULT, "NODIX"};
    if (qormThreadCreate(&thread_, &attributes, &Worker::run, this) != 0) {
        qormCondDestroy(&finishCondition_);
        qormMutexDestroy(&finishMutex_);
        callback_ = nullptr;
        return false;
    }
    running_ = true;
    return true;
}

void Worker::stop()
{
    if (!running_)
        return;
    stopRequested_ = true;
    qormMutexLock(&finishMutex_);
    // The loop covers a stray wake-up and also a thread that finished before the wait began.
    while (!finished_)
        qormCondWait(&finishCondition_, &finishMutex_);
    qormMutexUnlock(&finishMutex_);
    qormCondDestroy(&finishCondition_);
    qormMutexDestroy(&finishMutex_);
    callback_ = nullptr;
    running_ = false;
}

void Worker::run(void* self)
{
    auto* worker = static_cast<Worker*>(self);
    worker->loop();
    worker->markFinished();
}

void Worker::markFinished()
{
    qormMutexLock(&finishMutex_);
    finished_ = true;
    qormCondSignal(&finishCondition_);
    qormMutexUnlock(&finishMutex_);
}

void Worker::loop()
{
    while (!stopRequested_) {
        const Transport::Received received = transport_.receive(kReceiveTimeoutMs);
        // A failed receive is reported and the loop goes on; only the stop flag ends it.
        if (received.result < 0)
            printError(-received.result, "recvFromAll{1}");
        else if (!received.datagram.empty() && !stopRequested_)
            handle(received.datagram);
    }
}

void Worker::handle(std::span<const uint8_t> datagram)
{
    if (!isPacket(datagram))
        return;
    switch (packetType(datagram)) {
    case NODIX_TYPE_REPLY:
        // Stored first, so the reported index can already be looked up. A full table gives -1 and
        // no callback.
        if (const int index = clients_.store(datagram); index > 0)
            callback_(NODIX_REASON_DISCOVERED, index, 0);
        break;
    case NODIX_TYPE_ACK:
    case NODIX_TYPE_NACK:
        // The index is 0 for a device the table does not hold.
        callback_(packetType(datagram), clients_.indexOf(packetMac(datagram)), 0);
        break;
    default:
        break;
    }
}

}  // namespace nodix
