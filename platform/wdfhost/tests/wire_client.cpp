/*
 * Speaks the host's wire protocol over one socket that the object owns from constructor to
 * destructor. Requests get rising ids from send and are written as an encoded header followed by
 * the input bytes; receive reads one completion back the same way, header first. call and open are
 * built on these two and expect one request at a time, while sendRaw lets a caller choose every
 * header field.
 */
#include "wire_client.h"

#include "wdfhost/wire_socket.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace wdf;

WireClient::WireClient(const std::filesystem::path& socket)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // When the time runs out fd_ keeps its initial -1, which connected() reports as false.
    while (std::chrono::steady_clock::now() < deadline) {
        fd_ = wire::connectSocket(socket);
        if (fd_ >= 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

WireClient::~WireClient()
{
    if (fd_ >= 0)
        close(fd_);
}

uint32_t WireClient::send(wire::Kind kind, uint32_t fileId, uint32_t code, const std::vector<uint8_t>& input,
                          uint32_t outputLength)
{
    wire::MessageHeader header;
    header.kind = uint32_t(kind);
    header.requestId = nextRequestId_++;
    header.fileId = fileId;
    header.controlCode = code;
    header.inputLength = uint32_t(input.size());
    header.outputLength = outputLength;
    const auto encoded = wire::encode(header);
    std::string bytes(encoded.begin(), encoded.end());
    bytes.append(input.begin(), input.end());
    wire::sendAll(fd_, bytes.data(), bytes.size());
    return header.requestId;
}

bool WireClient::sendRaw(const wire::MessageHeader& header, const std::vector<uint8_t>& payload)
{
    const auto encoded = wire::encode(header);
    std::string bytes(encoded.begin(), encoded.end());
    bytes.append(payload.begin(), payload.end());
    return wire::sendAll(fd_, bytes.data(), bytes.size());
}

bool WireClient::closedByHost(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        // Waits in slices of 100 ms so that the deadline is checked again between them.
        pollfd fds{fd_, POLLIN, 0};
        if (poll(&fds, 1, 100) <= 0)
            continue;
        uint8_t discard[4096];
        // Completions still arriving are thrown away here, so they cannot be received afterwards.
        const ssize_t got = recv(fd_, discard, sizeof discard, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
            return true;
    }
    return false;
}

std::optional<WireClient::Completion> WireClient::receive(int timeoutMs)
{
    pollfd fds{fd_, POLLIN, 0};
    if (poll(&fds, 1, timeoutMs) <= 0)
        return std::nullopt;
    uint8_t raw[wire::kHeaderSize];
    if (!wire::receiveAll(fd_, raw, sizeof raw))
        return std::nullopt;
    // In a completion outputLength is the number of data bytes that follow the header.
    const auto header = wire::decode(raw);
    Completion completion{header.requestId, header.fileId, header.status, std::vector<uint8_t>(header.outputLength)};
    if (!wire::receiveAll(fd_, completion.data.data(), completion.data.size()))
        return std::nullopt;
    return completion;
}

std::optional<WireClient::Completion> WireClient::call(wire::Kind kind, uint32_t fileId, uint32_t code,
                                                       const std::vector<uint8_t>& input, uint32_t outputLength)
{
    // The returned request id is not compared, so an unread earlier completion would be taken for
    // this answer.
    send(kind, fileId, code, input, outputLength);
    return receive();
}

uint32_t WireClient::open()
{
    const auto completion = call(wire::Kind::Create, 0, 0);
    return completion && completion->status == 0 ? completion->fileId : 0;
}
