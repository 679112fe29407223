// SDO block transfers of 1 MB over the virtual bus between two processes:
// this program is the client, a copy of itself started with --serve the
// server. Bytes per second, block download and upload, CRC off and on.
//
// The virtual net is 42, served by a driver host of the run's own in fresh
// settings and runtime folders, which go (and the host with them) at the end.

#include "obexa/obexa.h"
#include "scratch_folders.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int32_t kNet = 42;
// The client sends on this identifier and listens on the next one; the server opens its handle
// with the two swapped.
constexpr int32_t kRequestId = 0x601;
constexpr int32_t kAnswerId = 0x581;
constexpr uint32_t kQueuedFlags = CANCAL_FLAG_SDO_QUEUED;
constexpr uint32_t kBlockFlags = kQueuedFlags | CANCAL_FLAG_SDO_CRC;
constexpr int32_t kObjectSize = 1 << 20;
// Writing this object ends the server. The transfers use 0x012000, so they cannot trigger it.
constexpr uint32_t kQuitMux = 0xFF5FFF;
constexpr int32_t kTimeoutMs = 5000;

// The server: takes in block downloads and answers block uploads with the
// object last written, until the quit object is written.
int serve()
{
    CanCalHandle h = canCalOpen(kNet, kAnswerId, kRequestId, kBlockFlags, kTimeoutMs, kTimeoutMs);
    if (h == nullptr) {
        return 1;
    }
    // Printed only once the handle is open, so the client's first request finds a server. Output
    // to a pipe is buffered, and without the flush the parent would keep waiting for this line.
    std::printf("ready\n");
    std::fflush(stdout);
    std::vector<uint8_t> object(kObjectSize);
    // Kept between requests: a download sets it, the next upload sends that many bytes. Before the
    // first download an upload yields 1 MB of zeros.
    int32_t size = kObjectSize;
    for (;;) {
        uint32_t mux = 0;
        int32_t kind = -1, len = 0;
        uint8_t data[4];
        const CanCalResult waited = canCalServerWaitEx(h, &mux, &kind, &len, data);
        // An idle server just waits again after a timeout, and results from
        // MCAL_WRONG_CLIENT_REQUEST upwards do not end it either. Other failures leave the loop.
        if (waited == CAN_RX_TIMEOUT || waited >= MCAL_WRONG_CLIENT_REQUEST) {
            continue;
        }
        if (waited != MCAL_OK) {
            break;
        }
        if (kind == CANCAL_REQUEST_BLOCK_DOWNLOAD) {
            // Room in the buffer going in, received length coming out, so it is set anew for each
            // download. The server calls are named from the server's side: what the client
            // downloads is taken in by an upload call.
            size = kObjectSize;
            canCalServerBlockUpload(h, object.data(), &size);
        } else if (kind == CANCAL_REQUEST_BLOCK_UPLOAD) {
            canCalServerBlockDownload(h, object.data(), size);
        } else if (mux == kQuitMux) {
            int32_t one = 4;
            // Takes in the quit value, so that the client's write is completed before the server
            // leaves.
            canCalServerUpload(h, data, &one);
            break;
        }
    }
    return canCalClose(h) == MCAL_OK ? 0 : 1;
}

// The server process and the client's handle, for the whole run.
class Session {
public:
    Session()
    {
        // The bit rate is set before the server starts. If either step fails, ready_ stays false
        // and the benchmarks skip with an error.
        if (canCalSetBaudrate(kNet, 2) != MCAL_OK || !startServer()) {
            return;
        }
        // Blocks until the server reports or ends; in the latter case fgets returns null. The
        // stream takes over the pipe's descriptor, so fclose closes both.
        FILE* lines = fdopen(serverOutput_, "r");
        char line[16] = {};
        ready_ =
            lines != nullptr && std::fgets(line, sizeof line, lines) != nullptr && std::strcmp(line, "ready\n") == 0;
        if (lines != nullptr) {
            std::fclose(lines);
        }
    }
    ~Session()
    {
        if (client_ != nullptr) {
            const uint8_t any = 1;
            // The quit object has to go out before the wait below, as the server would otherwise
            // keep serving.
            canCalClientDownload(client_, kQuitMux, &any, 1);
            canCalClose(client_);
        }
        if (server_ > 0) {
            waitpid(server_, nullptr, 0);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    CanCalHandle client(bool crc)
    {
        // CRC is chosen when a handle is opened, so a change means closing and opening again.
        // Repeated calls with the same setting, as the benchmark library makes while finding its
        // iteration count, reuse the handle.
        if (client_ != nullptr && crc != crc_) {
            canCalClose(client_);
            client_ = nullptr;
        }
        if (client_ == nullptr) {
            client_ = canCalOpen(kNet, kRequestId, kAnswerId, crc ? kBlockFlags : kQueuedFlags, kTimeoutMs, kTimeoutMs);
            crc_ = crc;
        }
        return client_;
    }
    bool ready() const { return ready_; }

private:
    // This program again, as the server, its standard output on a pipe.
    bool startServer()
    {
        char self[4096] = {};
        int pipeEnds[2];
        // readlink adds no terminating zero; the zeroed buffer and the spare last byte supply it.
        if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0 || pipe(pipeEnds) != 0) {
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These actions run in the child in the order added: its standard output becomes the pipe,
        // then it drops the reading end.
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        char serveArgument[] = "--serve";
        char* argv[] = {self, serveArgument, nullptr};
        const bool started = posix_spawn(&server_, self, &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its copy of the writing end, or reading would never see the end
        // of the pipe if the server died early.
        close(pipeEnds[1]);
        serverOutput_ = pipeEnds[0];
        return started;
    }

    pid_t server_ = 0;
    int serverOutput_ = -1;
    CanCalHandle client_ = nullptr;
    bool crc_ = false;
    bool ready_ = false;
};

std::unique_ptr<Session> session;

Session& sessionOnce()
{
    // Created on first use, which is after main has set up the scratch folders; a --serve copy
    // never gets here.
    if (!session) {
        session = std::make_unique<Session>();
    }
    return *session;
}

std::vector<uint8_t> object()
{
    std::vector<uint8_t> bytes(kObjectSize);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A plain multiple of 131 would repeat every 256 bytes. The shifted term adds 1 per 1024
        // bytes, so byte 0 is 0 but byte 1024 is 1, and a block stored 1024 bytes off is noticed
        // in the comparison.
        bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 10));
    }
    return bytes;
}

void blockDownload(benchmark::State& state)
{
    Session& session = sessionOnce();
    CanCalHandle h = session.client(state.range(0) != 0);
    if (!session.ready() || h == nullptr) {
        state.SkipWithError("no server on the virtual bus");
        return;
    }
    const std::vector<uint8_t> data = object();
    for (auto _ : state) {
        if (canCalClientBlockDownload(h, 0x012000, data.data(), kObjectSize) != MCAL_OK) {
            state.SkipWithError("block download failed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kObjectSize);
}

void blockUpload(benchmark::State& state)
{
    Session& session = sessionOnce();
    CanCalHandle h = session.client(state.range(0) != 0);
    if (!session.ready() || h == nullptr) {
        state.SkipWithError("no server on the virtual bus");
        return;
    }
    const std::vector<uint8_t> data = object();
    // Gives the server the object to send back, so the upload does not depend on blockDownload
    // having run before.
    if (canCalClientBlockDownload(h, 0x012000, data.data(), kObjectSize) != MCAL_OK) {
        state.SkipWithError("block download failed");
        return;
    }
    std::vector<uint8_t> back(kObjectSize);
    for (auto _ : state) {
        // Set anew each time because the call gets it by pointer and may change it. The comparison
        // with the original is part of the measured time.
        int32_t len = kObjectSize;
        if (canCalClientBlockUpload(h, 0x012000, back.data(), &len) != MCAL_OK || back != data) {
            state.SkipWithError("block upload failed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kObjectSize);
}

// Argument: CRC off (0) or on (1).
BENCHMARK(blockDownload)->ArgName("crc")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time, since much of a transfer is spent waiting for the server process.
BENCHMARK(blockUpload)->ArgName("crc")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // Handled before the benchmark library sees the arguments, which would be reported as
    // unrecognised there.
    if (argc == 2 && std::strcmp(argv[1], "--serve") == 0) {
        return serve();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const std::filesystem::path folder = bench::makeScratchFolders("obexa-block-transfer");
    benchmark::RunSpecifiedBenchmarks();
    // Ends the server while its folders still exist; as a global, the session would otherwise live
    // until after main.
    session.reset();
    benchmark::Shutdown();
    // With an error code, a folder that cannot be removed raises no exception and leaves the exit
    // code at 0.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
