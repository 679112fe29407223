// An SDO server of the library in a process of its own, for the tests over
// the virtual bus. It keeps the objects that clients download and serves
// them back, expedited, segmented or in blocks, and prints one line per
// request it served: "<kind> <mux> <result>", or "wait <result>" when a wait
// ends with anything but a request or the receive timeout.
//
// Two objects are the tests' own: a download to kQuitMux ends the program
// (exit 0 once the handle closed), and requests for kStallMux are read and
// never answered.

#include "obexa/obexa.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kQuitMux = 0xFF5FFF;
constexpr uint32_t kStallMux = 0xFF5FFE;
constexpr uint32_t kNoSuchObject = 0x06020000;
constexpr int32_t kLargestObject = 4 << 20;

struct Options {
    int32_t net = 0;
    int32_t requestId = 0;
    int32_t answerId = 0;
    uint32_t flags = 0;
    int32_t rxTimeoutMs = 0;
};

bool parse(int argc, char** argv, Options& options)
{
    if (argc != 6) {
        return false;
    }
    long values[5];
    for (int i = 0; i < 5; ++i) {
        char* end = nullptr;
        values[i] = std::strtol(argv[i + 1], &end, 0);
        if (end == argv[i + 1] || *end != '\0') {
            return false;
        }
    }
    options = {int32_t(values[0]), int32_t(values[1]), int32_t(values[2]), uint32_t(values[3]), int32_t(values[4])};
    return true;
}

void report(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class ObjectServer {
public:
    explicit ObjectServer(CanCalHandle h) : h_(h), buffer_(kLargestObject) { }

    // Serves requests until the quit object is written; false on a failed wait.
    bool serve()
    {
        for (;;) {
            uint32_t mux = 0;
            int32_t kind = -1, len = 0;
            uint8_t data[4];
            const CanCalResult waited = canCalServerWaitEx(h_, &mux, &kind, &len, data);
            if (waited == CAN_RX_TIMEOUT) {
                continue;
            }
            if (waited != MCAL_OK) {
                report("wait " + std::to_string(waited));
                // A refused request or a client's abort leaves the server waiting.
                if (waited < MCAL_WRONG_CLIENT_REQUEST) {
                    return false;
                }
                continue;
            }
            if (mux == kStallMux) {
                continue;
            }
            const CanCalResult result = serveRequest(mux, kind);
            char line[64];
            std::snprintf(line, sizeof line, "%d 0x%06X %d", kind, mux, result);
            report(line);
            if (mux == kQuitMux && result == MCAL_OK) {
                return true;
            }
        }
    }

private:
    CanCalResult serveRequest(uint32_t mux, int32_t kind)
    {
        switch (kind) {
        case CANCAL_REQUEST_DOWNLOAD:
        case CANCAL_REQUEST_EXPEDITED_DOWNLOAD:
            return take(mux, canCalServerUpload);
        case CANCAL_REQUEST_BLOCK_DOWNLOAD:
            return take(mux, canCalServerBlockUpload);
        case CANCAL_REQUEST_UPLOAD:
            return give(mux, canCalServerDownload);
        case CANCAL_REQUEST_BLOCK_UPLOAD:
            return give(mux, canCalServerBlockDownload);
        default:
            return MCAL_WRONG_CLIENT_REQUEST;
        }
    }

    CanCalResult take(uint32_t mux, CanCalResult (*receive)(CanCalHandle, uint8_t*, int32_t*))
    {
        int32_t len = kLargestObject;
        const CanCalResult result = receive(h_, buffer_.data(), &len);
        if (result == MCAL_OK) {
            objects_[mux].assign(buffer_.begin(), buffer_.begin() + len);
        }
        return result;
    }

    // An object never written is aborted, reported as ABORT.
    CanCalResult give(uint32_t mux, CanCalResult (*send)(CanCalHandle, const uint8_t*, int32_t))
    {
        auto it = objects_.find(mux);
        if (it == objects_.end()) {
            const uint32_t code = kNoSuchObject;
            canCalAbortDomain(h_, mux, &code);
            return ABORT;
        }
        return send(h_, it->second.data(), int32_t(it->second.size()));
    }

    CanCalHandle h_;
    std::vector<uint8_t> buffer_;
    std::map<uint32_t, std::vector<uint8_t>> objects_;
};

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: obexa_sdo_server NET REQUEST_ID ANSWER_ID FLAGS RX_TIMEOUT_MS\n"
                             "example: obexa_sdo_server 42 0x601 0x581 0x210 1000\n");
        return 2;
    }
    CanCalHandle h =
        canCalOpen(options.net, options.answerId, options.requestId, options.flags, 1000, options.rxTimeoutMs);
    if (h == nullptr) {
        std::fprintf(stderr, "obexa_sdo_server: cannot open net %d\n", options.net);
        return 1;
    }
    report("ready");
    const bool quit = ObjectServer(h).serve();
    const CanCalResult closed = canCalClose(h);
    return quit && closed == MCAL_OK ? 0 : 1;
}
