#pragma once

#include <functional>
#include <memory>
#include <optional>

namespace remote {

// Runs work on the GUI thread for a thread that waits for its result, and
// lets the GUI thread release every waiter at once: the GUI thread never
// has to wait for a thread that waits for it.
class GuiCallGate {
public:
    // Hands a function to the GUI thread's event queue.
    using Poster = std::function<void(std::function<void()>)>;

    explicit GuiCallGate(Poster post);
    ~GuiCallGate();
    GuiCallGate(const GuiCallGate&) = delete;
    GuiCallGate& operator=(const GuiCallGate&) = delete;

    // Called off the GUI thread: posts the work and waits until it has run.
    // None when the gate is closed before the work ran (the work then never
    // runs).
    std::optional<int> Call(std::function<int()> work);
    // Called on the GUI thread: the waiting calls return none now, and
    // later calls at once.
    void Close();

private:
    struct State;
    std::shared_ptr<State> state_;
    Poster post_;
};

}  // namespace remote
