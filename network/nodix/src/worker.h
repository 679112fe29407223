#pragma once

#include "client_table.h"
#include "transport.h"

#include "qorm/qorm.h"

#include <atomic>

namespace nodix {

// The thread that receives in callback mode: it stores device replies and
// reports replies, acknowledgements and rejections through the callback.
class Worker {
public:
    Worker(Transport& transport, ClientTable& clients) : transport_(transport), clients_(clients) { }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // False when the thread or its hand-shake cannot be made.
    bool start(NodixCallback callback);
    // Asks the thread to stop after its current receive (at most a second)
    // and waits until it has ended; no callback runs after this returns.
    void stop();

private:
    static void run(void* self);
    void loop();
    void handle(std::span<const uint8_t> datagram);
    void markFinished();

    Transport& transport_;
    ClientTable& clients_;
    NodixCallback callback_ = nullptr;
    std::atomic<bool> stopRequested_ = false;
    bool running_ = false;
    // qorm threads are detached: the thread says it has ended through these.
    QormThread thread_{};
    QormMutex finishMutex_{};
    QormCond finishCondition_{};
    bool finished_ = false;
};

}  // namespace nodix
