// nodixsim: plays one or more of the maker's network devices on UDP port
// 3677 for the tests. It answers discoveries and configuration requests as
// its device file says, records every datagram it receives (one line each:
// sender, then the bytes in hexadecimal) and re-reads the device file on
// SIGHUP. A test program, not a product: it listens on the loopback only
// unless told to serve every interface of the test's own network namespace.
//
//   nodixsim DEVICE-FILE RECORD-FILE [--all-interfaces]

#include "sim_device.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using nodixsim::SimDevice;

// Raised by the SIGHUP handler and lowered by run(). The handler does nothing else, so the device
// file is read in the main loop, where allocation and stdio are permitted, and not in signal
// context.
volatile std::sig_atomic_t reloadRequested = 0;

// A datagram with its send time. It owns its bytes, so a reload that replaces the devices leaves
// answers already queued as they were.
struct Outgoing {
    Clock::time_point due;
    sockaddr_in to;
    std::vector<uint8_t> bytes;
};

class Simulator {
public:
    Simulator(std::string deviceFile, const std::string& recordFile)
        : deviceFile_(std::move(deviceFile)), record_(std::fopen(recordFile.c_str(), "w"))
    {
        if (!record_)
            throw std::runtime_error(recordFile + ": cannot be written");
        // A device file that cannot be read ends the program here, by way of main()'s handler; the
        // same failure in reload() is only reported.
        devices_ = nodixsim::readDeviceFile(deviceFile_);
    }
    ~Simulator() { std::fclose(record_); }

    void bindSocket(bool allInterfaces);
    void run();

private:
    void reload();
    void receiveOne();
    void record(const sockaddr_in& from, std::span<const uint8_t> datagram);
    const char* problemOf(std::span<const uint8_t> datagram) const;
    void onDiscover(const sockaddr_in& from);
    void onConfigSet(const sockaddr_in& from, std::span<const uint8_t> request);
    void answer(const SimDevice& device, const std::string& mode, const sockaddr_in& to,
                const std::vector<uint8_t>& packet);
    void queue(const sockaddr_in& to, std::vector<uint8_t> bytes, int delayMs = 0);
    void sendDue();
    int pollTimeoutMs() const;

    std::string deviceFile_;
    std::FILE* record_;
    std::vector<SimDevice> devices_;
    // Stays -1 until bindSocket(), which must therefore come before run().
    int socket_ = -1;
    // Kept in the order of queue() calls, not of due times; sendDue() relies on this to keep
    // answers of equal delay in sequence.
    std::vector<Outgoing> outgoing_;
};

std::string describe(const sockaddr_in& address)
{
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, dotted, sizeof dotted);
    return std::string(dotted) + ":" + std::to_string(ntohs(address.sin_port));
}

void Simulator::bindSocket(bool allInterfaces)
{
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Broadcasts reach only a socket bound to the wildcard address; the
    // device binding keeps it to the loopback.
    if (!allInterfaces && setsockopt(socket_, SOL_SOCKET, SO_BINDTODEVICE, "lo", 3) != 0)
        throw std::runtime_error(std::string("cannot keep to the loopback: ") + std::strerror(errno));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(nodix::kDevicePort);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        throw std::runtime_error(std::string("cannot bind port 3677: ") + std::strerror(errno));
}

void Simulator::run()
{
    std::printf("listening\n");
    // Stdout is fully buffered when it is a pipe, so without the flush a waiting parent would not
    // see the line. The socket is bound by then, and a datagram sent from now on waits in it.
    std::fflush(stdout);
    for (;;) {
        pollfd wait{socket_, POLLIN, 0};
        // SIGHUP interrupts poll(), which then returns -1; the reload check follows at once and
        // receiveOne() is passed over. A signal that lands just before poll() is noticed after 100
        // ms at the latest.
        const int ready = ::poll(&wait, 1, pollTimeoutMs());
        if (reloadRequested) {
            // Cleared before the file is read, so a SIGHUP that arrives during the reload causes
            // another one.
            reloadRequested = 0;
            reload();
        }
        // Comes after the reload, so a datagram already waiting is answered by the new devices.
        if (ready > 0)
            receiveOne();
        sendDue();
    }
}

void Simulator::reload()
{
    try {
        // The assignment happens only once the whole file has been read; when reading throws, the
        // previous devices stay in service.
        devices_ = nodixsim::readDeviceFile(deviceFile_);
        std::printf("reloaded\n");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "nodixsim: %s\n", error.what());
        std::printf("reload failed\n");
    }
    std::fflush(stdout);
}

void Simulator::receiveOne()
{
    uint8_t buffer[2048];
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    // MSG_DONTWAIT because poll() can report a datagram that the kernel then drops, for example
    // over a bad checksum; a blocking call would hold up the queued answers.
    const ssize_t length =
        ::recvfrom(socket_, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (length < 0)
        return;
    const std::span<const uint8_t> datagram(buffer, static_cast<size_t>(length));
    // Recorded before any check, so the record also shows the datagrams that are ignored below.
    record(from, datagram);
    if (const char* problem = problemOf(datagram)) {
        std::fprintf(stderr, "nodixsim: datagram from %s ignored: %s\n", describe(from).c_str(), problem);
        return;
    }
    // problemOf() has made sure that this size lies within the datagram. Bytes after the declared
    // options are cut off, so they do not enter the digest check.
    const size_t size = nodix::kHeaderSize + nodix::readBig16(&datagram[nodix::field::optionsLength]);
    if (nodix::packetType(datagram) == NODIX_TYPE_DISCOVER)
        onDiscover(from);
    else
        onConfigSet(from, datagram.first(size));
}

void Simulator::record(const sockaddr_in& from, std::span<const uint8_t> datagram)
{
    std::fprintf(record_, "%s", describe(from).c_str());
    // One space parts the sender from the bytes, which run together: 01 ab is written as " 01ab".
    // An empty datagram leaves the sender alone on its line.
    for (size_t i = 0; i < datagram.size(); ++i)
        std::fprintf(record_, i == 0 ? " %02x" : "%02x", datagram[i]);
    std::fprintf(record_, "\n");
    // Lets a test read the record while the simulator is still running.
    std::fflush(record_);
}

// Returns the reason for ignoring a datagram, or null for a usable request. The size check has to
// stay first, since the later checks read header fields.
const char* Simulator::problemOf(std::span<const uint8_t> datagram) const
{
    if (datagram.size() < nodix::kHeaderSize)
        return "shorter than a header";
    if (!nodix::isPacket(datagram))
        return "no magic";
    if (nodix::kHeaderSize + nodix::readBig16(&datagram[nodix::field::optionsLength]) > datagram.size())
        return "options length past the end";
    const uint16_t type = nodix::packetType(datagram);
    if (type != NODIX_TYPE_DISCOVER && type != NODIX_TYPE_CONFIG_SET)
        return "not a request";
    return nullptr;
}

// Every device in the file answers, in file order, so one discovery can bring several replies.
void Simulator::onDiscover(const sockaddr_in& from)
{
    for (const SimDevice& device : devices_) {
        std::vector<uint8_t> reply = nodixsim::replyPacket(device);
        if (device.discoverMode == "truncated") {
            // Claims more options than it carries and cuts its last option.
            nodix::writeBig16(&reply[nodix::field::optionsLength],
                              static_cast<uint16_t>(reply.size() - nodix::kHeaderSize + 100));
            // With 40 bytes of options the header now claims 140 while 38 follow.
            reply.resize(reply.size() - 2);
            queue(from, reply);
            continue;
        }
        answer(device, device.discoverMode, from, reply);
    }
}

// Only devices with the MAC in the request answer; a request for an unknown MAC gets no answer at
// all.
void Simulator::onConfigSet(const sockaddr_in& from, std::span<const uint8_t> request)
{
    for (const SimDevice& device : devices_) {
        if (nodix::packetMac(request) != device.mac)
            continue;
        // Mode "nack" rejects whatever the signature. The other modes change only how the verdict
        // is delivered, so "twice" sends two rejections when the signature is wrong.
        const bool accepted = device.configMode != "nack" && nodixsim::signatureMatches(device, request);
        const auto verdict = nodixsim::verdictPacket(device, accepted ? NODIX_TYPE_ACK : NODIX_TYPE_NACK);
        // Both packets are due at once and sendDue() keeps their order, so the client meets a
        // discovery reply before its verdict.
        if (device.configMode == "reply-first") {
            queue(from, nodixsim::replyPacket(device));
            queue(from, verdict);
            continue;
        }
        answer(device, device.configMode, from, verdict);
    }
}

// Sends the packet as the mode says: at once, late, twice, not at all, or
// spoilt in the ways a client must survive.
void Simulator::answer(const SimDevice& device, const std::string& mode, const sockaddr_in& to,
                       const std::vector<uint8_t>& packet)
{
    if (mode == "silent")
        return;
    if (mode == "late") {
        queue(to, packet, device.delayMs);
    } else if (mode == "garbage") {
        // Three spoilt forms of the same packet: its first 30 bytes, a copy with another magic,
        // and a copy filled up to 600 bytes whose header is unchanged. The packet must hold at
        // least 30 bytes.
        queue(to, std::vector<uint8_t>(packet.begin(), packet.begin() + 30));
        std::vector<uint8_t> foreign = packet;
        nodix::writeBig32(&foreign[nodix::field::magic], 0xDEADBEEF);
        queue(to, foreign);
        std::vector<uint8_t> oversized = packet;
        oversized.resize(600, 0x5A);
        queue(to, oversized);
    } else {
        // The ordinary modes "reply" and "verify" end up here, as does any word not tested above.
        queue(to, packet);
        if (mode == "twice")
            queue(to, packet);
    }
}

void Simulator::queue(const sockaddr_in& to, std::vector<uint8_t> bytes, int delayMs)
{
    outgoing_.push_back({Clock::now() + std::chrono::milliseconds(delayMs), to, std::move(bytes)});
}

// Walks the whole queue, since due times are not sorted: an answer 1500 ms away is stepped over
// while a later entry without delay goes out.
void Simulator::sendDue()
{
    const auto now = Clock::now();
    for (auto it = outgoing_.begin(); it != outgoing_.end();) {
        if (it->due > now) {
            ++it;
            continue;
        }
        ::sendto(socket_, it->bytes.data(), it->bytes.size(), 0, reinterpret_cast<const sockaddr*>(&it->to),
                 sizeof it->to);
        it = outgoing_.erase(it);
    }
}

// Waits at most 100 ms, or less when an answer falls due sooner. Overdue entries give 0. Fractions
// are cut off, so 0.4 ms left also gives 0 and the loop polls again instead of oversleeping.
int Simulator::pollTimeoutMs() const
{
    int timeout = 100;
    const auto now = Clock::now();
    for (const Outgoing& item : outgoing_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(item.due - now).count();
        timeout = std::min<int>(timeout, std::max<int>(0, static_cast<int>(left)));
    }
    return timeout;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--all-interfaces") != 0)) {
        std::fprintf(stderr, "usage: nodixsim DEVICE-FILE RECORD-FILE [--all-interfaces]\n");
        return 2;
    }
    // Ends with the test that started it, even one killed at its time-out.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Installed before the device file is read, because the default action of SIGHUP would end a
    // simulator that is still starting.
    struct sigaction reload { };
    reload.sa_handler = [](int) { reloadRequested = 1; };
    sigaction(SIGHUP, &reload, nullptr);
    try {
        Simulator simulator(argv[1], argv[2]);
        simulator.bindSocket(argc == 4);
        simulator.run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "nodixsim: %s\n", error.what());
        return 1;
    }
}
