// The send list in the monitor's window over the driver host: a list named
// on the command line is loaded, the monitor goes online on net 42, the
// list starts, and another process receives its cyclic rows.
#include "send_list/send_list_entry.h"
#include "send_list/send_list_file.h"
#include "shell/control_ids.h"
#include "shell/main_menu.h"
#include "shell/monitor_app.h"
#include "shell/monitor_dlg.h"
#include "shell/services/monitor_services.h"
#include "win/folders.h"

#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"
#include "testsupport/wait.h"
#include "vylan/vylan.h"

#include <QAbstractButton>
#include <QTableWidget>
#include <QtTest>

#include <fstream>
#include <map>
#include <sstream>
#include <thread>

using namespace sendlist;

namespace {

// One parsed line of the receiver's output. The identifier becomes the map key and the time stamp
// is dropped; len keeps the raw length byte as it was printed.
struct Received {
    unsigned len = 0;
    std::uint8_t data[8]{};
};

// Parses the whole file anew on each call, so it can be polled while the receiver is still
// writing. Frames are grouped by identifier and keep their order of arrival within a group. A file
// that does not exist yet gives an empty map. ready is set to true when its line is seen but never
// to false, so the caller must initialise it.
std::map<unsigned, std::vector<Received>> readReceived(const std::filesystem::path& file, bool* ready = nullptr)
{
    std::map<unsigned, std::vector<Received>> frames;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line == "ready") {
            if (ready)
                *ready = true;
            continue;
        }
        std::istringstream fields(line);
        std::string id, len, data;
        fields >> id >> len >> data;
        // The last line may be read while only a part of it is in the file. Sixteen digits mean
        // that identifier, length and data are whole; a shorter line is left for the next read.
        if (data.size() != 16)
            continue;
        Received r;
        r.len = static_cast<unsigned>(std::stoul(len, nullptr, 16));
        for (int i = 0; i < 8; ++i)
            r.data[i] =
                static_cast<std::uint8_t>(std::stoul(data.substr(2 * static_cast<std::size_t>(i), 2), nullptr, 16));
        frames[static_cast<unsigned>(std::stoul(id, nullptr, 16))].push_back(r);
    }
    return frames;
}

// Reads what the receiver has once a marker sent now from another handle
// has reached it: the net keeps the order of what was sent on it, so every
// frame sent before the marker is in by then. The markers are left out.
bool readReceivedBeforeMarker(const std::filesystem::path& file, VYLAN_HANDLE sender,
                              std::map<unsigned, std::vector<Received>>& got)
{
    constexpr unsigned kMarkerId = 0x7FF;
    // Counted before sending, so that a marker from an earlier call does not end the wait at once.
    // The receiver registers identifiers 0 to 0x7FF, so the marker, the last of that range, still
    // gets through.
    const std::size_t markersBefore = readReceived(file)[kMarkerId].size();
    CMSG marker{};
    marker.id = kMarkerId;
    int32_t count = 1;
    // A refused send skips the wait and gives false. got is replaced on every poll, so after a
    // success it is the snapshot that holds the new marker.
    const bool arrived = canSend(sender, &marker, &count) == VYLAN_SUCCESS && orvek::test::waitUntil([&] {
                             got = readReceived(file);
                             return got[kMarkerId].size() > markersBefore;
                         });
    got.erase(kMarkerId);
    return arrived;
}

// Puts 0x5A in the eighth data byte, so that a check can tell whether a counter writes beyond its
// own bytes. The length byte is built last, once the length is set.
SendListEntry row(std::uint32_t id, std::uint16_t length, std::uint32_t cycle, int counterMode, bool cyclic)
{
    SendListEntry e;
    e.frame.id = id;
    e.lengthFlags = length;
    e.cycleMs = cycle;
    e.counterMode = counterMode;
    e.cyclicOn = cyclic;
    e.frame.data[7] = 0x5A;
    BuildLengthByte(e, false);
    return e;
}

// The pointers are matched by position, so their order must follow the members of LinkedVylan.
LinkedVylan linkedLibrary()
{
    return {&canOpen,        &canClose,       &canIdAdd, &canIdDelete, &canStatus, &canIoctl,
            &canSetBaudrate, &canGetBaudrate, &canRead,  &canTake,     &canWrite,  &canSend};
}

}  // namespace

class SendListMonitorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The order of the steps matters: settings and list file exist before the window is made, and
    // the receiver listens before the monitor goes online, because the checks expect the first
    // frame received of each counter to hold 0. Net 42 stands in the ini file, the receiver's
    // argument and the marker's handle, and must be the same in all three.
    void aListFromTheCommandLineSendsItsCyclicRowsOnNet42()
    {
        const auto folder = orvek::test::makeScratchFolder("send_list_monitor");
        std::ofstream(win::appDataFolder() / "Lumora.ini") << "[device]\r\nnet=42\r\nbaud=6\r\n";

        std::vector<SendListEntry> rows(1);
        rows[0].checked = true;  // batch repetition
        rows.push_back(row(0x101, 8, 10, 2, true));  // "Count 16 BE" every 10 ms
        rows.push_back(row(0x102, 4, 3, 5, true));  // "Count 32 LE" every 3 ms
        rows.push_back(row(0x103, 1, 1, 1, true));  // "Count 8 Bit" every 1 ms
        // row() built the length byte while isFd was still false, so it is built again once the
        // flag is set.
        SendListEntry fd = row(0x104, 12, 1, 0, true);
        fd.isFd = true;
        BuildLengthByte(fd, false);
        rows.push_back(fd);
        SendListEntry first = row(0x105, 1, 0, 0, false);
        first.checked = true;
        rows.push_back(first);
        SendListEntry paused = row(0x106, 1, 5000, 0, false);  // a 5 s pause before it
        paused.checked = true;
        rows.push_back(paused);
        const auto list = folder / "cyclic.qrmsl";
        std::string error;
        QVERIFY(WriteSendListFile(list.string(), rows, error));

        const auto received = folder / "received.txt";
        orvek::test::ChildProcess receiver(orvek::test::binPath("frame_receiver").string(), {"42", received.string()});
        bool ready = false;
        for (int i = 0; i < 1000 && !ready; ++i) {
            readReceived(received, &ready);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        QVERIFY(ready);

        // The command line object outlives this scope, so it is reset before parsing. args holds
        // bare pointers into listArgument, which therefore has to stay alive and unchanged.
        TheCommandLine() = CMonitorCommandLineInfo();
        const std::string listArgument = list.string();
        std::vector<const char*> args{"Lumora", listArgument.c_str()};
        TheCommandLine().ParseCommandLine(static_cast<int>(args.size()), args.data());
        CMonitorApp app{linkedLibrary(), nullptr};
        app.PrepareMainWindowState();
        auto dialog = std::make_unique<CMonitorDlg>(app.commandLine(), app.mainWindowState(),
                                                    MakeStandInServices(linkedLibrary()));
        dialog->OnInitDialog();
        QCoreApplication::processEvents();

        auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("control1206"));
        QVERIFY(table);
        // Row 0 for the batch plus the six entries 0x101 to 0x106.
        QCOMPARE(table->rowCount(), 7);
        auto* start = dialog->findChild<QAbstractButton*>(QStringLiteral("control32798"));
        QVERIFY(start);
        QVERIFY(!start->isEnabled());

        static_cast<QAbstractButton*>(dialog->Control(ids::kStart))->click();
        QCoreApplication::processEvents();
        QVERIFY(start->isEnabled());
        QVERIFY(dialog->MenuState().sendListCanRun);
        dialog->OnMenuCommand(menu::kSendListRun);  // Send > Start
        QCOMPARE(start->text(), QStringLiteral("Stop"));
        QVERIFY(dialog->IsSendListActive());

        // At their cycles, 20 frames of 0x101 take about 200 ms, 50 of 0x102 and 150 of 0x103
        // about 150 ms each. 0x105 is the batch's first frame, so the stop comes after the batch
        // has begun.
        auto enough = [&] {
            auto got = readReceived(received);
            return got[0x101].size() >= 20 && got[0x102].size() >= 50 && got[0x103].size() >= 150 &&
                   !got[0x105].empty();
        };
        // Running out of rounds does not fail here; frames that are missing show up in the size
        // checks after the stop.
        for (int i = 0; i < 3000 && !enough(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        dialog->OnMenuCommand(menu::kSendListRun);  // Send > Stop
        QCOMPARE(start->text(), QStringLiteral("Start"));
        QVERIFY(!dialog->IsSendListActive());
        // The engine's threads end what they were at; what they sent by then
        // is counted whatever the time it takes to arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        VYLAN_HANDLE sender = VYLAN_NO_HANDLE;
        QCOMPARE(canOpen(42, 0, 1, 1, 1000, 0, &sender), VYLAN_SUCCESS);
        std::map<unsigned, std::vector<Received>> got;
        QVERIFY(readReceivedBeforeMarker(received, sender, got));
        const std::size_t atStop = got[0x103].size();
        // A 1 ms row still running would add about 300 frames in this time, and the second marker
        // makes sure they would be in the file before the sizes are compared.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QVERIFY(readReceivedBeforeMarker(received, sender, got));
        canClose(sender);
        receiver.kill();

        QVERIFY(got[0x101].size() >= 20);
        QVERIFY(got[0x102].size() >= 50);
        QVERIFY(got[0x103].size() >= 150);
        // High byte first: for i = 19 the data starts 00 13, which gives 0 << 8 | 19. The 0x5A in
        // the last byte shows that the counter kept to its own two bytes.
        for (std::size_t i = 0; i < 20; ++i) {
            QCOMPARE(got[0x101][i].data[0] << 8 | got[0x101][i].data[1], static_cast<int>(i));
            QCOMPARE(got[0x101][i].data[7], 0x5A);
        }
        for (std::size_t i = 0; i < 50; ++i)
            QCOMPARE(got[0x102][i].data[0] | got[0x102][i].data[1] << 8, static_cast<int>(i));
        // 150 values stay below 256, so the one-byte counter does not wrap within this check.
        for (std::size_t i = 0; i < 150; ++i)
            QCOMPARE(got[0x103][i].data[0], static_cast<std::uint8_t>(i));
        QVERIFY(got[0x104].empty());  // a CAN FD row on a classic net
        QVERIFY(got[0x106].empty());  // the stop ended its 5 s pause
        QCOMPARE(got[0x103].size(), atStop);  // nothing after the stop

        // Done while dialog and app still exist: both are destroyed at the end of this scope, the
        // dialog first.
        static_cast<QAbstractButton*>(dialog->Control(ids::kStop))->click();
        QCoreApplication::processEvents();
    }
};

QTEST_MAIN(SendListMonitorTest)
#include "send_list_monitor_test.moc"
