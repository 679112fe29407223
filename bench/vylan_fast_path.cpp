// The virtual bus beside this machine's own limit, in one run:
// - round trip: one process sends, another's blocking read returns and
//   answers; median and 99th percentile, the bus (canWrite and canRead on
//   net 42 through the driver host) against a raw SOCK_SEQPACKET ping-pong
//   between two processes;
// - frames per second at 1 and at 1,000 frames per call: the bus (one
//   process writes, another reads) against raw 16-byte records relayed by a
//   middle process, as the driver host relays them.
// A plain timing program: `vylan_fast_path` prints one table. It runs in
// fresh settings and runtime folders of its own, with a host of its own.
// `vylan_fast_path roundtrip|1|1000` runs one part alone, for a profiler.

#include "scratch_folders.h"
#include "vylan/vylan.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kNet = 42;
constexpr int kRoundTrips = 20'000;
// Smaller than kQueueSize, so a whole unacknowledged window fits in the reader's queue. It must
// stay a multiple of every perCall in use: 10,000 is ten calls of 1,000 or 10,000 calls of one.
constexpr int32_t kWindow = 10'000;  // frames the writer sends before it waits for the reader
// Windows per run: a million frames, a tenth of that one frame per call.
int windowsFor(int32_t perCall)
{
    return perCall == 1 ? 10 : 100;
}
constexpr int32_t kProbeId = 0x100;
constexpr int32_t kAnswerId = 0x101;
// The data ids are taken modulo this value, so they run from 0 to 0x7FE at most and never collide
// with an acknowledgement.
constexpr int32_t kAckId = 0x7FF;
constexpr int32_t kQueueSize = 16384;  // the most a handle may ask for

struct Spread {
    double median;
    double p99;
};

// Takes the samples by value, so sorting leaves the caller's vector alone. At least one sample is
// required, because size() - 1 would wrap on an empty vector. With 19,900 samples the median is
// element 9,950 and the 99th percentile element 19,701 of the sorted order; the min keeps a
// fraction of 1.0 inside the vector.
Spread spreadOf(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double fraction) {
        return samples[std::min(samples.size() - 1, size_t(fraction * double(samples.size())))];
    };
    return {at(0.5), at(0.99)};
}

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Runs body in a child process; its exit code is the caller's to check.
pid_t fork_(const std::function<int()>& body)
{
    // The child leaves through _exit, so it never returns into the parent's code, which would go
    // on measuring and remove the folders, and it does not flush stdio buffers copied from the
    // parent.
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    return pid;
}

// Blocks until the child ends. True only for a normal exit with code 0; death by a signal counts
// as false.
bool reaped(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A result goes from a child to the parent through a pipe.
template <typename T>
struct Channel {
    // Read end first, write end second. The channel must exist before the fork so that both
    // processes share the pipe, and T must be plain data, since its bytes are copied as they are.
    int fds[2];
    Channel() { [[maybe_unused]] const int ignored = pipe(fds); }
    ~Channel()
    {
        close(fds[0]);
        close(fds[1]);
    }
    void put(const T& value) { [[maybe_unused]] const ssize_t ignored = write(fds[1], &value, sizeof value); }
    // Blocks until a put arrives, which is why the same type serves both for results and as a
    // "ready" gate.
    T get()
    {
        T value{};
        [[maybe_unused]] const ssize_t ignored = read(fds[0], &value, sizeof value);
        return value;
    }
};

// ---------------------------------------------------------------- raw

Spread rawPingPong()
{
    // SOCK_SEQPACKET keeps message boundaries, so one recv takes exactly one frame and no
    // reassembly distorts the timing.
    int pair[2];
    socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair);
    const pid_t echo = fork_([&] {
        // Without this the child's own copy of the parent's end would keep the connection open,
        // and its recv would never report the end.
        close(pair[0]);
        CMSG frame{};
        while (recv(pair[1], &frame, sizeof frame, 0) == sizeof frame)
            send(pair[1], &frame, sizeof frame, MSG_NOSIGNAL);
        return 0;
    });
    close(pair[1]);
    std::vector<double> samples;
    CMSG frame{};
    for (int i = 0; i < kRoundTrips; ++i) {
        const auto start = Clock::now();
        send(pair[0], &frame, sizeof frame, MSG_NOSIGNAL);
        recv(pair[0], &frame, sizeof frame, 0);
        samples.push_back(microsecondsSince(start));
    }
    // Ends the echo loop: recv there returns 0 instead of a full frame. It has to come before the
    // wait for the child, which would otherwise block forever.
    close(pair[0]);
    reaped(echo);
    return spreadOf(samples);
}

// Producer -> middle -> consumer, perCall records per message.
double rawRelay(int32_t perCall)
{
    // The producer writes to in[0], the middle process reads in[1] and writes out[0], and this
    // process consumes from out[1]. Each process closes the ends it does not need, so that closing
    // a sender's end is seen as end of stream.
    int in[2], out[2];
    socketpair(AF_UNIX, SOCK_SEQPACKET, 0, in);
    socketpair(AF_UNIX, SOCK_SEQPACKET, 0, out);
    // One record per call gives 10,000 * 10 = 100,000 records, 1,000 per call gives 1,000,000.
    const int64_t total = int64_t(kWindow) * windowsFor(perCall);
    const size_t bytes = size_t(perCall) * sizeof(CMSG);
    const pid_t middle = fork_([&] {
        close(in[0]);
        close(out[1]);
        std::vector<uint8_t> buffer(bytes);
        ssize_t got;
        while ((got = recv(in[1], buffer.data(), buffer.size(), 0)) > 0)
            send(out[0], buffer.data(), size_t(got), MSG_NOSIGNAL);
        close(out[0]);
        return 0;
    });
    const pid_t producer = fork_([&] {
        close(in[1]);
        close(out[0]);
        close(out[1]);
        std::vector<CMSG> frames(static_cast<size_t>(perCall));
        for (int64_t sent = 0; sent < total; sent += perCall)
            send(in[0], frames.data(), bytes, MSG_NOSIGNAL);
        close(in[0]);
        return 0;
    });
    // Closed only after both forks, since the children inherit these descriptors. If in[0] stayed
    // open here, the middle process would never see the producer finish.
    close(in[0]);
    close(in[1]);
    close(out[0]);
    std::vector<uint8_t> buffer(bytes);
    int64_t received = 0;
    Clock::time_point start;
    while (received < total) {
        const ssize_t got = recv(out[1], buffer.data(), buffer.size(), 0);
        if (got <= 0)
            break;
        // The clock starts when the first message is in, which keeps process start-up out of the
        // rate. That message still counts as received.
        if (received == 0)
            start = Clock::now();
        received += got / ssize_t(sizeof(CMSG));
    }
    const double seconds = microsecondsSince(start) / 1e6;
    close(out[1]);
    reaped(producer);
    reaped(middle);
    return double(received) / seconds;
}

// ---------------------------------------------------------------- bus

VYLAN_HANDLE openNet(int32_t firstId, int32_t ids)
{
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (const auto r = canOpen(kNet, 0, kQueueSize, kQueueSize, 0, 0, &handle); r != VYLAN_SUCCESS) {
        std::fprintf(stderr, "vylan_fast_path: cannot open net %d (0x%X)\n", kNet, r);
        std::exit(1);
    }
    canSetBaudrate(handle, 0);  // 1 Mbit/s
    // The count goes in by address, hence the by-value parameter: openNet(0, kAckId) asks for the
    // 2,047 ids from 0 to 0x7FE.
    canIdRegionAdd(handle, firstId, &ids);
    return handle;
}

Spread busRoundTrip()
{
    Channel<char> echoReady;
    const pid_t echo = fork_([&] {
        const VYLAN_HANDLE handle = openNet(kProbeId, 1);
        // Signalled only after the id is registered, so the first probe is not sent before this
        // handle listens for it.
        echoReady.put(1);
        CMSG frame{};
        for (int i = 0; i < kRoundTrips; ++i) {
            // Reset for every read, because the call also reports through it how many frames it
            // delivered; the answer below is then written with that same count.
            int32_t len = 1;
            if (canRead(handle, &frame, &len, nullptr) != VYLAN_SUCCESS)
                return 1;
            frame.id = kAnswerId;
            if (canWrite(handle, &frame, &len, nullptr) != VYLAN_SUCCESS)
                return 1;
        }
        canClose(handle);
        return 0;
    });
    echoReady.get();
    Channel<Spread> result;
    const pid_t asker = fork_([&] {
        const VYLAN_HANDLE handle = openNet(kAnswerId, 1);
        CMSG frame{};
        frame.id = kProbeId;
        frame.len = 8;
        std::vector<double> samples;
        for (int i = 0; i < kRoundTrips; ++i) {
            const auto start = Clock::now();
            int32_t len = 1;
            if (canWrite(handle, &frame, &len, nullptr) != VYLAN_SUCCESS)
                return 1;
            len = 1;
            if (canRead(handle, &frame, &len, nullptr) != VYLAN_SUCCESS)
                return 1;
            // The read has overwritten the frame with the answer, id included. Without this the
            // next probe would go out under kAnswerId and the echo process would not get it.
            frame.id = kProbeId;
            // Drops the first 100 of 20,000 round trips, which leaves 19,900 samples.
            if (i >= 100)  // past the start-up
                samples.push_back(microsecondsSince(start));
        }
        result.put(spreadOf(samples));
        canClose(handle);
        return 0;
    });
    const Spread spread = result.get();
    reaped(asker);
    reaped(echo);
    return spread;
}

struct Flow {
    double framesPerSecond;
    int64_t lost;
};

// Reader and writer run in lockstep by windows: the writer sends kWindow frames, then blocks until
// the reader has counted them all and acknowledged. At most 10,000 frames are thus under way, and
// no read spans two windows.
Flow busFrames(int32_t perCall)
{
    const int windows = windowsFor(perCall);
    Channel<Flow> result;
    Channel<char> readerReady;
    const pid_t reader = fork_([&] {
        const VYLAN_HANDLE handle = openNet(0, kAckId);
        readerReady.put(1);
        // Room for at least 1,000 frames even when perCall is 1: one frame per call then binds the
        // writer, while the reader may take whatever has piled up.
        std::vector<CMSG> frames(size_t(std::max(perCall, 1000)));
        CMSG ack{};
        ack.id = kAckId;
        ack.len = 1;
        int64_t lost = 0;
        Clock::time_point start;
        for (int window = 0; window < windows; ++window) {
            for (int32_t received = 0; received < kWindow;) {
                int32_t len = int32_t(frames.size());
                if (canRead(handle, frames.data(), &len, nullptr) != VYLAN_SUCCESS)
                    return 1;
                // As in rawRelay, time runs from the first delivery, so both rates leave out the
                // start-up.
                if (window == 0 && received == 0)
                    start = Clock::now();
                for (int32_t i = 0; i < len; ++i)
                    lost += frames[size_t(i)].msg_lost;
                received += len;
            }
            int32_t one = 1;
            canWrite(handle, &ack, &one, nullptr);
        }
        result.put({double(kWindow) * windows / (microsecondsSince(start) / 1e6), lost});
        canClose(handle);
        return 0;
    });
    // Holds the writer back until the reader has registered its ids.
    readerReady.get();
    const pid_t writer = fork_([&] {
        const VYLAN_HANDLE handle = openNet(kAckId, 1);
        std::vector<CMSG> frames(static_cast<size_t>(perCall));
        for (int32_t i = 0; i < perCall; ++i) {
            frames[size_t(i)].id = i % kAckId;
            frames[size_t(i)].len = 8;
        }
        for (int window = 0; window < windows; ++window) {
            for (int32_t sent = 0; sent < kWindow; sent += perCall) {
                int32_t len = perCall;
                if (canWrite(handle, frames.data(), &len, nullptr) != VYLAN_SUCCESS)
                    return 1;
            }
            CMSG ack{};
            int32_t len = 1;
            if (canRead(handle, &ack, &len, nullptr) != VYLAN_SUCCESS)
                return 1;
        }
        canClose(handle);
        return 0;
    });
    const Flow flow = result.get();
    reaped(writer);
    reaped(reader);
    return flow;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string only = argc > 1 ? argv[1] : "";
    const auto folder = bench::makeScratchFolders("vylan-fast-path");
    if (only.empty() || only == "roundtrip") {
        // Each measurement reaps its children before it returns, so raw and bus runs never compete
        // for the processor.
        const Spread raw = rawPingPong();
        const Spread bus = busRoundTrip();
        std::printf("round trip          median %8.1f us  p99 %8.1f us   raw SOCK_SEQPACKET: median %6.1f us  p99 "
                    "%6.1f us   (median %.1f x raw)\n",
                    bus.median, bus.p99, raw.median, raw.p99, bus.median / raw.median);
    }
    for (const int32_t perCall : {1, 1000}) {
        if (!only.empty() && only != std::to_string(perCall))
            continue;
        // The relay rate is the base of the last column: 500,000 frames/s on the bus against
        // 2,000,000 relayed prints 25.0 %.
        const double relay = rawRelay(perCall);
        const Flow flow = busFrames(perCall);
        std::printf("%4d frame(s)/call  %12.0f frames/s (lost %lld)   raw relay: %12.0f frames/s   (%.1f %% of raw)\n",
                    perCall, flow.framesPerSecond, static_cast<long long>(flow.lost), relay,
                    100.0 * flow.framesPerSecond / relay);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
