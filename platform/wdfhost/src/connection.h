#pragma once

#include "internal.h"

#include <map>
#include <string>
#include <sys/uio.h>

namespace wdf {

// While a connection's thread handles a request, the answers it makes (to
// any client) are sent when the handling is over: the driver then no longer
// holds the locks that other clients' requests wait for.
class SendsAfterMessage;

// One client on a device socket. Its thread reads requests and hands them to
// the driver; completions come back from any thread and are written at once
// when the socket takes them, else kept until it does. When the client goes,
// its requests are cancelled and its files cleaned up and closed. A request
// the host refuses ends the connection, and so does a client that makes the
// host hold more than kMaxHeldBytes for it (request buffers and answers it
// does not read); other clients keep their service.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    static constexpr size_t kMaxHeldBytes = size_t(wire::kMaxPayload) + (16u << 20);

    Connection(DeviceState& device, int fd);
    ~Connection();

    // The connection's thread: serves the client until it goes, then closes
    // the socket.
    void run();
    // Ends the connection as if the client had gone; returns at once.
    void disconnect();

    // Called by the request's completion.
    void requestCompleted(Request& request, NTSTATUS status);
    // The request's buffer grows by bytes; past the bound, the client is
    // dropped (the request itself still gets its buffer).
    void holdMore(Request& request, size_t bytes);

private:
    bool readMessages();
    bool handleMessage();
    void handleCreate(const wire::MessageHeader& header, std::vector<uint8_t> payload);
    void handleDeviceControl(const wire::MessageHeader& header, std::vector<uint8_t> payload);
    void handleClose(const wire::MessageHeader& header);
    void handleHostControl(const wire::MessageHeader& header);
    void closeFile(const std::shared_ptr<FileRecord>& file);
    void tearDown();
    // Request buffers in flight plus answers the client has not taken.
    size_t heldBytes();
    // Logs why the connection ends; false, for readMessage to return.
    bool refuse(const char* what);

    std::shared_ptr<Request> makeRequest(RequestState::Kind kind, const wire::MessageHeader& header,
                                         std::vector<uint8_t> input, std::shared_ptr<FileRecord> file);
    std::shared_ptr<Request> takeInFlight(uint32_t requestId);
    std::vector<std::shared_ptr<Request>> inFlightRequests();
    // data stays valid while keepAlive (when given) lives.
    void sendCompletion(uint32_t requestId, uint32_t fileId, NTSTATUS status, size_t information, const uint8_t* data,
                        size_t length, std::shared_ptr<Request> keepAlive = nullptr);
    void send(iovec (&parts)[2]);

    friend class SendsAfterMessage;
    void flushBacklog();

    DeviceState& device_;
    int fd_;  // -1 once closed; changes under writeMutex_
    const int wakeFd_;
    std::atomic<size_t> requestBytes_{0};  // buffers of the requests in flight

    std::mutex mutex_;  // files_, inFlight_, nextFileId_
    std::condition_variable inFlightChanged_;
    std::map<uint32_t, std::shared_ptr<FileRecord>> files_;
    std::map<uint32_t, std::shared_ptr<Request>> inFlight_;
    uint32_t nextFileId_ = 1;

    // Received and not yet handled; only the connection's thread touches it.
    static constexpr size_t kInboxSize = 64 * 1024;
    std::vector<uint8_t> inbox_ = std::vector<uint8_t>(kInboxSize);
    size_t inboxStart_ = 0;
    size_t inboxEnd_ = 0;

    std::mutex writeMutex_;
    std::string backlog_;
    bool dead_ = false;  // no more answers: the client went or was dropped
};

}  // namespace wdf
