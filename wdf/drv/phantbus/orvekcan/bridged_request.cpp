#include "bridged_request.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace orvekcan {
namespace {

// The link between the two requests. Whoever hands the result back first
// (the core's completion, or the framework's cancel routine finding the
// core's request completed) is the only one that touches the framework
// request from then on: it may be gone the moment it is completed.
struct Bridge {
    wdf::Request* framework;
    std::weak_ptr<phantbus::Request> core;
    bool cancelable = false;
    std::atomic<bool> handedBack{false};
};

// The core works on the framework request's input itself, not on a copy.
std::vector<uint8_t> inputOf(wdf::Request& request)
{
    auto input = request.takeInput();
    input.resize(request.inputLength());
    return input;
}

// The core's buffer becomes the framework request's output as it is: it
// holds what the core wrote, however much room the caller offered.
void handBack(Bridge& bridge, phantbus::Request& done)
{
    if (bridge.handedBack.exchange(true))
        return;
    wdf::Request& request = *bridge.framework;
    if (bridge.cancelable)
        request.unmarkCancelable();
    if (request.outputLength() > 0 && wdf::NT_SUCCESS(done.status()))
        request.provideOutput(done.takeBuffer());
    request.completeWithInformation(done.status(), done.information());
}

std::shared_ptr<phantbus::Request> makeBridged(wdf::Request& request, const std::shared_ptr<Bridge>& bridge)
{
    auto core = phantbus::Request::create(inputOf(request), request.outputLength(),
                                          [bridge](phantbus::Request& done) { handBack(*bridge, done); });
    bridge->core = core;
    return core;
}

}  // namespace

uint8_t* requestBuffer(wdf::Request& request)
{
    void* buffer = nullptr;
    if (request.inputLength() > 0)
        request.retrieveInputBuffer(0, &buffer, nullptr);
    else if (request.outputLength() > 0)
        request.retrieveOutputBuffer(0, &buffer, nullptr);
    return static_cast<uint8_t*>(buffer);
}

std::shared_ptr<phantbus::Request> bridgeRequest(wdf::Request& request)
{
    auto bridge = std::make_shared<Bridge>();
    bridge->framework = &request;
    return makeBridged(request, bridge);
}

std::shared_ptr<phantbus::Request> bridgeCancelableRequest(wdf::Request& request)
{
    auto bridge = std::make_shared<Bridge>();
    bridge->framework = &request;
    bridge->cancelable = true;
    auto core = makeBridged(request, bridge);
    // The core's cancel routine ends its request now, or, for a write whose
    // frames are on their way, when the last of them completes. A cancel
    // that comes before the core marked its request makes the core refuse it.
    const wdf::NTSTATUS marked = request.markCancelable([bridge](wdf::Request&) {
        const auto cancelled = bridge->core.lock();
        if (!cancelled)
            return;  // completed and handed back already
        cancelled->cancel();
        if (cancelled->completed())
            handBack(*bridge, *cancelled);
    });
    if (marked == wdf::STATUS_CANCELLED) {
        bridge->handedBack = true;
        request.complete(wdf::STATUS_CANCELLED);
        return nullptr;
    }
    return core;
}

std::shared_ptr<phantbus::Request> inputOnlyRequest(wdf::Request& request)
{
    return phantbus::Request::create(inputOf(request), 0, [](phantbus::Request&) {});
}

}  // namespace orvekcan
