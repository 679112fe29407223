// A CANopen node of the tests: an SDO server of libObexa in a process of
// its own with a small object dictionary, on the virtual bus.
//
//   dictora-test-node NET NODE [--bases TX RX] [--silent]
//
// Requests come on TX + NODE, answers go on RX + NODE (defaults 0x600 and
// 0x580). It prints "ready" once it listens, then one line per request:
// "upload IIII SS" or "download IIII SS <bytes in hex>", and the result of
// serving it. With --silent, index 0x5000 is never answered.

#include "obexa/obexa.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <sys/prctl.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Signature entries take a write of exactly four bytes but keep their stored value, so a later
// upload still reports the old flags.
enum class Access { ReadWrite, ReadOnly, WriteOnly, Signature };

// The default access lets the dictionary leave it out: an entry given just its bytes can be read
// and written.
struct Entry {
    Bytes value;
    Access access = Access::ReadWrite;
};

// The silent flag belongs to the whole object and is tested before the subindex, so even a
// subindex that does not exist gets no answer.
struct Object {
    std::map<uint8_t, Entry> entries;
    bool silent = false;
};

using Dictionary = std::map<uint16_t, Object>;

constexpr uint32_t kNoObject = 0x06020000;
constexpr uint32_t kNoSubindex = 0x06090011;
constexpr uint32_t kWriteOnly = 0x06010001;
constexpr uint32_t kReadOnly = 0x06010002;
constexpr uint32_t kLengthMismatch = 0x06070010;
// Size of the buffer that receives a download, and thereby the limit passed to the library for one
// written value.
constexpr size_t kLargestValue = 1024;

// Lowest byte first, the order of CANopen: le(1000, 2) gives E8 03. The size must not exceed 8,
// because a 64-bit value cannot be shifted by 64 bits or more.
Bytes le(uint64_t value, size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = uint8_t(value >> (8 * i));
    }
    return bytes;
}

Bytes text(const std::string& value)
{
    return Bytes(value.begin(), value.end());
}

// Object code and data type of subindex 255.
Bytes structure(uint8_t objectCode, uint16_t dataType)
{
    // The object code fills the lowest byte and the data type the two above it: structure(7, 9) is
    // 0x00000907, sent as 07 09 00 00.
    return le(objectCode | uint32_t(dataType) << 8, 4);
}

// Sets subindex 0 and leaves other entries of the object alone, so a subindex 255 can be added
// before or after it.
void var(Dictionary& d, uint16_t index, Bytes value, Access access = Access::ReadWrite)
{
    d[index].entries[0] = {std::move(value), access};
}

// The node number goes into the device name and the PDO identifiers, so the values a test expects
// depend on it: node 6 reports 0x206 at 1400 and 0x186 at 1800.
Dictionary makeDictionary(int node, bool silent)
{
    Dictionary d;
    var(d, 0x1000, le(0x00020191, 4), Access::ReadOnly);
    var(d, 0x1001, le(0, 1), Access::ReadOnly);
    var(d, 0x1008, text("Orvek test node " + std::to_string(node)), Access::ReadOnly);
    d[0x1008].entries[255] = {structure(7, 9), Access::ReadOnly};
    // Store parameters: the groups report their flags; writing the
    // signature "save" is taken and changes nothing.
    auto& store = d[0x1010].entries;
    store[0] = {le(3, 1), Access::ReadOnly};
    store[1] = {le(3, 4), Access::Signature};
    store[2] = {le(1, 4), Access::Signature};
    store[3] = {le(0, 4), Access::Signature};
    store[255] = {structure(8, 7), Access::ReadOnly};
    var(d, 0x1017, le(1000, 2));
    auto& identity = d[0x1018].entries;
    identity[0] = {le(4, 1), Access::ReadOnly};
    identity[1] = {le(0x000004D2, 4), Access::ReadOnly};
    identity[2] = {le(0x00001234, 4), Access::ReadOnly};
    identity[3] = {le(0x00010002, 4), Access::ReadOnly};
    identity[4] = {le(0x12345678, 4), Access::ReadOnly};
    identity[255] = {structure(9, 35), Access::ReadOnly};
    auto& rpdo = d[0x1400].entries;
    rpdo[0] = {le(2, 1), Access::ReadOnly};
    rpdo[1] = {le(0x200 + uint32_t(node), 4)};
    rpdo[2] = {le(255, 1)};
    d[0x1600].entries = {{0, {le(1, 1)}}, {1, {le(0x60000108, 4)}}};
    auto& tpdo = d[0x1800].entries;
    tpdo[0] = {le(2, 1), Access::ReadOnly};
    tpdo[1] = {le(0x180 + uint32_t(node), 4)};
    tpdo[2] = {le(254, 1)};
    d[0x1A00].entries = {{0, {le(1, 1)}}, {1, {le(0x60010108, 4)}}};

    var(d, 0x2000, le(0, 4));
    // Values of more than four bytes do not fit an expedited transfer, so this one and the text at
    // 2003 exercise the segmented one.
    var(d, 0x2001, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
    var(d, 0x2002, {'A', 0x01});
    var(d, 0x2003, text("Hello!"));
    var(d, 0x2004, le(0x3FC00000, 4));  // 1.5 as a float
    auto& mixed = d[0x2006].entries;
    mixed[0] = {le(3, 1), Access::ReadOnly};
    mixed[1] = {le(0x7F, 1)};
    mixed[2] = {le(0, 2), Access::WriteOnly};
    // A negative number in two's complement, stored as FE FF FF FF.
    mixed[3] = {le(uint32_t(-2), 4)};
    var(d, 0x2007, le(0xBEEF, 2), Access::ReadOnly);
    var(d, 0x2008, {0x10, 0x20, 0x30});
    var(d, 0x6000, le(0x11, 1));
    var(d, 0xFFFF, le(0x22, 1));  // the last index a scan reaches
    // Without the option the index is absent, and a request for it is refused with kNoObject
    // instead of being left unanswered.
    if (silent) {
        d[0x5000].silent = true;
        d[0x5000].entries[0] = {le(0, 4)};
    }
    return d;
}

// The format has to take exactly the index and the subindex. The flush is needed because output to
// a pipe is buffered, and a test reading it would wait for a line that is still held here.
void report(const char* format, uint32_t index, uint32_t sub, const std::string& extra, int result)
{
    std::printf(format, index, sub);
    std::printf("%s %d\n", extra.c_str(), result);
    std::fflush(stdout);
}

// A space goes before each byte, so the result can follow the subindex directly: 41 01 becomes "
// 41 01". No data gives an empty string.
std::string hexOf(const uint8_t* data, int32_t length)
{
    std::string hex;
    char byte[4];
    for (int32_t i = 0; i < length; ++i) {
        std::snprintf(byte, sizeof byte, " %02X", data[i]);
        hex += byte;
    }
    return hex;
}

class Node {
public:
    Node(CanCalHandle h, Dictionary dictionary) : h_(h), dictionary_(std::move(dictionary)) { }

    // Serves one request at a time and returns only when waiting fails for good, which then ends
    // the process.
    void serve()
    {
        for (;;) {
            uint32_t mux = 0;
            int32_t kind = -1, len = 0;
            uint8_t data[4];
            const CanCalResult waited = canCalServerWaitEx(h_, &mux, &kind, &len, data);
            // These results concern a single wait or request and leave the node listening. They
            // have to be sorted out before the test below, which treats whatever else is not
            // MCAL_OK as the end.
            if (waited == CAN_RX_TIMEOUT || waited >= MCAL_WRONG_CLIENT_REQUEST) {
                continue;
            }
            if (waited != MCAL_OK) {
                return;
            }
            // The index is in the low 16 bits and the subindex in the next eight: 0x00011018 is
            // index 1018, subindex 1.
            const uint16_t index = mux & 0xFFFF;
            const uint8_t sub = (mux >> 16) & 0xFF;
            if (kind == CANCAL_REQUEST_UPLOAD) {
                upload(mux, index, sub);
            } else if (kind == CANCAL_REQUEST_DOWNLOAD || kind == CANCAL_REQUEST_EXPEDITED_DOWNLOAD) {
                download(mux, index, sub);
            } else {
                // A request of another kind is refused at once, so that the client need not wait
                // for its timeout.
                abort(mux, 0x05040001);
            }
        }
    }

private:
    // Hands back ABORT whatever the library says about sending it, so callers can refuse and set
    // their result in one step.
    CanCalResult abort(uint32_t mux, uint32_t code)
    {
        canCalAbortDomain(h_, mux, &code);
        return ABORT;
    }

    // The entry of a request, or the abort code that refuses it (0 for silence).
    Entry* find(uint16_t index, uint8_t sub, uint32_t& refusal)
    {
        auto object = dictionary_.find(index);
        if (object == dictionary_.end()) {
            refusal = kNoObject;
            return nullptr;
        }
        if (object->second.silent) {
            // A null entry with refusal 0 means silence. Callers must test for that pair first, or
            // they would send an abort with code 0.
            refusal = 0;
            return nullptr;
        }
        auto entry = object->second.entries.find(sub);
        if (entry == object->second.entries.end()) {
            refusal = kNoSubindex;
            return nullptr;
        }
        // The pointer stays good while the request is served, because entries are neither added
        // nor removed once the node runs.
        return &entry->second;
    }

    void upload(uint32_t mux, uint16_t index, uint8_t sub)
    {
        uint32_t refusal = 0;
        Entry* entry = find(index, sub, refusal);
        CanCalResult result;
        if (entry == nullptr && refusal == 0) {
            report("upload %04X %02X", index, sub, " silent", 0);
            return;
        }
        if (entry == nullptr) {
            result = abort(mux, refusal);
        } else if (entry->access == Access::WriteOnly) {
            result = abort(mux, kWriteOnly);
        } else {
            // The library names the direction from the server's side: what the client uploads, the
            // server downloads to it. The method below has the opposite pair.
            result = canCalServerDownload(h_, entry->value.data(), int32_t(entry->value.size()));
        }
        report("upload %04X %02X", index, sub, "", result);
    }

    void download(uint32_t mux, uint16_t index, uint8_t sub)
    {
        uint8_t buffer[kLargestValue];
        // Goes in as the room in the buffer and comes back as the number of bytes received.
        int32_t length = sizeof buffer;
        uint32_t refusal = 0;
        Entry* entry = find(index, sub, refusal);
        if (entry == nullptr && refusal == 0) {
            report("download %04X %02X", index, sub, " silent", 0);
            return;
        }
        CanCalResult result;
        if (entry == nullptr) {
            result = abort(mux, refusal);
        } else if (entry->access == Access::ReadOnly) {
            // Refused before any data is taken from the client, so the stored value cannot change.
            result = abort(mux, kReadOnly);
        } else {
            result = canCalServerUpload(h_, buffer, &length);
            // The length is known only after the transfer, so a signature of the wrong size is
            // refused at its end. Just the length is compared, not the bytes.
            if (result == MCAL_OK && entry->access == Access::Signature && length != 4) {
                result = abort(mux, kLengthMismatch);
            } else if (result == MCAL_OK && entry->access != Access::Signature) {
                // Reached only after a complete transfer; a failed one keeps the old value. The
                // new value may be longer or shorter than the old.
                entry->value.assign(buffer, buffer + length);
            }
        }
        report("download %04X %02X", index, sub, result == MCAL_OK ? hexOf(buffer, length) : "", result);
    }

    CanCalHandle h_;
    Dictionary dictionary_;
};

// Base 0 takes 0x600 as hexadecimal and 42 as decimal. ok is cleared but never set here, so one
// flag can gather the outcome of several calls; empty text or trailing characters clear it.
long numberOf(const char* text, bool& ok)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 0);
    ok = ok && end != text && *end == '\0';
    return value;
}

}  // namespace

int main(int argc, char** argv)
{
    // A test that dies before it ends its node takes the node with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    bool ok = argc >= 3;
    long txBase = 0x600, rxBase = 0x580;
    bool silent = false;
    const long net = ok ? numberOf(argv[1], ok) : 0;
    const long node = ok ? numberOf(argv[2], ok) : 0;
    for (int i = 3; ok && i < argc; ++i) {
        // Both numbers must follow: with one missing, the option falls through to the usage
        // message.
        if (std::strcmp(argv[i], "--bases") == 0 && i + 2 < argc) {
            txBase = numberOf(argv[++i], ok);
            rxBase = numberOf(argv[++i], ok);
        } else if (std::strcmp(argv[i], "--silent") == 0) {
            silent = true;
        } else {
            ok = false;
        }
    }
    if (!ok) {
        std::fprintf(stderr, "usage: dictora-test-node NET NODE [--bases TX RX] [--silent]\n"
                             "example: dictora-test-node 42 5 --bases 0x600 0x580\n");
        return 2;
    }
    // The bases are named from the client's side. For node 6 the defaults give 0x586 for the
    // answers and 0x606 for the requests.
    CanCalHandle h =
        canCalOpen(int32_t(net), int32_t(rxBase + node), int32_t(txBase + node), CANCAL_FLAG_SDO, 1000, 1000);
    if (h == nullptr) {
        std::fprintf(stderr, "dictora-test-node: cannot open net %ld\n", net);
        return 1;
    }
    // Printed after the open has succeeded, so a test that waits for this line does not send its
    // first request too early.
    std::printf("ready\n");
    std::fflush(stdout);
    Node(h, makeDictionary(int(node), silent)).serve();
    canCalClose(h);
    return 0;
}
