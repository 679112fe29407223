// The library in synchronous mode against the device simulator, inside a
// network namespace of the test's own.

#include "client_reading.h"
#include "md5.h"
#include "nodix_network_test.h"
#include "simulator_process.h"
#include "test_devices.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <optional>

namespace nodixtest {
namespace {

using Bytes = std::vector<uint8_t>;

// Milliseconds an enumeration is given for replies. The tests read the client table as soon as it
// returns, so replies must have arrived by then.
constexpr int kCollectMs = 300;

// Each test starts with the library closed and calls nodixInit itself, after starting its
// simulator, so that the simulator is listening before the first broadcast.
class SyncTest : public NodixNetworkTest { };

Bytes headerBytes(uint16_t type, uint16_t optionsLength, const char* text)
{
    Bytes packet(54, 0);
    packet[0] = 0xAF, packet[1] = 0xFE, packet[2] = 0xBA, packet[3] = 0xFF, packet[4] = 0x02;
    // Only the low byte of the type is written, so types must stay below 256; the options length
    // gets both of its bytes.
    packet[19] = static_cast<uint8_t>(type);
    packet[20] = static_cast<uint8_t>(optionsLength >> 8);
    packet[21] = static_cast<uint8_t>(optionsLength);
    std::memcpy(&packet[38], text, std::strlen(text));
    return packet;
}

TEST_F(SyncTest, DiscoveryIsOneByteExactBroadcastAndTheReplyIsStored)
{
    SimulatorProcess simulator(richDevice());
    ASSERT_EQ(nodixInit(10, nullptr), NODIX_OK);
    ASSERT_EQ(nodixEnumerate(0, kCollectMs), NODIX_OK);

    const auto received = simulator.received();
    ASSERT_EQ(received.size(), 1u);
    // The source port shows that the library sends from the same port it receives on.
    EXPECT_EQ(received[0].from, "127.0.0.1:3678");
    EXPECT_EQ(received[0].bytes, headerBytes(1, 0, "DISCOVER"));
    EXPECT_EQ(clientCount(), 1);
    EXPECT_EQ(deviceName(1), "TenLetters");
}

// One configuration request: the options handed to the library and the option bytes expected on
// the wire, padding included. The password has three states: nullopt leaves the request unsigned,
// while an empty text signs it just as any other does.
struct ConfigCase {
    const char* what;
    // Points to six MAC bytes that it does not own.
    const uint8_t* target;
    std::optional<std::string> password;
    std::vector<std::pair<NodixOptDesc, Bytes>> options;
    Bytes expectedOptions;
};

// What the library must send, built field by field; a digest over it with
// the password when there is one.
Bytes expectedRequest(const ConfigCase& config)
{
    Bytes packet = headerBytes(4, static_cast<uint16_t>(config.expectedOptions.size()), "CONFIG_SET");
    std::memcpy(&packet[6], config.target, 6);
    packet.insert(packet.end(), config.expectedOptions.begin(), config.expectedOptions.end());
    if (!config.password) {
        std::fill_n(&packet[22], 16, 0xAA);
        return packet;
    }
    // This byte belongs to the signed data, as do the 16 zero bytes at 22. The digest therefore
    // replaces those zeros only after it has been computed over them.
    packet[13] = 0x08;
    nodix::Md5 md5;
    md5.update(packet);
    md5.update({reinterpret_cast<const uint8_t*>(config.password->data()), config.password->size()});
    const auto digest = md5.finish();
    std::copy(digest.begin(), digest.end(), &packet[22]);
    return packet;
}

TEST_F(SyncTest, ConfigurationRequestsAreByteExactAndSignedAsTheDeviceChecks)
{
    // The first device has no password, the second has "secret" and the third an empty one. Each
    // checks the signature itself, so a result of NODIX_OK confirms the request from the device's
    // side too, beside the byte comparison.
    SimulatorProcess simulator(plainDevice("02:00:00:00:00:01", "open") +
                               plainDevice("02:00:00:00:00:02", "locked", "password secret\n") +
                               plainDevice("02:00:00:00:00:03", "empty", "password\n"));
    ASSERT_EQ(nodixInit(10, nullptr), NODIX_OK);
    const NodixOptDesc name{1, 0, 3, 1};
    const NodixOptDesc address{3, 0, 4, 2};
    const NodixOptDesc reset{9, 0, 0, 0};
    const ConfigCase cases[] = {
        {"one option", kFirstMac, std::nullopt, {{name, {'a', 'b', 'c'}}}, {0, 0, 1, 0, 3, 1, 'a', 'b', 'c'}},
        {"padding before the second option",
         kFirstMac,
         std::nullopt,
         {{name, {'a', 'b', 'c'}}, {address, {192, 0, 2, 9}}},
         {0, 0, 1, 0, 3, 1, 'a', 'b', 'c', 0, 3, 0, 4, 2, 192, 0, 2, 9}},
        {"reset alone", kFirstMac, std::nullopt, {{reset, {}}}, {0, 0, 9, 0, 0, 0}},
        {"with a password", kSecondMac, "secret", {{name, {'x', 'y', 'z'}}}, {0, 0, 1, 0, 3, 1, 'x', 'y', 'z'}},
        {"with an empty password", kThirdMac, "", {{reset, {}}}, {0, 0, 9, 0, 0, 0}},
    };
    size_t requests = 0;
    for (const ConfigCase& config : cases) {
        // Null arguments start a new, empty request, so that each case sends only its own options.
        ASSERT_EQ(nodixSetConfData(nullptr, nullptr), NODIX_OK);
        for (const auto& [desc, data] : config.options)
            ASSERT_EQ(nodixSetConfData(&desc, data.data()), NODIX_OK);
        // Null means unsigned, a pointer to an empty text means signed, so the two must not be
        // merged here.
        const char* password = config.password ? config.password->c_str() : nullptr;
        EXPECT_EQ(nodixConfigure(config.target, 0, password, 2000), NODIX_OK) << config.what;
        // The simulator gets nothing but these requests, as the test never enumerates. Case n is
        // therefore datagram n, and back() is the one just sent.
        const auto received = simulator.waitForReceived(++requests);
        EXPECT_EQ(received.back().bytes, expectedRequest(config)) << config.what;
    }

    // A wrong password and a password the device does not expect are refused.
    ASSERT_EQ(nodixSetConfData(nullptr, nullptr), NODIX_OK);
    EXPECT_EQ(nodixConfigure(kSecondMac, 0, "wrong", 2000), NODIX_FAILED);
    // An empty password still signs the request, and a device without a password refuses that.
    EXPECT_EQ(nodixConfigure(kFirstMac, 0, "", 2000), NODIX_FAILED);
}

TEST_F(SyncTest, InitAndCleanupCountReferencesAndASecondInitChangesNothing)
{
    SimulatorProcess simulator(plainDevice("02:00:00:00:00:01", "one") + plainDevice("02:00:00:00:00:02", "two"));
    ASSERT_EQ(nodixInit(1, nullptr), NODIX_OK);
    // The callback would end synchronous mode and 50 would widen the table. Neither may take
    // effect; the call only adds a reference.
    EXPECT_EQ(nodixInit(50, [](int, int, int) { return 0; }), NODIX_STILL_OPEN);

    ASSERT_EQ(nodixEnumerate(0, kCollectMs), NODIX_OK);  // still synchronous, room for one
    EXPECT_EQ(clientCount(), 1);

    // Two inits need two cleanups: the first leaves one reference, the second closes the library,
    // and the third finds nothing open.
    EXPECT_EQ(nodixCleanup(), NODIX_STILL_OPEN);
    EXPECT_EQ(nodixCleanup(), NODIX_OK);
    EXPECT_EQ(nodixCleanup(), NODIX_NOT_INITIALISED);
    // Open again from scratch.
    ASSERT_EQ(nodixInit(5, nullptr), NODIX_OK);
    // The stored client must not survive the closing.
    EXPECT_EQ(clientCount(), 0);
}

TEST_F(SyncTest, APortTakenByAnotherProgramFailsInitAndLeavesTheLibraryClosed)
{
    // Takes the library's port on the loopback first, so that the library's own bind fails.
    const int other = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(3678);
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(other, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);

    testing::internal::CaptureStderr();
    EXPECT_EQ(nodixInit(10, nullptr), NODIX_BIND);
    // 98 is EADDRINUSE on Linux. The whole text is compared, so any change to the library's
    // message must be made here too.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error 98: bind(localhost:127.0.0.1)\n");
    // A failed init leaves no reference to give back.
    EXPECT_EQ(nodixCleanup(), NODIX_NOT_INITIALISED);

    ::close(other);
    // This succeeds only if the failed attempt kept nothing bound that a new one needs.
    EXPECT_EQ(nodixInit(10, nullptr), NODIX_OK);
}

TEST_F(SyncTest, ADeviceAnsweringAgainKeepsItsIndexWithItsNewerReply)
{
    SimulatorProcess simulator(plainDevice("02:00:00:00:00:01", "one", "discover twice\n") +
                               plainDevice("02:00:00:00:00:02", "two"));
    ASSERT_EQ(nodixInit(10, nullptr), NODIX_OK);
    ASSERT_EQ(nodixEnumerate(0, kCollectMs), NODIX_OK);
    // One device is told to answer twice, yet there is one entry for each MAC.
    ASSERT_EQ(clientCount(), 2);
    // The order in which replies arrive is not relied on, so the indices are looked up by MAC.
    const int first = clientWithMac(kFirstMac);
    const int second = clientWithMac(kSecondMac);

    // The devices are listed in the opposite order, so that indices handed out anew in that order
    // would show as a change.
    simulator.reload(plainDevice("02:00:00:00:00:02", "two renamed") + plainDevice("02:00:00:00:00:01", "one"));
    ASSERT_EQ(nodixEnumerate(0, kCollectMs), NODIX_OK);
    EXPECT_EQ(clientCount(), 2);
    EXPECT_EQ(clientWithMac(kFirstMac), first);
    EXPECT_EQ(clientWithMac(kSecondMac), second);
    EXPECT_EQ(deviceName(second), "two renamed");

    // Clearing first hands out indices anew.
    simulator.reload(plainDevice("02:00:00:00:00:02", "two"));
    // A first argument of 1 empties the table before collecting, where 0 kept it. The device gets
    // index 1 whatever it had before, and the one no longer simulated is gone.
    ASSERT_EQ(nodixEnumerate(1, kCollectMs), NODIX_OK);
    EXPECT_EQ(clientCount(), 1);
    EXPECT_EQ(clientWithMac(kSecondMac), 1);
}

TEST_F(SyncTest, AFullTableStoresNothingMore)
{
    SimulatorProcess simulator(plainDevice("02:00:00:00:00:01", "one") + plainDevice("02:00:00:00:00:02", "two") +
                               plainDevice("02:00:00:00:00:03", "three"));
    ASSERT_EQ(nodixInit(2, nullptr), NODIX_OK);
    ASSERT_EQ(nodixEnumerate(0, kCollectMs), NODIX_OK);
    EXPECT_EQ(clientCount(), 2);
    // Any two of the three devices may win the places. clientWithMac gives 0 for the one left out,
    // so the sum is 1 + 2 = 3 in every case.
    EXPECT_EQ(clientWithMac(kFirstMac) + clientWithMac(kSecondMac) + clientWithMac(kThirdMac), 3);
}

TEST_F(SyncTest, OptionsAreHandedOutByRoomAndType)
{
    SimulatorProcess simulator(richDevice());
    ASSERT_EQ(nodixInit(10, nullptr), NODIX_OK);
    ASSERT_EQ(nodixEnumerate(0, kCollectMs), NODIX_OK);
    ASSERT_EQ(clientCount(), 1);

    struct Case {
        const char* what;
        int client;
        NodixOptDesc asked;
        int result;
        Bytes value;  // the bytes written, when it succeeds
    };
    // The expected bytes are taken from an integer in memory, so they fit the byte order of
    // whichever host runs the test.
    const uint32_t hostOrder = 0x01020304;
    const auto* hostBytes = reinterpret_cast<const uint8_t*>(&hostOrder);
    // The descriptors hold id, sub-id, room and type. A text needs room for its terminator:
    // "TenLetters" takes 11 bytes, so room 10 is refused rather than filled with a cut text, and
    // "Speed" just fits in 6. Id, sub-id and type must all match the stored option, and clients
    // count from 1.
    const Case cases[] = {
        {"ten characters need room 11", 1, {1, 0, 10, 1}, NODIX_ROOM_TOO_SMALL, {}},
        {"text with terminator", 1, {1, 0, 11, 1}, NODIX_OK, {'T', 'e', 'n', 'L', 'e', 't', 't', 'e', 'r', 's', 0}},
        {"MAC with room 5", 1, {127, 0, 5, 127}, NODIX_ROOM_TOO_SMALL, {}},
        {"MAC asked as text", 1, {127, 0, 6, 1}, NODIX_MAC_TYPE, {}},
        {"MAC from the header", 1, {127, 0, 6, 127}, NODIX_OK, {2, 0, 0, 0, 0, 1}},
        {"address as it stands", 1, {3, 0, 4, 2}, NODIX_OK, {192, 0, 2, 10}},
        {"configured address", 1, {0x83, 0, 4, 2}, NODIX_OK, {192, 0, 2, 20}},
        {"address with room 3", 1, {3, 0, 3, 2}, NODIX_ROOM_TOO_SMALL, {}},
        {"number in host order, read-only bit ignored", 1, {7, 0, 4, 4}, NODIX_OK, Bytes(hostBytes, hostBytes + 4)},
        {"extended property", 1, {64, 1, 4, 4}, NODIX_OK, {42, 0, 0, 0}},
        {"extended description", 1, {65, 1, 6, 1}, NODIX_OK, {'S', 'p', 'e', 'e', 'd', 0}},
        {"type must match", 1, {3, 0, 4, 4}, NODIX_OPTION_NOT_FOUND, {}},
        {"sub-id must match", 1, {64, 2, 4, 4}, NODIX_OPTION_NOT_FOUND, {}},
        {"unknown value type", 1, {20, 0, 255, 9}, NODIX_UNKNOWN_VALUE_TYPE, {}},
        {"client 0", 0, {1, 0, 20, 1}, NODIX_BAD_CLIENT, {}},
        {"client past the table", 2, {1, 0, 20, 1}, NODIX_BAD_CLIENT, {}},
    };
    for (const Case& c : cases) {
        // The filling makes a stray write visible, and the 8 spare bytes give the check below a
        // byte to look at just past the room.
        Bytes buffer(c.asked.length + 8, 0xEE);
        // The call gets a copy because it replaces the length with the size written, while the
        // checks still need the room asked for.
        NodixOptDesc desc = c.asked;
        EXPECT_EQ(nodixGetConfData(c.client, &desc, buffer.data()), c.result) << c.what;
        if (c.result == NODIX_OK) {
            EXPECT_EQ(desc.length, c.value.size()) << c.what;
            EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + desc.length), c.value) << c.what;
        }
        // Nothing past the declared room is written.
        EXPECT_EQ(buffer[c.asked.length], 0xEE) << c.what;
    }

    // Ordinals count options, not padding.
    const uint8_t ids[] = {1, 2, 3, 0x83, 7, 64, 65, 20};
    // Ordinals start at 0, unlike clients. With eight options, 7 is the last valid one and 8
    // already gives NODIX_NO_OPTION.
    for (int ordinal = 0; ordinal < 8; ++ordinal) {
        NodixOptDesc desc{};
        ASSERT_EQ(nodixGetOption(1, ordinal, &desc), NODIX_OK);
        EXPECT_EQ(desc.id, ids[ordinal]);
    }
    NodixOptDesc desc{};
    EXPECT_EQ(nodixGetOption(1, 8, &desc), NODIX_NO_OPTION);
    EXPECT_EQ(nodixGetOption(2, 0, &desc), NODIX_BAD_CLIENT);
}

// A word for the device's config line and the result nodixConfigure must then give.
struct VerdictCase {
    const char* mode;
    int expected;
};

TEST_F(SyncTest, OnlyTheDevicesAcknowledgementOrRejectionDecides)
{
    const VerdictCase cases[] = {
        // "twice" last: its second acknowledgement would decide the next request.
        {"verify", NODIX_OK},      {"reply-first", NODIX_OK}, {"nack", NODIX_FAILED}, {"silent", NODIX_FAILED},
        {"garbage", NODIX_FAILED}, {"late", NODIX_FAILED},    {"twice", NODIX_OK},
    };
    SimulatorProcess simulator(plainDevice("02:00:00:00:00:01", "one"));
    ASSERT_EQ(nodixInit(10, nullptr), NODIX_OK);
    for (const VerdictCase& verdict : cases) {
        // Only the device's behaviour changes between cases; the library stays open throughout, so
        // each verdict must come from the current request.
        simulator.reload(plainDevice("02:00:00:00:00:01", "one", std::string("config ") + verdict.mode + "\n"));
        ASSERT_EQ(nodixSetConfData(nullptr, nullptr), NODIX_OK);
        // A refusal and the lack of a valid answer within 500 ms give the same result,
        // NODIX_FAILED.
        EXPECT_EQ(nodixConfigure(kFirstMac, 0, nullptr, 500), verdict.expected) << verdict.mode;
    }
}

TEST_F(SyncTest, AConfigurationGoesToTheStoredDeviceOfAClient)
{
    SimulatorProcess simulator(plainDevice("02:00:00:00:00:02", "two"));
    ASSERT_EQ(nodixInit(10, nullptr), NODIX_OK);
    // Nothing has been enumerated yet, so index 1 names no client.
    EXPECT_EQ(nodixConfigure(nullptr, 1, nullptr, 100), NODIX_BAD_CLIENT);
    ASSERT_EQ(nodixEnumerate(0, kCollectMs), NODIX_OK);
    ASSERT_EQ(nodixSetConfData(nullptr, nullptr), NODIX_OK);
    // With a null MAC the target is taken from the table entry of client 1.
    EXPECT_EQ(nodixConfigure(nullptr, 1, nullptr, 2000), NODIX_OK);
    // The first datagram is the discovery and the second the configuration, whose bytes 6 to 11
    // hold the target MAC.
    const Bytes sent = simulator.waitForReceived(2).back().bytes;
    EXPECT_EQ(Bytes(sent.begin() + 6, sent.begin() + 12), Bytes(kSecondMac, kSecondMac + 6));
}

TEST_F(SyncTest, AnOptionThatDoesNotFitIsRefusedAndThePacketGoesOutWithoutIt)
{
    SimulatorProcess simulator(plainDevice("02:00:00:00:00:01", "one"));
    ASSERT_EQ(nodixInit(10, nullptr), NODIX_OK);
    const Bytes text(255, 'n');
    const NodixOptDesc big{1, 0, 255, 1};
    // The big option ends at 54 + 2 + 4 + 255 = 315. After one padding byte this one would end at
    // 316 + 4 + 193 = 513, one byte past the 512 a packet may have.
    const NodixOptDesc tooBig{2, 0, 193, 1};
    ASSERT_EQ(nodixSetConfData(nullptr, nullptr), NODIX_OK);
    ASSERT_EQ(nodixSetConfData(&big, text.data()), NODIX_OK);
    EXPECT_EQ(nodixSetConfData(&tooBig, text.data()), NODIX_ROOM_TOO_SMALL);
    EXPECT_EQ(nodixConfigure(kFirstMac, 0, nullptr, 2000), NODIX_OK);
    const auto sent = simulator.waitForReceived(1).back().bytes;
    ASSERT_EQ(sent.size(), 54u + 2 + 4 + 255);
    // The length field counts padding and descriptor as well: 261 is sent as the bytes 1 and 5.
    EXPECT_EQ(sent[20] << 8 | sent[21], 2 + 4 + 255);
}

TEST_F(SyncTest, HostileDatagramsDuringEnumerationAreNotStored)
{
    SimulatorProcess simulator(plainDevice("02:00:00:00:00:01", "spoilt", "discover garbage\n") +
                               plainDevice("02:00:00:00:00:02", "cut", "discover truncated\noption 2 0 1 SN-2\n"));
    ASSERT_EQ(nodixInit(10, nullptr), NODIX_OK);

    Bytes reply = headerBytes(2, 0, "");
    // Byte 11 is the last of the MAC, which gives this reply a MAC that neither simulated device
    // has. If one of its variants were stored, the client count would rise.
    reply[11] = 0x09;
    Bytes foreignType = reply;
    foreignType[19] = 7;
    Bytes oversized = reply;
    // One byte over the largest packet. Its header is valid, so the size alone must get it
    // refused.
    oversized.resize(513, 0);
    // Queued on the library's socket before it receives.
    for (const Bytes& hostile :
         {Bytes{}, Bytes{0xAF}, Bytes(reply.begin(), reply.begin() + 53), foreignType, oversized, Bytes(700, 0xAF)})
        sendToLibrary(hostile);

    ASSERT_EQ(nodixEnumerate(0, kCollectMs), NODIX_OK);
    // Only the truncated reply counts: its options are read up to its end.
    ASSERT_EQ(clientCount(), 1);
    EXPECT_EQ(deviceName(1), "cut");
    char serial[16];
    NodixOptDesc desc{2, 0, sizeof serial, 1};
    // The reply ends before option 2 is complete, so the option counts as absent instead of being
    // handed out in part.
    EXPECT_EQ(nodixGetConfData(1, &desc, serial), NODIX_OPTION_NOT_FOUND);

    // The library goes on.
    sendToLibrary(reply);
    ASSERT_EQ(nodixEnumerate(0, kCollectMs), NODIX_OK);
    // The unchanged reply is accepted, so the variants above were refused for their changes alone.
    // The 0 kept the earlier client, and its repeated answer adds no entry, which makes two.
    EXPECT_EQ(clientCount(), 2);
}

}  // namespace
}  // namespace nodixtest
