// The net session against the driver host: net 42 (first board) and net 43
// (second board, whose rate no test sets).
#include "controller_options/dar_options.h"
#include "linked_entry_points.h"
#include "net/bitrate_box.h"
#include "net/net_session.h"
#include "recording_sink.h"

#include "registry/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <thread>

namespace {

using namespace net;
using namespace std::chrono_literals;

constexpr std::int32_t kNet = 42;
constexpr std::int32_t kUnsetNet = 43;
// This number goes into the registry as BaseNet and as Net0, and picks the bit set in LogNets, so
// a change here moves all three together.
constexpr std::int32_t kLinNet = 71;

// Two boards before the host starts, and a LIN net of the simulated board.
class Boards : public ::testing::Environment {
public:
    // googletest runs this once before the first test, so the keys stand before a fixture opens a
    // net. A failed ASSERT here is fatal to the set-up, and googletest then runs none of the
    // tests.
    void SetUp() override
    {
        const std::string boards = "System\\CurrentControlSet\\Enum\\ROOT\\PHANTBUS";
        ASSERT_TRUE(reg::Key::create(reg::Root::Machine, boards + "\\0000").ok());
        ASSERT_TRUE(reg::Key::create(reg::Root::Machine, boards + "\\0001").ok());
        const auto lin = reg::Key::create(reg::Root::Machine, boards + "\\0002\\Device Parameters");
        ASSERT_TRUE(lin.ok());
        lin.value.setDword("BaseNet", kLinNet);
        const auto simulated = reg::Key::create(reg::Root::Machine, "Software\\Orvek\\CanInterfaces\\Simulated");
        ASSERT_TRUE(simulated.ok());
        simulated.value.setDword("Net0", kLinNet);
        simulated.value.setDword("Units0", 0x2);
        // One bit for each net from 0 to 255, least significant first. Net 71 is byte 71 / 8 = 8
        // and bit 71 % 8 = 7, so byte 8 becomes 0x80.
        std::array<std::uint8_t, 32> nets{};
        nets[kLinNet / 8] |= std::uint8_t(1u << (kLinNet % 8));
        const auto plugin = reg::Key::create(reg::Root::Machine, "Software\\Orvek\\VYLAN\\Plugins\\Vylansim");
        ASSERT_TRUE(plugin.ok());
        plugin.value.setBinary("LogNets", nets);
    }
};
// The variable exists only so that the registration runs during static initialisation, before main
// starts the tests. googletest takes ownership of the object and deletes it, so nothing here may.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new Boards);

// Another program on a net.
class Peer {
public:
    // EXPECT and not ASSERT, because a constructor cannot hold the return statement that ASSERT
    // expands to. A test therefore goes on after a failed open, and the later calls on the handle
    // report their own failures.
    explicit Peer(std::int32_t net, std::uint32_t mode = 0)
    {
        EXPECT_EQ(canOpen(net, mode, 100, 100, 1000, 0, &handle_), VYLAN_SUCCESS);
    }
    // The handle lasts as long as the object, so the scope of a Peer decides how long it counts as
    // a user of the net.
    ~Peer() { canClose(handle_); }
    VYLAN_HANDLE handle() const { return handle_; }

    // The count includes this peer's own handle, which is why alone() compares it with 1 and not
    // with 0.
    std::uint16_t openHandles() const
    {
        CAN_IF_INFO info{};
        EXPECT_EQ(canIoctl(handle_, VYLAN_IOCTL_GET_INFO, &info), VYLAN_SUCCESS);
        return info.open_handles;
    }
    // True once this peer's is the only handle of the net.
    bool alone() const
    {
        // Polls at most 500 times with 10 ms between, about 5 seconds, so a handle that goes away
        // a little late does not fail the test. The count is read once more after the loop, which
        // decides the result after a timeout too.
        for (int i = 0; i < 500 && openHandles() != 1; ++i)
            std::this_thread::sleep_for(10ms);
        return openHandles() == 1;
    }
    // Sends one frame of one zero byte for each identifier, with flag bits such as
    // VYLAN_IDFLAG_29BIT passed on as they are. A failed ASSERT leaves only this function, so the
    // calling test continues and sees the missing frames.
    void send(const std::vector<std::int32_t>& ids) const
    {
        for (const std::int32_t id : ids) {
            CMSG frame{};
            frame.id = id;
            frame.len = 1;
            // Passed by address, so it is set to 1 again for each frame.
            std::int32_t count = 1;
            ASSERT_EQ(canSend(handle_, &frame, &count), VYLAN_SUCCESS);
        }
    }

private:
    VYLAN_HANDLE handle_ = VYLAN_NO_HANDLE;
};

// The identifiers that reach a classic handle within a moment.
std::vector<std::int32_t> received(VYLAN_HANDLE handle, std::size_t wanted)
{
    std::vector<std::int32_t> ids;
    // Two limits work together: 3 seconds for the whole call, and 300 ms of quiet that start again
    // with each batch. The loop ends early only when the wanted number is there and the quiet time
    // is over, so surplus frames that a filter should have stopped are still collected. When fewer
    // arrive, the call takes the full 3 seconds and returns what it has.
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    auto quietUntil = std::chrono::steady_clock::now() + 300ms;
    while (std::chrono::steady_clock::now() < deadline) {
        CMSG frames[64];
        // Room for 64 records on the way in, the number taken on the way out, so it must be set
        // again before each call.
        std::int32_t count = 64;
        if (canTake(handle, frames, &count) == VYLAN_SUCCESS && count > 0) {
            for (int i = 0; i < count; ++i)
                ids.push_back(frames[i].id);
            quietUntil = std::chrono::steady_clock::now() + 300ms;
        } else if (ids.size() >= wanted && std::chrono::steady_clock::now() > quietUntil) {
            break;
        } else {
            std::this_thread::sleep_for(5ms);
        }
    }
    return ids;
}

// Builds the request through the CAN bit-rate box, so the tests also cover the way from text to
// word. Selection -1 stands for typed text; the DEFAULT cases pass 0 to pick a list entry. The
// tests expect word 2 for "500", 4 for "250" and 6 for "125".
NetOpenRequest requestFor(std::int32_t net, const std::string& text, int selection = -1)
{
    BitrateBox box;
    FillCanBitrateList(box);
    box.text = text;
    box.selection = selection;
    NetOpenRequest request;
    request.net = net;
    request.bitrateWord = GetBitrateWord(box, false, &request.bitrateX);
    request.bitrateSelection = box.selection;
    return request;
}

// googletest builds a new fixture for every test, so options, tables and messages never carry
// over. The order of the members matters: filter and session are constructed from the ones above
// them. Tests that assign vylan later rely on both seeing the new entry points, and do so before
// they open a net.
class NetSessionTest : public ::testing::Test {
protected:
    NetEntryPoints vylan = linkedEntryPoints();
    RecordingSink sink;
    IdEnableTables tables;
    CAcceptanceFilter filter{vylan, sink};
    NetSession session{vylan, sink, tables, filter};
};

TEST_F(NetSessionTest, TheWordOfTheBitrateBoxReachesTheNet)
{
    // "250" gives the short word 4, while "125.5" is no such entry and gives the rate in bit/s,
    // 125.5 x 1000 = 125500, on top of 0x20000000. The peer reads the word back from the driver
    // while the session still holds the net, so the check does not depend on the session's own
    // record.
    for (const auto& [text, word] : {std::pair{"250", 4u}, std::pair{"125.5", 0x20000000u + 125500}}) {
        ASSERT_TRUE(session.OpenNet(requestFor(kNet, text), false)) << text;
        Peer peer(kNet);
        std::uint32_t read = 0;
        EXPECT_EQ(canGetBaudrate(peer.handle(), &read), VYLAN_SUCCESS);
        EXPECT_EQ(read, word) << text;
        EXPECT_EQ(session.State().openedNet, kNet);
        session.CloseNet();
        EXPECT_TRUE(peer.alone());
    }
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(NetSessionTest, FailedOpensTellWhyAndLeaveNoHandle)
{
    struct Case {
        NetOpenRequest request;
        const char* message;
        const char* remote;
        std::int32_t checkedNet;
    };
    // Each case fails for a different reason: no such net, unreadable bit-rate text, and DEFAULT
    // on a net without a rate. Net 7 belongs to none of the boards set up above and a peer could
    // not open it, so that case looks for left-over handles on kNet.
    const Case cases[] = {
        {requestFor(7, "500"), "Lumora cannot open the CAN net!\n\nCheck the following issues:", "CAN net open failure",
         kNet},
        {requestFor(kNet, "1C"), "Bitrate input is invalid.", "bitrate input invalid", kNet},
        {requestFor(kUnsetNet, "DEFAULT", 0),
         "Lumora cannot start:\n\"DEFAULT\" bitrate setting is invalid, because no bitrate was set on - or since "
         "driver start.",
         "bitrate setting invalid", kUnsetNet},
    };
    for (const auto& c : cases) {
        // Each case runs locally and remotely, and exactly one channel may speak: a message box
        // without remote control, the error text with it. Both lists are cleared first because the
        // sink only appends.
        for (const bool remote : {false, true}) {
            sink.messages.clear();
            sink.remoteErrors.clear();
            EXPECT_FALSE(session.OpenNet(c.request, remote)) << c.message;
            EXPECT_TRUE(session.State().netOpenFailed);
            if (remote) {
                EXPECT_TRUE(sink.messages.empty());
                EXPECT_EQ(sink.remoteErrors, std::vector<std::string>{c.remote});
            } else {
                ASSERT_EQ(sink.messages.size(), 1u) << c.message;
                // rfind from position 0 matches only at the start of the text, so the list of
                // issues that follows the first message is not compared.
                EXPECT_EQ(sink.messages[0].rfind(c.message, 0), 0u) << sink.messages[0];
            }
            Peer peer(c.checkedNet);
            EXPECT_TRUE(peer.alone()) << c.message;
        }
    }
}

TEST_F(NetSessionTest, ListenOnlyNeedsAChosenRate)
{
    // The option stays set for both opens: the first is refused because DEFAULT names no rate, the
    // second goes through.
    session.Options().listenOnly = true;
    EXPECT_FALSE(session.OpenNet(requestFor(kNet, "DEFAULT", 0), false));
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0],
              "You cannot activate \"Controller listen only\" together with bitrate \"DEFAULT\" or \"AUTO\" ");
    ASSERT_TRUE(session.OpenNet(requestFor(kNet, "500"), false));
    // The word for "500" is 2, and the listen-only bit is added to it.
    EXPECT_EQ(session.State().bitrateWord, VYLAN_BAUD_LISTEN_ONLY | 2);
    EXPECT_FALSE(session.State().transmitEnabled) << "a listening monitor sends nothing";
}

// The options run on the transmit handle of every open with a chosen rate:
// net 42 cannot disable retransmission, which fails the open with the
// reason; a set-up that succeeds with a note lets the rate be set and shows
// the note; the DEFAULT rate is left as it is.
TEST_F(NetSessionTest, RetransmissionOptionsComeBeforeAChosenRate)
{
    processing::DarOptions options;
    options.modify = 1;
    options.disableRetransmission = 1;
    int applied = 0;
    int dialogs = 0;
    std::string note;
    RetransmissionSetup setup;
    // Stands in for the set-up so that one test can drive both outcomes. With an empty note the
    // real ApplyDarOptions runs and fails on this net; with a note it reports success and hands
    // the note back as the message. The lambda captures locals by reference, so they must outlive
    // each open. The handle check shows that the session's state already holds the transmit handle
    // when the set-up runs.
    setup.apply = [&](VYLAN_HANDLE tx, BitrateSettingRecord& record, std::string& message, const CAN_IF_INFO* info) {
        ++applied;
        EXPECT_EQ(tx, session.State().txHandle);
        if (!note.empty()) {
            message = note;
            return true;
        }
        return ApplyDarOptions(vylan, tx, &options, &record, message, info);
    };
    setup.failed = [&] { ++dialogs; };
    session.SetRetransmissionSetup(setup);

    // The local and the remote open both fail, and the checks after the loop cover the two
    // together: one message box, one remote text, one dialog. The box text carries the line
    // "Lumora cannot start:" in front of the reason, the remote text does not.
    for (const bool remote : {false, true}) {
        EXPECT_FALSE(session.OpenNet(requestFor(kNet, "500"), remote));
        Peer peer(kNet);
        EXPECT_TRUE(peer.alone());
    }
    EXPECT_EQ(sink.messages,
              std::vector<std::string>{"Lumora cannot start:\nEnable DAR failed: Interface has no DAR support"});
    EXPECT_EQ(sink.remoteErrors, std::vector<std::string>{"Enable DAR failed: Interface has no DAR support"});
    EXPECT_EQ(dialogs, 1) << "the options dialog follows only outside remote control";

    sink.messages.clear();
    // From here on the lambda takes its second branch.
    note = "Global DAR instead of unavailable frame-based DAR enabled.\n";
    ASSERT_TRUE(session.OpenNet(requestFor(kNet, "125"), false));
    EXPECT_EQ(sink.messages, std::vector<std::string>{note});
    {
        // Word 6 is the one for "125", so the rate was set in spite of the note. The braces close
        // the peer before the session closes the net.
        Peer peer(kNet);
        std::uint32_t word = 0;
        EXPECT_EQ(canGetBaudrate(peer.handle(), &word), VYLAN_SUCCESS);
        EXPECT_EQ(word, 6u);
    }
    session.CloseNet();

    // Counting starts again, so zero proves that the set-up was not called for DEFAULT. The open
    // itself can succeed because the step before gave this net a rate.
    applied = 0;
    ASSERT_TRUE(session.OpenNet(requestFor(kNet, "DEFAULT", 0), false));
    EXPECT_EQ(applied, 0);
}

TEST_F(NetSessionTest, AClassicReopenKeepsTheBitrateChangeEvent)
{
    vylan = allEntryPoints();
    // This option alone separates the test from the next one, which leaves it at its default and
    // gets 80-byte FD records instead of 16-byte classic ones.
    session.Options().hardwareTimestamps = false;
    ASSERT_TRUE(session.OpenNet(requestFor(kNet, "500"), false));
    const OpenNetState& state = session.State();
    EXPECT_EQ(state.recordFormat, RecordFormat::Classic);
    EXPECT_EQ(state.recordSize, 16);
    EXPECT_FALSE(state.rxFdMode) << "opened for CAN FD, then again for classic records";
    EXPECT_TRUE(state.ifStatus.features & VYLAN_FEATURE_CAN_FD);

    Peer other(kNet);
    // Another program changes the rate from 500 to 125 kbit/s. The event has to arrive on the
    // receive handle of the second open, which is the one in the session's state.
    ASSERT_EQ(canSetBaudrate(other.handle(), 6), VYLAN_SUCCESS);
    const auto ids = received(state.rxHandle, 1);
    EXPECT_NE(std::find(ids.begin(), ids.end(), VYLAN_EV_BAUD_CHANGE), ids.end());
    session.CloseNet();
}

TEST_F(NetSessionTest, HardwareTimestampsWithCanFdReadFdRecords)
{
    vylan = allEntryPoints();
    ASSERT_TRUE(session.OpenNet(requestFor(kNet, "500"), false));
    EXPECT_EQ(session.State().recordFormat, RecordFormat::Fd);
    EXPECT_EQ(session.State().recordSize, 80);
    EXPECT_TRUE(session.State().fdRecordsInUse);
    EXPECT_GT(session.State().timestampFrequency, 0u);
}

// The controller gets 125.588 kbit/s for 125.5 (0.07 % off) and 784.313
// for 777.777 (0.84 % off): only the second is asked about.
TEST_F(NetSessionTest, ARateTheControllerMissesByMoreThanHalfAPercentIsAskedAbout)
{
    ASSERT_TRUE(session.OpenNet(requestFor(kNet, "125.5"), false));
    EXPECT_TRUE(sink.messages.empty());
    session.CloseNet();

    // The answer stays in force until it is set again, so the next local open is refused by the
    // user.
    sink.answer = kIdNo;
    EXPECT_FALSE(session.OpenNet(requestFor(kNet, "777.777"), false));
    ASSERT_EQ(sink.messages.size(), 1u);
    // The text rounds to one decimal: 777.777 becomes 777.8, 784.313 becomes 784.3, and 6.536 /
    // 777.777 = 0.84 % becomes 0.8 %.
    EXPECT_EQ(sink.messages[0], "The bitrate of 777.8 kbit/s is not supported on this hardware.\nThe bitrate was set "
                                "to the closest possible value 784.3 kbit/s.\n(error: 0.8 %)\n\nDo you want to "
                                "continue?");
    EXPECT_TRUE(Peer(kNet).alone()) << "No leaves no handle";

    sink.answer = kIdYes;
    EXPECT_TRUE(session.OpenNet(requestFor(kNet, "777.777"), false));
    // Messages add up in the sink: one from the No, one from the Yes. The remote open below must
    // leave the count at 2.
    EXPECT_EQ(sink.messages.size(), 2u);
    EXPECT_TRUE(session.OpenNet(requestFor(kNet, "777.777"), true)) << "a remote command is never asked";
    EXPECT_EQ(sink.messages.size(), 2u);
    session.CloseNet();
    EXPECT_TRUE(Peer(kNet).alone()) << "opening again closed the net opened before";
}

TEST_F(NetSessionTest, ALinNetOpensWithLinHandlesAndNames)
{
    vylan = allEntryPoints();
    // Must follow the assignment above, which would otherwise overwrite the LIN operations.
    vylan.UseLinIdOperations();
    session.Options().linMode = true;
    // requestFor() fills the CAN list and asks for a CAN word, so the LIN request is put together
    // here.
    BitrateBox box;
    FillLinBitrateList(box);
    box.text = "19200";
    NetOpenRequest request;
    request.net = kLinNet;
    request.bitrateWord = GetBitrateWord(box, true);
    ASSERT_TRUE(session.OpenNet(request, false)) << (sink.messages.empty() ? "" : sink.messages[0]);
    const OpenNetState& state = session.State();
    EXPECT_NE(std::strstr(state.ifInfo.boardid, "LIN"), nullptr) << state.ifInfo.boardid;
    EXPECT_EQ(std::strstr(state.ifInfo.boardid, "CAN"), nullptr) << state.ifInfo.boardid;
    EXPECT_EQ(state.ifInfo.features & (VYLAN_INFO_FEATURE_DAR | VYLAN_INFO_FEATURE_FRAME_DAR), 0u);
    EXPECT_FALSE(state.fdRecordsInUse);

    // Identifiers 0x21 and 0x22 are marked in the tables first; ApplyIdEnables then carries them
    // to the open handle, so it has to come after OpenNet.
    tables.Clear();
    AddIdRange(tables, {0x21, 0x22, false});
    ApplyIdEnables(tables, vylan, state.rxHandle, sink, nullptr);
    EXPECT_EQ(tables.active[0x21], kIdEnabled) << "enabled as a LIN region";
    EXPECT_TRUE(sink.messages.empty());
    session.CloseNet();
    // The peer has to ask for LIN mode, unlike the peers on the CAN nets.
    EXPECT_TRUE(Peer(kLinNet, VYLAN_MODE_LIN_TX).alone());
}

// A receive thread that never ends: the net is closed all the same, the
// thread is abandoned and the caller learns not to free what it uses.
class StuckThread : public ReceiveThreadControl {
public:
    bool Exists() const override { return true; }
    // Returns at once without using the time given, so the test sees the timeout path without
    // waiting for it.
    bool WaitForEnd(std::chrono::milliseconds) override { return false; }
    void Abandon() override { abandoned = true; }
    bool abandoned = false;
};

TEST_F(NetSessionTest, AStuckReceiveThreadIsAbandonedAndTheNetStillCloses)
{
    ASSERT_TRUE(session.OpenNet(requestFor(kNet, "500"), false));
    StuckThread thread;
    // The thread exists and does not end, so the session shows the error, abandons it and returns
    // false. Both handles must be closed even so, which the checks below and the peer confirm.
    EXPECT_FALSE(session.StopReception(&thread, 10ms));
    EXPECT_TRUE(thread.abandoned);
    EXPECT_EQ(sink.messages,
              std::vector<std::string>{"Error stopping thread \nExit all CAN applications and restart CAN driver."});
    EXPECT_FALSE(session.State().rxOpen || session.State().txOpen);
    Peer peer(kNet);
    EXPECT_TRUE(peer.alone());
}

// Only enabled 11-bit identifiers and 29-bit identifiers inside the ranges
// get through, whether the driver holds the ranges or the software set does.
TEST_F(NetSessionTest, OnlyEnabledIdentifiersReachTheReceiveHandle)
{
    // The first pass uses entry points that let the driver hold the ranges, the second leaves them
    // to the software set. Tables and filter belong to the fixture and outlive a pass, so both are
    // emptied before they are filled again.
    for (const bool regions : {true, false}) {
        vylan = regions ? allEntryPoints() : linkedEntryPoints();
        tables.Clear();
        AddIdRange(tables, {0x10, 0x1F, false});
        filter.RemoveAllRanges();
        // The first two ranges adjoin, so 0x100 to 0x2FF is one stretch without a gap. Removing
        // 0x5100 to 0x5FFF leaves 0x5000 to 0x50FF of the third.
        filter.AddRanges({{0x100, 0x1FF, true}, {0x200, 0x2FF, true}, {0x5000, 0x5FFF, true}});
        filter.RemoveRange({0x5100, 0x5FFF, true});
        ASSERT_TRUE(session.OpenNet(requestFor(kNet, "500"), false));
        const VYLAN_HANDLE rx = session.State().rxHandle;
        // Attaching and enabling both need the receive handle, so they come after the open and
        // before the peer sends.
        filter.Attach(rx);
        EXPECT_EQ(filter.RegionsInDriver(), regions);
        ApplyIdEnables(tables, vylan, rx, sink, nullptr);
        // 0x10 to 0x1F, both ends included.
        EXPECT_EQ(tables.enabledCount, 16u);

        Peer peer(kNet);
        const std::int32_t x = VYLAN_IDFLAG_29BIT;
        // Each edge is tried from both sides: 0x10 and 0x1F are in, 0x05 and 0x20 out; 29-bit
        // 0x100 and 0x2FF are in, 0xFF and 0x300 out; 0x5000 is in, and 0x5100 is the first one
        // removed.
        peer.send({0x05, 0x10, 0x1F, 0x20, x | 0xFF, x | 0x100, x | 0x2FF, x | 0x300, x | 0x5000, x | 0x5100});
        // When the driver does not filter, 29-bit frames outside the ranges can reach the handle,
        // and IsAccepted decides as a receiver would. Identifiers of 11 bits get no such second
        // check, so the driver alone must have held them back.
        std::set<std::int32_t> delivered;
        // The net's own bit-rate change event may arrive too; only frames count.
        for (const std::int32_t id : received(rx, 5))
            if (!(id & VYLAN_EV_BASE) && (!(id & x) || filter.DriverFilters() || filter.IsAccepted(std::uint32_t(id))))
                delivered.insert(id);
        EXPECT_EQ(delivered, (std::set<std::int32_t>{0x10, 0x1F, x | 0x100, x | 0x2FF, x | 0x5000}))
            << (regions ? "regions" : "software set");
        session.CloseNet();
        EXPECT_TRUE(sink.messages.empty()) << sink.messages.front();
    }
}

}  // namespace
