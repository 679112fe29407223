#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The remote-control line server: a listening TCP socket, an accept thread
// and one thread per client. Lines from all clients are answered one at a
// time under one mutex.
namespace remote {

class LineServer {
public:
    // The answer to a line ("" sends nothing); called under the server's mutex.
    using Callback = std::function<std::string(const std::string& line)>;

    LineServer();
    ~LineServer();
    LineServer(const LineServer&) = delete;
    LineServer& operator=(const LineServer&) = delete;

    void SetPort(std::int32_t port);
    // The IPv4 address to listen on; empty for the loopback interface. A text
    // that is not an address makes the next start fail.
    void SetInterface(const std::string& address);

    // Binds, listens and starts accepting; false (nothing left open) when
    // any of it fails or the server already runs.
    bool Start(Callback callback);
    // Accepting and no stop requested.
    bool IsRunning() const;
    // Stops accepting and passing lines on: the listening socket is shut
    // down and closed. Safe to call more than once.
    void StopAccept();
    // The whole stop: every client socket is shut down, which ends their
    // blocked receives; waits at most limit for the client threads. False
    // when one had not ended by then.
    bool Stop(std::chrono::milliseconds limit);

    // The port listened on (the one chosen by the system for port 0).
    std::uint16_t Port() const;
    // Clients whose threads still run.
    int ClientCount() const;

private:
    struct State;
    void acceptLoop();

    std::shared_ptr<State> state_;
};

}  // namespace remote
