/*
 * Plays the server end of a binary TCP protocol for one client at a time, on a thread of its own.
 * serve() accepts a client, and handleClient() cuts its stream into records for handleCommand()
 * and handleFrame(), which log them and answer through writeAll(). Test threads send through
 * writeAll() too, so sendMutex_ keeps records whole, while mutex_ guards client_, the logs and the
 * bit rate and identifiers. Where both are held, sendMutex_ is taken first. A byte in the wake_
 * pipe gets the thread out of poll() for a stop or a drop.
 */
#include "gateway_sim.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace gatewaysim {
namespace {

// Numbers travel high byte first. Putting them together byte by byte makes the host's byte order
// and the alignment of p irrelevant: 00 00 01 02 gives 258.
uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t get16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}
void put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}
void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8), p[1] = uint8_t(v);
}

constexpr uint32_t kCecm = 0x4345434D, kCrxm = 0x4352584D, kCtxm = 0x4354584D;

}  // namespace

GatewaySim::GatewaySim()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the kernel picks a free one, which getsockname() reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0)
        throw std::runtime_error("gateway simulator: no socket on 127.0.0.1");
    port_ = ntohs(address.sin_port);
    // Started last, because serve() uses the listener and the pipe at once.
    thread_ = std::thread([this] { serve(); });
}

GatewaySim::~GatewaySim()
{
    // Set before the byte is written, so that the woken thread sees it. The descriptors are closed
    // after the join, since the thread polls them until then.
    stop_ = true;
    (void)!::write(wake_[1], "x", 1);
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void GatewaySim::serve()
{
    while (!stop_) {
        pollfd descriptors[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(descriptors, 2, -1) <= 0 || stop_)
            continue;
        // A drop can leave its byte here when no client is being served. Unread, it would make
        // every later poll() return at once.
        if (descriptors[1].revents) {
            char byte;
            (void)!::read(wake_[0], &byte, 1);
            continue;
        }
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Small replies leave at once instead of waiting for earlier data to be acknowledged.
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ++connections_;
        {
            std::lock_guard lock(mutex_);
            client_ = client;
        }
        handleClient(client);
        {
            // Waits for a sender that has already copied client_. Later senders find -1, so none
            // writes to the descriptor number after it is closed and perhaps used again.
            std::lock_guard sendLock(sendMutex_);
            std::lock_guard lock(mutex_);
            client_ = -1;
        }
        ::close(client);
    }
}

// Reads records until the peer goes, a drop is asked for, or a stop.
void GatewaySim::handleClient(int client)
{
    // Holds the bytes of a record that is not complete yet from one recv() to the next.
    std::vector<uint8_t> pending;
    uint8_t chunk[65536];
    while (!stop_) {
        pollfd descriptors[2] = {{client, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(descriptors, 2, -1) <= 0)
            continue;
        if (descriptors[1].revents) {
            char byte;
            (void)!::read(wake_[0], &byte, 1);
            // dropConnection() sets client_ to -1 before it writes the byte. If client_ is
            // unchanged, the loop condition decides whether this was a stop.
            std::lock_guard lock(mutex_);
            if (client_ != client)
                return;  // dropped on command
            continue;
        }
        const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
        if (got <= 0)
            return;
        // The bytes are still taken from the socket, so the client can go on sending, but they are
        // neither logged nor answered.
        if (silent)
            continue;
        pending.insert(pending.end(), chunk, chunk + got);
        size_t offset = 0;
        for (;;) {
            const size_t left = pending.size() - offset;
            if (left < 4)
                break;
            const uint8_t* record = pending.data() + offset;
            const uint32_t magic = get32(record);
            size_t size = 0;
            if (magic == kCecm) {
                // The payload length stands at offset 16, so the 24-byte header must be there
                // first. A payload of 4 bytes makes a record of 28.
                if (left < 24)
                    break;
                size = 24 + get32(record + 16);
                if (size > 24 + 1024)
                    return;
            } else if (magic == kCtxm) {
                size = 36;
            } else {
                return;  // out of step: a real gateway gives up too
            }
            if (left < size)
                break;
            if (magic == kCecm)
                handleCommand(record, size);
            else
                handleFrame(record);
            offset += size;
        }
        // Finished records go and the start of the next one stays: 50 bytes that begin with one
        // 36-byte frame leave 14.
        pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(offset));
    }
}

// Logs the request, applies it and sends a reply made of the request's first 16 bytes, the length
// of the reply's payload, a zero word and the payload. A code that has no case below is answered
// with the 24-byte header alone.
bool GatewaySim::handleCommand(const uint8_t* record, size_t size)
{
    const uint32_t code = get32(record + 8);
    const uint8_t* payload = record + 24;
    std::vector<uint8_t> reply(24);
    {
        // Released before the delay and the write: writeAll() locks mutex_ itself, and tests can
        // read the state meanwhile.
        std::lock_guard lock(mutex_);
        commands_.emplace_back(record, record + size);
        switch (code) {
        case 2:
            bitrate_ = get32(payload);
            break;
        case 3:
            reply.resize(28);
            put32(reply.data() + 24, bitrate_);
            break;
        case 4:
            // A payload of 40 bytes; the offsets below are the 24 header bytes plus the place in
            // the payload.
            reply.resize(64);
            put16(reply.data() + 24 + 10, 0x0102);
            put16(reply.data() + 24 + 12, 0x0304);
            put16(reply.data() + 24 + 14, 0x0506);
            std::memcpy(reply.data() + 24 + 16, "WIRAGO-SIM-001", 14);
            put16(reply.data() + 24 + 30, features);
            reply[24 + 32] = 0x07;
            break;
        case 5:
            reply.resize(28);
            put32(reply.data() + 24, sessionNumber);
            break;
        case 6:
            // The unanswered request is in the log all the same.
            if (!answerKeepAlive)
                return true;
            break;
        case 7:
            identifiers_.insert(get32(payload));
            break;
        case 8:
            identifiers_.erase(get32(payload));
            break;
        case 10:
            reply.resize(28);
            put32(reply.data() + 24, 0x12345678);
            break;
        case 11:  // echoes the request and 16 bytes more
            // A payload of 10 bytes gets 26 back, the last 16 of them zero; one of 1020 gets 1024,
            // the upper limit.
            reply.resize(24 + std::min<size_t>(size - 24 + 16, 1024));
            std::memcpy(reply.data() + 24, payload, size - 24);
            break;
        default:
            break;
        }
    }
    std::memcpy(reply.data(), record, 16);
    put32(reply.data() + 16, uint32_t(reply.size() - 24));
    put32(reply.data() + 20, 0);
    // The wait is on the reading thread, so records that follow are held up as well.
    if (const int delay = replyDelayMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    writeAll(reply.data(), reply.size());
    return true;
}

void GatewaySim::handleFrame(const uint8_t* record)
{
    Frame frame;
    frame.type = record[8];
    frame.id = get32(record + 4);
    frame.len = uint8_t(get16(record + 12));
    std::memcpy(frame.data, record + 14, 8);
    frame.tag = get16(record + 22);
    {
        std::lock_guard lock(mutex_);
        ++frameCount_;
        // The log stops at 100000 frames, which bounds its memory, while frameCount_ goes on
        // counting.
        if (frames_.size() < 100000)
            frames_.push_back(frame);
    }
    if (!echoFrames || (frame.type != 0 && frame.type != 15))
        return;
    uint8_t reply[36] = {};
    put32(reply, kCrxm);
    // Identifier, length, data and tag come back as they were sent; the type and the last eight
    // bytes are then overwritten.
    std::memcpy(reply + 4, record + 4, 32);
    put32(reply + 28, 0);
    put32(reply + 32, 0x1000);
    // Type 0 comes back as 5 and type 15 as 16; when frames are refused they come back as 12 and
    // 17.
    reply[8] = refuseFrames ? (frame.type == 0 ? 12 : 17) : (frame.type == 0 ? 5 : 16);
    writeAll(reply, sizeof reply);
}

void GatewaySim::writeAll(const uint8_t* bytes, size_t size)
{
    // Held until the last byte is out, so an echo and a test's own frame cannot mix. mutex_ is
    // held just to copy client_, so the state stays readable while send() blocks.
    std::lock_guard lock(sendMutex_);
    int client = -1;
    {
        std::lock_guard state(mutex_);
        client = client_;
    }
    size_t done = 0;
    // send() may take a part of the bytes, so the loop goes on from there. Without a client the
    // bytes are dropped silently.
    while (client >= 0 && done < size) {
        const ssize_t sent = ::send(client, bytes + done, size - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        done += size_t(sent);
    }
}

void GatewaySim::dropConnection()
{
    std::lock_guard sendLock(sendMutex_);
    std::lock_guard lock(mutex_);
    // Shut down but not closed: serve() closes the descriptor once handleClient() has returned.
    if (client_ >= 0)
        ::shutdown(client_, SHUT_RDWR);
    client_ = -1;
    (void)!::write(wake_[1], "x", 1);
}

void GatewaySim::restartWithoutBitrate()
{
    {
        // Cleared before the drop, so a client that reconnects at once already meets the empty
        // state. The bit rate goes back to the value it has at construction.
        std::lock_guard lock(mutex_);
        bitrate_ = 0x7FFFFFFF;
        identifiers_.clear();
    }
    dropConnection();
}

void GatewaySim::sendBytes(const std::vector<uint8_t>& bytes)
{
    writeAll(bytes.data(), bytes.size());
}

void GatewaySim::sendFrame(uint8_t type, uint32_t id, uint8_t len, const uint8_t* data, uint16_t tagOrLost,
                           uint64_t timestamp)
{
    uint8_t record[36] = {};
    put32(record, kCrxm);
    record[8] = type;
    // The type decides where the identifier goes. For types 15 and 16, 0x12345678 puts 0x1234 at
    // offset 10 and 0x5678 at offset 24; types 13 and 10 put the low seven bits at 24; the others
    // put 16 bits at 10.
    if (type == 15 || type == 16) {
        put16(record + 10, uint16_t(id >> 16));
        put16(record + 24, uint16_t(id));
    } else if (type == 13 || type == 10) {
        put16(record + 24, uint16_t(id & 0x7F));
    } else {
        put16(record + 10, uint16_t(id));
    }
    put16(record + 12, len);
    // All 8 bytes are copied whatever len says, so data must point to 8 readable bytes; null
    // leaves zeros.
    if (data)
        std::memcpy(record + 14, data, 8);
    put16(record + 22, tagOrLost);
    put32(record + 28, uint32_t(timestamp >> 32));
    put32(record + 32, uint32_t(timestamp));
    writeAll(record, sizeof record);
}

// Builds all records in one buffer, so they go out under one lock with nothing in between. The
// index stands in the first four data bytes and in the low half of the timestamp, so a receiver
// can check order and gaps: frame 258 carries 00 00 01 02. The count must not be negative.
void GatewaySim::sendFrames(uint32_t id, int count)
{
    std::vector<uint8_t> bytes(size_t(count) * 36);
    for (int i = 0; i < count; ++i) {
        uint8_t* record = bytes.data() + size_t(i) * 36;
        put32(record, kCrxm);
        put16(record + 10, uint16_t(id));
        put16(record + 12, 8);
        put32(record + 14, uint32_t(i));
        put32(record + 32, uint32_t(i));
    }
    writeAll(bytes.data(), bytes.size());
}

uint32_t GatewaySim::bitrate() const
{
    std::lock_guard lock(mutex_);
    return bitrate_;
}

// Returns a copy made under the lock, as commands() and frames() do, so the caller can walk it
// while the thread goes on changing the original.
std::set<uint32_t> GatewaySim::identifiers() const
{
    std::lock_guard lock(mutex_);
    return identifiers_;
}

std::vector<std::vector<uint8_t>> GatewaySim::commands() const
{
    std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<Frame> GatewaySim::frames() const
{
    std::lock_guard lock(mutex_);
    return frames_;
}

size_t GatewaySim::frameCount() const
{
    std::lock_guard lock(mutex_);
    return frameCount_;
}

bool GatewaySim::connected() const
{
    std::lock_guard lock(mutex_);
    // False as soon as a drop is asked for, even if the socket is not closed yet.
    return client_ >= 0;
}

void GatewaySim::clearLog()
{
    // frameCount_, the bit rate and the identifiers stay, so frameCount() remains the total since
    // construction.
    std::lock_guard lock(mutex_);
    commands_.clear();
    frames_.clear();
}

}  // namespace gatewaysim
