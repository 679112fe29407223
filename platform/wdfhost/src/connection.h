#pragma once

#include "internal.h"

#include <map>
#include <string>

namespace wdf {

// One client on a device socket. Its thread reads requests and hands them to
// the driver; completions come back from any thread and are written at once
// when the socket takes them, else kept until it does. When the client goes,
// its requests are cancelled and its files cleaned up and closed.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(DeviceState& device, int fd);
    ~Connection();

    void startThread();
    // Ends the connection as if the client had gone; returns at once.
    void disconnect();
    void join();
    bool finished() const { return finished_; }

    // Called by the request's completion.
    void requestCompleted(Request& request, NTSTATUS status);

private:
    void run();
    bool readMessage();
    void handleCreate(const wire::MessageHeader& header, std::vector<uint8_t> payload);
    void handleDeviceControl(const wire::MessageHeader& header, std::vector<uint8_t> payload);
    void handleClose(const wire::MessageHeader& header);
    void handleHostControl(const wire::MessageHeader& header);
    void closeFile(const std::shared_ptr<FileRecord>& file);
    void tearDown();

    std::shared_ptr<Request> makeRequest(RequestState::Kind kind, const wire::MessageHeader& header,
                                         std::vector<uint8_t> input, std::shared_ptr<FileRecord> file);
    std::shared_ptr<Request> takeInFlight(uint32_t requestId);
    std::vector<std::shared_ptr<Request>> inFlightRequests();
    void sendCompletion(uint32_t requestId, uint32_t fileId, NTSTATUS status, size_t information, const uint8_t* data,
                        size_t length);
    void send(const std::string& bytes);
    void flushBacklog();

    DeviceState& device_;
    const int fd_;
    const int wakeFd_;
    std::thread thread_;
    std::atomic<bool> finished_{false};

    std::mutex mutex_;  // files_, inFlight_, nextFileId_
    std::condition_variable inFlightChanged_;
    std::map<uint32_t, std::shared_ptr<FileRecord>> files_;
    std::map<uint32_t, std::shared_ptr<Request>> inFlight_;
    uint32_t nextFileId_ = 1;

    std::mutex writeMutex_;
    std::string backlog_;
    bool dead_ = false;
};

}  // namespace wdf
