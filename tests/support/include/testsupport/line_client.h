#pragma once

#include <cstdint>
#include <string>

namespace orvek::test {

// A TCP client of a line server on 127.0.0.1: lines end in CR LF, and a read
// waits at most a minute so that a silent server fails the test instead of
// hanging it.
class LineClient {
public:
    explicit LineClient(std::uint16_t port);
    ~LineClient();
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;

    bool connected() const { return connected_; }
    // false when not all bytes went out.
    bool send(const std::string& bytes) const;
    // The next answer line without its CR LF; "" when the connection ended.
    std::string line();
    // Sends the command with CR LF and returns the answer line.
    std::string ask(const std::string& command);
    // The server closed the connection (after whatever it still sent).
    bool closedByServer();
    void close();

private:
    int socket_ = -1;
    bool connected_ = false;
    std::string received_;
};

// A port of 127.0.0.1 that no one listens on at this moment.
std::uint16_t freeLoopbackPort();

}  // namespace orvek::test
