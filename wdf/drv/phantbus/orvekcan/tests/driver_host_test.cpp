// The virtual CAN driver in the driver host phantbusd, driven through the
// host's wire as the VYLAN library drives it: start-up with its registry
// values and event log, the files of a net, the rules of the I/O-control
// interface, power and removal.

#include "wire_client.h"

#include "registry/registry.h"
#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"
#include "vylan/orvekcan_ioctl.h"
#include "vylan/vylan.h"
#include "wdfhost/control.h"
#include "wdfhost/host.h"
#include "wdfhost/ntstatus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

using namespace orvekcan;
using namespace std::chrono_literals;
using orvek::test::ChildProcess;
using wdf::wire::Kind;

namespace {

// Below this key each board has a numbered subkey, such as 0000, with its values under Device
// Parameters.
constexpr const char* kBoards = "System\\CurrentControlSet\\Enum\\ROOT\\PHANTBUS";

// The host's sockets carry the link name of their board, so net 42 (hexadecimal 2A) is reached at
// CAN2A.
std::filesystem::path socketOf(const std::string& name)
{
    return orvek::test::runtimeFolder() / name;
}

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// search and not as an error here.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds request input as 32-bit words, low byte first: words(0x100) gives 00 01 00 00 and
// words(-1) gives four FF bytes. At least one value is needed, as an empty list has no type to
// deduce.
template <typename... Words>
std::vector<uint8_t> words(Words... values)
{
    std::vector<uint8_t> bytes;
    for (const uint32_t value : {uint32_t(values)...})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(value >> (8 * i)));
    return bytes;
}

// Data too short for a word at the offset reads as 0, so a missing answer fails a comparison with
// a nonzero value instead of reading past the end.
uint32_t wordAt(const std::vector<uint8_t>& bytes, size_t offset = 0)
{
    uint32_t value = 0;
    if (bytes.size() >= offset + 4)
        std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// Copies the raw bytes of the records one after another, so T must be a plain record without
// pointers or padding that matters.
template <typename T>
std::vector<uint8_t> recordsOf(const std::vector<T>& records)
{
    std::vector<uint8_t> bytes(records.size() * sizeof(T));
    std::memcpy(bytes.data(), records.data(), bytes.size());
    return bytes;
}

// The data bytes count up from the low byte of the identifier, so a receiver can tell whose data
// it got: frame(0x11) holds 11 to 18 hexadecimal. All eight are filled whatever len says.
CMSG frame(int32_t id, uint8_t len = 0)
{
    CMSG message{};
    message.id = id;
    message.len = len;
    for (int i = 0; i < 8; ++i)
        message.data[i] = uint8_t(id + i);
    return message;
}

// A host of the test's own, in the foreground: a sanitizer report or a leak
// in it fails its exit.
class HostProcess {
public:
    // The log path is read here, which works because log_ is declared, and so initialised, before
    // process_.
    HostProcess() : process_(orvek::test::binPath("phantbusd").string(), {}, {}, log_.string()) { }
    ~HostProcess()
    {
        // Asks the host to end and gives it 20 seconds; a different exit code or a timeout fails
        // the test and prints the host's log. Tests declare the host before their clients, so the
        // clients are gone by then.
        process_.terminate();
        EXPECT_EQ(process_.waitForExit(20s), std::optional<int>(wdf::kHostExitOk)) << readFile(log_);
    }

private:
    std::filesystem::path log_ = orvek::test::makeScratchFolder("host") / "stderr.txt";
    ChildProcess process_;
};

// A client on one device socket, with calls that report the status and the
// data that came back.
class Client {
public:
    // The default socket is that of a board left at its default net, 42.
    explicit Client(const std::string& socket = "CAN2A") : wire_(socketOf(socket)) { }

    struct Answer {
        // Stays at this value when no completion arrived, so a lost answer cannot pass for
        // success.
        uint32_t status = 0xFFFFFFFF;
        std::vector<uint8_t> data;
    };

    // The file id, or 0 with the status in `status`.
    uint32_t create(const std::string& name, uint32_t* status = nullptr)
    {
        // The name travels as the payload; file id and code are 0 because no file exists yet.
        const auto done = wire_.call(Kind::Create, 0, 0, std::vector<uint8_t>(name.begin(), name.end()));
        if (status)
            *status = done ? done->status : 0xFFFFFFFF;
        return done && done->status == 0 ? done->fileId : 0;
    }

    // A file with its handle attached (mode, then queue sizes).
    uint32_t openNet(uint32_t mode = 0, uint32_t queueSize = 64)
    {
        // The empty name selects the board's own net. The mode alone attaches nothing; the queue
        // sizes complete the set-up, so an attach error would appear in the second status.
        const uint32_t file = create("");
        EXPECT_EQ(control(file, IOCTL_ORVEKCAN_SET_MODE, words(mode)).status, 0u);
        EXPECT_EQ(control(file, IOCTL_ORVEKCAN_SET_QUEUE_SIZES, words(queueSize, queueSize)).status, 0u);
        return file;
    }

    // Sends the request and waits for its completion. Status and data come back together, so a
    // test can check the number of bytes returned as well as the result.
    Answer control(uint32_t file, uint32_t code, const std::vector<uint8_t>& input = {}, uint32_t outputLength = 0)
    {
        const auto done = wire_.call(Kind::DeviceControl, file, code, input, outputLength);
        return done ? Answer{done->status, done->data} : Answer{};
    }

    // A request whose completion comes later; collect it with `receive`.
    uint32_t start(uint32_t file, uint32_t code, const std::vector<uint8_t>& input = {}, uint32_t outputLength = 0)
    {
        // Gives back the request id without waiting; tests compare it with requestId, since
        // another request's completion may arrive first.
        return wire_.send(Kind::DeviceControl, file, code, input, outputLength);
    }

    // Empty after the timeout. Tests use a short one of 100 ms to show that a request is still
    // waiting.
    std::optional<WireClient::Completion> receive(int timeoutMs = 10000) { return wire_.receive(timeoutMs); }

    void close(uint32_t file) { wire_.call(Kind::Close, file, 0); }

private:
    WireClient wire_;
};

TEST(VirtualCanDriver, BoardsStartFromTheRegistryAndLogTheirStart)
{
    // The first board takes its defaults; a second one asks for a net
    // beyond 255 and resets its bit rate when its last handle closes.
    ASSERT_TRUE(reg::Key::create(reg::Root::Machine, std::string(kBoards) + "\\0000").ok());
    // The registry is filled before the host starts, because the driver reads these values as it
    // adds its boards.
    const auto second = reg::Key::create(reg::Root::Machine, std::string(kBoards) + "\\0001\\Device Parameters");
    ASSERT_TRUE(second.ok());
    // 300 does not fit a net number of 8 bits and is clamped to 255, so this board appears as
    // CANFF.
    second.value.setDword("BaseNet", 300);
    // With this value the bit rate goes when the last handle closes; the first board lacks it and
    // keeps its rate.
    second.value.setDword("SmartDisconnect", 1);
    // The name belongs to the board's own key, not to Device Parameters.
    reg::Key::create(reg::Root::Machine, std::string(kBoards) + "\\0001").value.setString("FriendlyName", "Bench rig");
    {
        // The inner block ends the host before the registry is checked below.
        HostProcess host;
        Client first("CAN2A");
        Client clamped("CANFF");

        // Both boards go through the same steps: set a bit rate, close the sole handle, open again
        // and read the rate. The first still reports 2, the second VYLAN_NO_BAUDRATE.
        for (Client* client : {&first, &clamped}) {
            const uint32_t file = client->openNet();
            EXPECT_EQ(client->control(file, IOCTL_ORVEKCAN_SET_BAUDRATE, words(2)).status, 0u);
            client->close(file);
            const uint32_t again = client->openNet();
            EXPECT_EQ(wordAt(client->control(again, IOCTL_ORVEKCAN_GET_BAUDRATE, {}, 4).data),
                      client == &first ? 2u : VYLAN_NO_BAUDRATE);
        }
        // Read while the host still runs, so the start entries must already be in the file by
        // then.
        const std::string log = readFile(orvek::test::runtimeFolder() / wdf::wire::kEventLogFile);
        EXPECT_NE(log.find("Information 0x40070005 unique 0x0: Board-Msg of Card 0: ID=ROZ_IVEZERUVA  "
                           "Drv-Version=0x4200  FW-Version=0x0(allowed:0x0-0xFFFF)  "
                           "HW-Version=0x1000(allowed:0x0-0xFFFF) ."),
                  std::string::npos)
            << log;
        // A board without a FriendlyName is logged under kUnknownName.
        EXPECT_NE(
            log.find("Information 0x40070013 unique 0x5: \\DosDevices\\CAN2A successfully created for Card Unknown"),
            std::string::npos);
        EXPECT_NE(log.find("Board-Msg of Card 1: ID=ROZ_IVEZERUVA"), std::string::npos);
        EXPECT_NE(log.find("\\DosDevices\\CANFF successfully created for Card Bench rig"), std::string::npos);
    }
    // The driver writes the net it settled on back to BaseNet: 42 where none was given, and 255 in
    // place of 300.
    for (const auto& [board, net] : {std::pair{"0000", 42u}, std::pair{"0001", 255u}}) {
        const auto key =
            reg::Key::open(reg::Root::Machine, std::string(kBoards) + "\\" + board + "\\Device Parameters");
        ASSERT_TRUE(key.ok());
        EXPECT_EQ(key.value.queryDword("BaseNet").value, net);
        EXPECT_EQ(key.value.queryDword("DevCapabilities").value, 0x58000000u);
        // A start without failure leaves the fail reason at 0.
        EXPECT_EQ(key.value.queryDword("FailReasonCode").value, 0u);
    }
    // Removes the second board so that hosts started later do not find it.
    reg::Key::open(reg::Root::Machine, kBoards).value.deleteKeyTree("0001");
}

TEST(VirtualCanDriver, FileNamesSelectTheBoardsNet)
{
    HostProcess host;
    Client client;
    // "\12A" is 0x12A, whose low 8 bits are 0x2A, or 42, and so it opens; "\2B" is 43, another
    // net. The last three are malformed: no hexadecimal digits, nothing after the backslash, and
    // no backslash.
    const std::pair<std::string, uint32_t> cases[] = {
        {"", 0},
        {"\\2A", 0},
        {"\\12A", 0},  // the low 8 bits count
        {"\\2B", wdf::STATUS_NO_SUCH_DEVICE},
        {"\\xyz", VYLAN_INVALID_DRIVER},
        {"\\", VYLAN_INVALID_DRIVER},
        {"2A", VYLAN_INVALID_DRIVER},
    };
    for (const auto& [name, expected] : cases) {
        uint32_t status = 0;
        const uint32_t file = client.create(name, &status);
        EXPECT_EQ(status, expected) << name;
        // A refused create gives id 0, and there is no file to close.
        if (file)
            client.close(file);
    }
}

TEST(VirtualCanDriver, HandlesAttachOnceModeAndQueueSizesAreKnown)
{
    HostProcess host;
    Client client;
    const uint32_t file = client.create("");
    // Mode alone is not enough, so the handle check that follows still fails.
    EXPECT_EQ(client.control(file, IOCTL_ORVEKCAN_SET_MODE, words(0)).status, 0u);
    EXPECT_EQ(client.control(file, IOCTL_ORVEKCAN_CHECK_HANDLE).status, wdf::STATUS_INVALID_HANDLE);
    // A transmit size of 0 is refused without storing the receive size or attaching; the retry
    // below starts from the same state.
    EXPECT_EQ(client.control(file, IOCTL_ORVEKCAN_SET_QUEUE_SIZES, words(0, 10)).status, wdf::STATUS_INVALID_PARAMETER);
    // The transmit size -1 turns into 1. With the mode already known, this call attaches the
    // handle.
    EXPECT_EQ(client.control(file, IOCTL_ORVEKCAN_SET_QUEUE_SIZES, words(-1, 10)).status, 0u);
    EXPECT_EQ(client.control(file, IOCTL_ORVEKCAN_CHECK_HANDLE).status, 0u);
    // From here the set-up codes are refused, as their rows in the table demand an unattached
    // handle.
    EXPECT_EQ(client.control(file, IOCTL_ORVEKCAN_SET_MODE, words(0)).status, wdf::STATUS_INVALID_HANDLE);
    EXPECT_EQ(client.control(file, IOCTL_ORVEKCAN_SET_QUEUE_SIZES, words(1, 1)).status, wdf::STATUS_INVALID_HANDLE);

    // LIN is refused at attach, and the file stays unattached.
    const uint32_t lin = client.create("");
    // The reverse order: sizes first, then the mode. The attach now happens inside SET_MODE, so
    // its error comes back from that call.
    EXPECT_EQ(client.control(lin, IOCTL_ORVEKCAN_SET_QUEUE_SIZES, words(8, 8)).status, 0u);
    EXPECT_EQ(client.control(lin, IOCTL_ORVEKCAN_SET_MODE, words(VYLAN_MODE_LIN)).status, 0xE000001Au);
    EXPECT_EQ(client.control(lin, IOCTL_ORVEKCAN_CHECK_HANDLE).status, wdf::STATUS_INVALID_HANDLE);
    // Answered with a parameter error and not a handle error, which shows that the set-up codes
    // are still open to this file.
    EXPECT_EQ(client.control(lin, IOCTL_ORVEKCAN_SET_MODE, words(-1)).status, wdf::STATUS_INVALID_PARAMETER);
    client.close(lin);
    client.close(file);
}

TEST(VirtualCanDriver, CodesAnswerWithTheirRecordsAndResults)
{
    HostProcess host;
    Client client;
    // One attached file serves the whole table. No bit rate is ever set on the net, which the case
    // "write without a bit rate" depends on.
    const uint32_t file = client.openNet();
    // One request and what must come back; returned counts the data bytes, which are 0 for a
    // failed request.
    struct Case {
        const char* what;
        uint32_t code;
        std::vector<uint8_t> input;
        uint32_t outputLength;
        uint32_t status;
        size_t returned;
    };
    // Status requests send ten words, 40 bytes, with the selector in the second. The refused
    // region runs from 0x7F0 to 0x80F and so passes 0x7FF, the last standard identifier. A take
    // from an empty queue succeeds with no data, where a read would wait.
    const Case cases[] = {
        {"unknown code", 0x80003000, {}, 4, wdf::STATUS_INVALID_DEVICE_REQUEST, 0},
        {"short input", IOCTL_ORVEKCAN_SET_BAUDRATE, {2, 0}, 0, wdf::STATUS_BUFFER_TOO_SMALL, 0},
        {"short output", IOCTL_ORVEKCAN_GET_FEATURES, {}, 2, wdf::STATUS_BUFFER_TOO_SMALL, 0},
        {"features", IOCTL_ORVEKCAN_GET_FEATURES, {}, 4, 0, 4},
        {"card word", IOCTL_ORVEKCAN_GET_CARD_WORD, {}, 4, 0, 4},
        {"board code 32", IOCTL_ORVEKCAN_BOARD_CTL_32, {}, 4, 0, 4},
        {"board code 26", IOCTL_ORVEKCAN_BOARD_CTL_26, {}, 4, 0, 4},
        {"board code 25", IOCTL_ORVEKCAN_BOARD_CTL_25, words(1), 0, wdf::STATUS_NOT_SUPPORTED, 0},
        {"board code 33", IOCTL_ORVEKCAN_BOARD_CTL_33, words(1), 0, 0, 0},
        {"board code 16 short output", IOCTL_ORVEKCAN_BOARD_CTL_16, words(1, 2), 4, wdf::STATUS_INVALID_PARAMETER, 0},
        {"board code 16 short input", IOCTL_ORVEKCAN_BOARD_CTL_16, words(1), 8, wdf::STATUS_BUFFER_TOO_SMALL, 0},
        {"board code 16", IOCTL_ORVEKCAN_BOARD_CTL_16, words(1, 2), 8, wdf::STATUS_NOT_IMPLEMENTED, 0},
        {"board code 21", IOCTL_ORVEKCAN_BOARD_CTL_21, std::vector<uint8_t>(232), 0, wdf::STATUS_NOT_IMPLEMENTED, 0},
        {"retransmission mode", IOCTL_ORVEKCAN_SET_DAR_MODE, words(1), 0, wdf::STATUS_NOT_IMPLEMENTED, 0},
        {"controller status", IOCTL_ORVEKCAN_GET_CTRL_STATUS, {}, 4, 0, 4},
        {"status selector 9", IOCTL_ORVEKCAN_GET_STATUS, words(0, 9, 0, 0, 0, 0, 0, 0, 0, 0), 40, 0, 40},
        {"status selector 5", IOCTL_ORVEKCAN_GET_STATUS, words(0, 5, 0, 0, 0, 0, 0, 0, 0, 0), 40,
         wdf::STATUS_NOT_IMPLEMENTED, 0},
        {"receive count", IOCTL_ORVEKCAN_GET_RX_COUNT, {}, 4, 0, 4},
        {"transmit count", IOCTL_ORVEKCAN_GET_TX_QUEUE_COUNT, {}, 4, 0, 4},
        {"region", IOCTL_ORVEKCAN_ID_REGION, words(0x100, 0x10), 8, 0, 8},
        {"region crossing into 0x800", IOCTL_ORVEKCAN_ID_REGION, words(0x7F0, 0x20), 8, wdf::STATUS_INVALID_PARAMETER,
         0},
        {"acceptance kind 3", IOCTL_ORVEKCAN_SET_HND_FILTER, words(0, 0, 3), 0, wdf::STATUS_INVALID_PARAMETER, 0},
        {"empty transmit-object request", IOCTL_ORVEKCAN_TX_OBJ_CREATE, {}, 0, wdf::STATUS_INVALID_PARAMETER, 0},
        {"empty write", IOCTL_ORVEKCAN_WRITE, {}, 0, wdf::STATUS_INVALID_PARAMETER, 0},
        {"write without a bit rate", IOCTL_ORVEKCAN_WRITE, recordsOf(std::vector{frame(1)}), 0, VYLAN_ERROR_NO_BAUDRATE,
         0},
        {"take of an empty queue", IOCTL_ORVEKCAN_TAKE, {}, 32, 0, 0},
    };
    for (const auto& c : cases) {
        const auto answer = client.control(file, c.code, c.input, c.outputLength);
        EXPECT_EQ(answer.status, c.status) << c.what;
        EXPECT_EQ(answer.data.size(), c.returned) << c.what;
    }
    EXPECT_EQ(wordAt(client.control(file, IOCTL_ORVEKCAN_GET_FEATURES, {}, 4).data), 0x28F7Au);
    // Board code 32 answers with the net number, 42 for the default board.
    EXPECT_EQ(wordAt(client.control(file, IOCTL_ORVEKCAN_BOARD_CTL_32, {}, 4).data), 42u);
    EXPECT_EQ(wordAt(client.control(file, IOCTL_ORVEKCAN_GET_CTRL_STATUS, {}, 4).data), 0x06000000u);
    // The count sits in the second word of the region record, hence offset 4.
    EXPECT_EQ(wordAt(client.control(file, IOCTL_ORVEKCAN_ID_REGION, words(0x200, 0x10), 8).data, 4), 0x10u);

    // The timeouts: -1 leaves a value as it is.
    EXPECT_EQ(client.control(file, IOCTL_ORVEKCAN_SET_TIMEOUTS, words(250, 750)).status, 0u);
    // The second code works on the same two values: transmit keeps 250 from the call before, and
    // receive changes from 750 to 500.
    EXPECT_EQ(client.control(file, IOCTL_ORVEKCAN_SET_TIMEOUTS_2, words(-1, 500)).status, 0u);
    EXPECT_EQ(wordAt(client.control(file, IOCTL_ORVEKCAN_GET_TX_TIMEOUT, {}, 4).data), 250u);
    EXPECT_EQ(wordAt(client.control(file, IOCTL_ORVEKCAN_GET_RX_TIMEOUT, {}, 4).data), 500u);
    client.close(file);
}

TEST(VirtualCanDriver, FramesReachOtherFilesWithPendingReadsAndTimeouts)
{
    HostProcess host;
    Client sender;
    Client receiver;
    const uint32_t out = sender.openNet();
    const uint32_t in = receiver.openNet();
    // The bit rate belongs to the net, so setting it through the sender's file serves the receiver
    // as well.
    ASSERT_EQ(sender.control(out, IOCTL_ORVEKCAN_SET_BAUDRATE, words(2)).status, 0u);
    // First and last identifier: the receiver takes the whole standard range. Without this it
    // would get no frames.
    ASSERT_EQ(receiver.control(in, IOCTL_ORVEKCAN_ID_ENABLE, words(0, 0x7FF)).status, 0u);

    // A read waits; a second read and a take meanwhile are refused.
    const uint32_t read = receiver.start(in, IOCTL_ORVEKCAN_READ_T, {}, 3 * sizeof(CMSG_T));
    EXPECT_FALSE(receiver.receive(100));
    // Refused at once with VYLAN_PENDING_READ, whatever the record format of the waiting read.
    EXPECT_EQ(receiver.control(in, IOCTL_ORVEKCAN_READ, {}, 16).status, VYLAN_PENDING_READ);
    EXPECT_EQ(receiver.control(in, IOCTL_ORVEKCAN_TAKE, {}, 16).status, VYLAN_PENDING_READ);

    // 40 bytes of CMSG carry two frames; the 8 left over are ignored.
    auto two = recordsOf(std::vector{frame(0x10, 2), frame(0x11, 8)});
    // Two 16-byte records make 32 bytes; the resize appends 8 zero bytes, half a record.
    two.resize(40);
    const auto written = sender.control(out, IOCTL_ORVEKCAN_WRITE, two);
    EXPECT_EQ(written.status, 0u);

    const auto first = receiver.receive();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->requestId, read);
    EXPECT_EQ(first->status, 0u);
    ASSERT_EQ(first->data.size(), sizeof(CMSG_T));  // the waiting read ends with one frame
    CMSG_T got{};
    std::memcpy(&got, first->data.data(), sizeof got);
    EXPECT_EQ(got.id, 0x10);
    EXPECT_EQ(got.len, 2);
    EXPECT_GT(got.timestamp, 0u);
    // The second frame stayed in the queue. There is room for four records, but the take returns
    // the one at hand, in the larger format although it was written as CMSG.
    const auto rest = receiver.control(in, IOCTL_ORVEKCAN_TAKE_X, {}, 4 * sizeof(CMSG_X));
    ASSERT_EQ(rest.data.size(), sizeof(CMSG_X));
    CMSG_X second{};
    std::memcpy(&second, rest.data.data(), sizeof second);
    EXPECT_EQ(second.id, 0x11);
    EXPECT_EQ(second.data[7], 0x11 + 7);
    EXPECT_GE(second.timestamp, got.timestamp);

    // A read with a receive timeout ends with 0xE0000001; one aborted ends cancelled.
    ASSERT_EQ(receiver.control(in, IOCTL_ORVEKCAN_SET_TIMEOUTS, words(-1, 50)).status, 0u);
    // No frame is on its way, so the call returns once the receive timeout of 50 has run out.
    EXPECT_EQ(receiver.control(in, IOCTL_ORVEKCAN_READ, {}, 16).status, VYLAN_RX_TIMEOUT);
    // 0 switches the timeout off, so the next read waits until it is aborted.
    ASSERT_EQ(receiver.control(in, IOCTL_ORVEKCAN_SET_TIMEOUTS, words(-1, 0)).status, 0u);
    const uint32_t aborted = receiver.start(in, IOCTL_ORVEKCAN_READ, {}, 16);
    EXPECT_FALSE(receiver.receive(100));
    receiver.start(in, IOCTL_ORVEKCAN_ABORT_RX);
    // The abort and the aborted read complete in no fixed order, so the request id decides which
    // status is expected.
    for (int i = 0; i < 2; ++i) {
        const auto done = receiver.receive();
        ASSERT_TRUE(done);
        EXPECT_EQ(done->status, done->requestId == aborted ? wdf::STATUS_CANCELLED : 0u);
    }
    sender.close(out);
    receiver.close(in);
}

TEST(VirtualCanDriver, TransmitObjectCodesReachTheirModes)
{
    HostProcess host;
    Client owner;
    Client other;
    const uint32_t object = owner.openNet();
    const uint32_t asker = other.openNet();
    ASSERT_EQ(owner.control(object, IOCTL_ORVEKCAN_SET_BAUDRATE, words(2)).status, 0u);
    ASSERT_EQ(other.control(asker, IOCTL_ORVEKCAN_ID_ENABLE, words(0x321, 0x321)).status, 0u);
    // The object's frame carries 0x321 with four data bytes; the other frame names an identifier
    // for which no object exists.
    const auto stored = recordsOf(std::vector{frame(0x321, 4)});
    const auto missing = recordsOf(std::vector{frame(0x322)});

    EXPECT_EQ(owner.control(object, IOCTL_ORVEKCAN_TX_OBJ_CREATE, stored).status, 0u);
    // One object per identifier: a second create is refused and the first stays.
    EXPECT_EQ(owner.control(object, IOCTL_ORVEKCAN_TX_OBJ_CREATE, stored).status, VYLAN_ID_ALREADY_ENABLED);
    EXPECT_EQ(owner.control(object, IOCTL_ORVEKCAN_TX_OBJ_AUTOANSWER_ON, missing).status, VYLAN_ID_NOT_ENABLED);
    EXPECT_EQ(owner.control(object, IOCTL_ORVEKCAN_TX_OBJ_UPDATE, missing).status, VYLAN_ID_NOT_ENABLED);
    EXPECT_EQ(owner.control(object, IOCTL_ORVEKCAN_TX_OBJ_AUTOANSWER_ON, stored).status, 0u);

    // A remote frame of another handle is answered with the object's data.
    CMSG remote = frame(0x321);
    // The special length marks a remote frame, which asks for data and carries none.
    remote.len = VYLAN_LEN_RTR;
    ASSERT_EQ(other.control(asker, IOCTL_ORVEKCAN_SEND, recordsOf(std::vector{remote})).status, 0u);
    // The asker enabled 0x321 alone and reads with room for one frame, so this read returns the
    // answer.
    const auto answer = other.control(asker, IOCTL_ORVEKCAN_READ, {}, sizeof(CMSG));
    ASSERT_EQ(answer.data.size(), sizeof(CMSG));
    CMSG answered{};
    std::memcpy(&answered, answer.data.data(), sizeof answered);
    EXPECT_EQ(answered.id, 0x321);
    EXPECT_EQ(answered.len, 4);
    // 0x321 + 3 is 0x324, cut to the byte 0x24 just as frame() stored it.
    EXPECT_EQ(answered.data[3], uint8_t(0x321 + 3));

    // One scheduler per net: its owner alone stops it.
    EXPECT_EQ(owner.control(object, IOCTL_ORVEKCAN_TX_OBJ_SCHEDULE_START).status, 0u);
    EXPECT_EQ(other.control(asker, IOCTL_ORVEKCAN_TX_OBJ_SCHEDULE_START).status, VYLAN_CONTR_BUSY);
    // The asker's start was refused, so it does not own the scheduler and cannot stop it.
    EXPECT_EQ(other.control(asker, IOCTL_ORVEKCAN_TX_OBJ_SCHEDULE_STOP).status, wdf::STATUS_INVALID_PARAMETER);
    EXPECT_EQ(owner.control(object, IOCTL_ORVEKCAN_TX_OBJ_SCHEDULE_STOP).status, 0u);

    EXPECT_EQ(owner.control(object, IOCTL_ORVEKCAN_TX_OBJ_AUTOANSWER_OFF, stored).status, 0u);
    // Another handle's destroy is refused and leaves the object in place, as the owner's destroy
    // after it succeeds.
    EXPECT_EQ(other.control(asker, IOCTL_ORVEKCAN_TX_OBJ_DESTROY, stored).status, wdf::STATUS_INVALID_PARAMETER);
    EXPECT_EQ(owner.control(object, IOCTL_ORVEKCAN_TX_OBJ_DESTROY, stored).status, 0u);
    // The object is gone, so its identifier counts as not enabled.
    EXPECT_EQ(owner.control(object, IOCTL_ORVEKCAN_TX_OBJ_DESTROY, stored).status, VYLAN_ID_NOT_ENABLED);
    owner.close(object);
    other.close(asker);
}

TEST(VirtualCanDriver, SuspendEndsWaitingReadsAndResetsTheBitRate)
{
    HostProcess host;
    Client client;
    const uint32_t file = client.openNet();
    ASSERT_EQ(client.control(file, IOCTL_ORVEKCAN_SET_BAUDRATE, words(2)).status, 0u);
    // Left waiting on purpose, to show that the suspend ends it.
    const uint32_t read = client.start(file, IOCTL_ORVEKCAN_READ, {}, 16);
    EXPECT_FALSE(client.receive(100));

    // The command goes to the host over the board's socket, outside the client's own connection.
    ASSERT_EQ(wdf::sendHostCommand(socketOf("CAN2A"), wdf::wire::HostCommand::Suspend), wdf::STATUS_SUCCESS);
    const auto cancelled = client.receive();
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->requestId, read);
    EXPECT_EQ(cancelled->status, wdf::STATUS_CANCELLED);
    // The queue was purged on the way down: requests are refused until resume.
    EXPECT_EQ(client.control(file, IOCTL_ORVEKCAN_GET_BAUDRATE, {}, 4).status, wdf::STATUS_CANCELLED);
    ASSERT_EQ(wdf::sendHostCommand(socketOf("CAN2A"), wdf::wire::HostCommand::Resume), wdf::STATUS_SUCCESS);
    // Success here also shows that the handle is still attached after the suspend, since this code
    // demands it. The rate of 2 set before is gone.
    const auto baud = client.control(file, IOCTL_ORVEKCAN_GET_BAUDRATE, {}, 4);
    EXPECT_EQ(baud.status, 0u);
    EXPECT_EQ(wordAt(baud.data), VYLAN_NO_BAUDRATE);
    client.close(file);
}

TEST(VirtualCanDriver, SurpriseRemovalEndsWaitingReadsAndRefusesNewFiles)
{
    HostProcess host;
    Client client;
    const uint32_t file = client.openNet();
    // No bit rate is needed for a read to wait.
    const uint32_t read = client.start(file, IOCTL_ORVEKCAN_READ, {}, 16);
    EXPECT_FALSE(client.receive(100));
    ASSERT_EQ(wdf::sendHostCommand(socketOf("CAN2A"), wdf::wire::HostCommand::SurpriseRemoval), wdf::STATUS_SUCCESS);
    const auto cancelled = client.receive();
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->requestId, read);
    EXPECT_EQ(cancelled->status, wdf::STATUS_CANCELLED);
    uint32_t status = 0;
    // New files are refused once the device is gone, with a status that tells removal from a wrong
    // net.
    EXPECT_EQ(client.create("", &status), 0u);
    EXPECT_EQ(status, wdf::STATUS_DEVICE_REMOVED);
    // The file opened before the removal can still be closed.
    client.close(file);
}

// Several clients send at once while one reads everything: every frame
// arrives once, and each sender's frames in their order.
TEST(VirtualCanDriver, ConcurrentSendersAndAReader)
{
    HostProcess host;
    constexpr int kSenders = 4;
    constexpr int kFrames = 500;
    Client reader;
    // 4 senders with 500 frames each make 2000, below the queue size of 4096, so the reader's
    // queue cannot overflow however slowly it reads.
    const uint32_t in = reader.openNet(0, 4096);
    ASSERT_EQ(reader.control(in, IOCTL_ORVEKCAN_ID_ENABLE, words(0, 0x7FF)).status, 0u);
    // Set before the senders start, because a write on a net without a bit rate is refused.
    ASSERT_EQ(reader.control(in, IOCTL_ORVEKCAN_SET_BAUDRATE, words(0)).status, 0u);

    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        // Each thread has its own client and so its own connection and file. The sender's number
        // is captured by value, since s changes while the threads run.
        senders.emplace_back([s] {
            Client client;
            const uint32_t out = client.openNet();
            for (int i = 0; i < kFrames; ++i) {
                CMSG message = frame(s, 2);
                // The frame's running number, low byte first: 499 is stored as F3 01. The
                // identifier is the sender's number.
                message.data[0] = uint8_t(i);
                message.data[1] = uint8_t(i >> 8);
                EXPECT_EQ(client.control(out, IOCTL_ORVEKCAN_WRITE, recordsOf(std::vector{message})).status, 0u);
            }
            client.close(out);
        });
    }
    // The number expected next from each sender, indexed by identifier.
    std::vector<int> next(kSenders, 0);
    int received = 0;
    while (received < kSenders * kFrames) {
        // One read may return up to 64 frames or just one, so the loop counts frames and not
        // reads.
        const auto answer = reader.control(in, IOCTL_ORVEKCAN_READ, {}, 64 * sizeof(CMSG));
        ASSERT_EQ(answer.status, 0u);
        for (size_t offset = 0; offset < answer.data.size(); offset += sizeof(CMSG), ++received) {
            CMSG message{};
            std::memcpy(&message, answer.data.data() + offset, sizeof message);
            // Checked before the identifier serves as an index into next.
            ASSERT_LT(message.id, kSenders);
            // A lost, repeated or swapped frame breaks the sequence of its sender; the order
            // between different senders is left open.
            EXPECT_EQ(message.data[0] | message.data[1] << 8, next[size_t(message.id)]++);
        }
    }
    for (auto& sender : senders)
        sender.join();
    reader.close(in);
}

}  // namespace
