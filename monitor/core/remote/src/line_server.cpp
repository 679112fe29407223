/*
 * Start binds the listener and launches the accept thread, which gives each connection a detached
 * thread running serve. That thread cuts the received bytes into lines, passes them to the
 * callback under lineMutex and sends the answers back. The threads share State by shared_ptr, so a
 * client thread that outlives the wait in Stop still has valid data. Stopping runs in a fixed
 * order: set the flag, wake and join the accept thread, close the listener, then shut down the
 * clients and wait for their count to reach zero.
 */
#include "remote/line_server.h"

#include "remote/line_splitter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace remote {

namespace {

constexpr std::size_t kReceiveBlock = 1024;
constexpr const char* kLineTooLong = "-1:ERROR:line too long\r\n";
constexpr std::chrono::milliseconds kAcceptRetry{100};

// send may take just part of the text, so the rest is sent in further rounds. MSG_NOSIGNAL turns a
// connection closed by the peer into an error return instead of a SIGPIPE that could end the
// process.
bool sendAll(int socket, const std::string& text)
{
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t count = ::send(socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        sent += std::size_t(count);
    }
    return true;
}

// Failures of accept that pass (a client gone before it was taken, a
// moment without descriptors or memory).
bool isPassingAcceptError(int error)
{
    return error == EINTR || error == ECONNABORTED || error == EMFILE || error == ENFILE || error == ENOBUFS ||
           error == ENOMEM || error == EPROTO;
}

}  // namespace

struct LineServer::State {
    std::uint32_t address = htonl(INADDR_LOOPBACK);
    bool addressValid = true;
    std::uint16_t port = 0;

    // Start sets running and Stop clears it; stopping is raised by StopAccept and cleared by the
    // next Start. Both are atomic because threads read them without a lock.
    std::atomic<bool> running{false};
    std::atomic<bool> stopping{false};
    int listener = -1;
    std::uint16_t boundPort = 0;
    std::thread acceptThread;

    // Serialises the lines of all clients.
    std::mutex lineMutex;
    Callback callback;

    // The sockets of running client threads, so that a stop can shut them down.
    mutable std::mutex clientMutex;
    std::condition_variable clientsEnded;
    std::set<int> clients;
    int clientCount = 0;

    void serve(int socket);
    void endClient(int socket);
};

void LineServer::State::serve(int socket)
{
    LineSplitter splitter;
    char buffer[kReceiveBlock + 1];
    for (;;) {
        const ssize_t count = ::recv(socket, buffer, kReceiveBlock, 0);
        if (count < 0 && errno == EINTR)
            continue;
        // Zero means that the peer closed its side. Bytes that arrive after a stop request are
        // dropped here.
        if (count <= 0 || stopping)
            break;
        splitter.Append(buffer, std::size_t(count));
        while (const auto line = splitter.Next()) {
            std::string answer;
            {
                const std::lock_guard lock(lineMutex);
                // Tested again under the mutex, since a stop may have come while this thread
                // waited for another client's line.
                if (callback && !stopping)
                    answer = callback(*line);
            }
            if (!answer.empty() && !sendAll(socket, answer + "\r\n"))
                return endClient(socket);
        }
        // Checked after the complete lines are taken out, so a large batch of short lines passes
        // and just an unfinished line counts against the limit.
        if (splitter.Overflowed()) {
            sendAll(socket, kLineTooLong);
            break;
        }
    }
    endClient(socket);
}

void LineServer::State::endClient(int socket)
{
    ::shutdown(socket, SHUT_RDWR);
    // Closing and erasing happen under one lock. Otherwise Stop could shut down a descriptor
    // number that the system has already given to something else.
    const std::lock_guard lock(clientMutex);
    ::close(socket);
    clients.erase(socket);
    --clientCount;
    clientsEnded.notify_all();
}

LineServer::LineServer() : state_(std::make_shared<State>())
{ }

LineServer::~LineServer()
{
    Stop(std::chrono::seconds(5));
}

void LineServer::SetPort(std::int32_t port)
{
    state_->port = std::uint16_t(port);
}

void LineServer::SetInterface(const std::string& address)
{
    in_addr parsed{};
    state_->addressValid = address.empty() || ::inet_pton(AF_INET, address.c_str(), &parsed) == 1;
    state_->address = address.empty() ? htonl(INADDR_LOOPBACK) : parsed.s_addr;
}

bool LineServer::Start(Callback callback)
{
    State& state = *state_;
    // After StopAccept alone the accept thread is still joinable, so a new start is refused until
    // Stop has joined it.
    if (state.running || state.acceptThread.joinable() || !state.addressValid)
        return false;
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return false;
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = state.address;
    address.sin_port = htons(state.port);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, SOMAXCONN) != 0) {
        ::close(listener);
        return false;
    }
    // Reads the bound address back, because with port 0 the system picks the port at bind.
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    state.boundPort = ntohs(address.sin_port);
    {
        const std::lock_guard lock(state.lineMutex);
        state.callback = std::move(callback);
    }
    // The flag and the listener must be set before the thread starts: acceptLoop ends at once when
    // it sees stopping.
    state.stopping = false;
    state.listener = listener;
    try {
        state.acceptThread = std::thread([this] { acceptLoop(); });
    } catch (const std::system_error&) {
        ::close(listener);
        state.listener = -1;
        return false;
    }
    state.running = true;
    return true;
}

void LineServer::acceptLoop()
{
    const std::shared_ptr<State> state = state_;
    while (!state->stopping) {
        const int client = ::accept4(state->listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (state->stopping || !isPassingAcceptError(errno))
                break;
            // When descriptors or memory run out, the connection can stay queued and accept would
            // fail again immediately; the pause prevents a busy loop.
            if (errno != EINTR && errno != ECONNABORTED)
                std::this_thread::sleep_for(kAcceptRetry);
            continue;
        }
        // Held until the client is registered, so a thread that ends at once waits in endClient
        // and cannot erase its socket before it was inserted.
        const std::lock_guard lock(state->clientMutex);
        if (state->stopping) {
            ::close(client);
            break;
        }
        try {
            std::thread([state, client] { state->serve(client); }).detach();
        } catch (const std::system_error&) {
            ::close(client);
            continue;
        }
        state->clients.insert(client);
        ++state->clientCount;
    }
}

bool LineServer::IsRunning() const
{
    return state_->running && !state_->stopping;
}

void LineServer::StopAccept()
{
    State& state = *state_;
    // exchange lets just the first caller shut the listener down; later calls return here.
    if (state.stopping.exchange(true) || state.listener < 0)
        return;
    // Ends the blocked accept; new connections are refused from now on.
    ::shutdown(state.listener, SHUT_RDWR);
}

bool LineServer::Stop(std::chrono::milliseconds limit)
{
    State& state = *state_;
    StopAccept();
    // Joined before the close, so accept4 never works on a closed descriptor, and no client can be
    // added after this point.
    if (state.acceptThread.joinable())
        state.acceptThread.join();
    if (state.listener >= 0) {
        ::close(state.listener);
        state.listener = -1;
    }
    state.running = false;
    std::unique_lock lock(state.clientMutex);
    // Shut down but not closed: the blocked recv returns, and the client's own thread closes the
    // socket in endClient.
    for (const int client : state.clients)
        ::shutdown(client, SHUT_RDWR);
    // The wait releases clientMutex, which the ending threads need to lower the count.
    return state.clientsEnded.wait_for(lock, limit, [&] { return state.clientCount == 0; });
}

std::uint16_t LineServer::Port() const
{
    return state_->boundPort;
}

int LineServer::ClientCount() const
{
    const std::lock_guard lock(state_->clientMutex);
    return state_->clientCount;
}

}  // namespace remote
