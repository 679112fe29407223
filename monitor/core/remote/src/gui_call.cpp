/*
 * Call queues the work through the poster and sleeps until its own Ticket is done or Close has
 * marked the gate closed for good; one mutex guards both flags. The queued function shares
 * ownership of State and Ticket, so it can still run after the waiter or the gate is gone.
 */
#include "remote/gui_call.h"

#include <condition_variable>
#include <mutex>

namespace remote {

struct GuiCallGate::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
};

namespace {
struct Ticket {
    bool done = false;
    int result = 0;
};
}  // namespace

GuiCallGate::GuiCallGate(Poster post) : state_(std::make_shared<State>()), post_(std::move(post))
{ }

GuiCallGate::~GuiCallGate()
{
    Close();
}

std::optional<int> GuiCallGate::Call(std::function<int()> work)
{
    auto ticket = std::make_shared<Ticket>();
    {
        const std::lock_guard lock(state_->mutex);
        if (state_->closed)
            return std::nullopt;
    }
    // The posted function may run after this call gave up, or never.
    post_([state = state_, ticket, work = std::move(work)] {
        {
            const std::lock_guard lock(state->mutex);
            if (state->closed)
                return;
        }
        // Runs without the mutex: work that itself calls Close would otherwise deadlock.
        const int result = work();
        const std::lock_guard lock(state->mutex);
        ticket->done = true;
        ticket->result = result;
        state->changed.notify_all();
    });
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return ticket->done || state_->closed; });
    // A finished result counts even when the gate was closed meanwhile.
    if (!ticket->done)
        return std::nullopt;
    return ticket->result;
}

void GuiCallGate::Close()
{
    const std::lock_guard lock(state_->mutex);
    state_->closed = true;
    state_->changed.notify_all();
}

}  // namespace remote
