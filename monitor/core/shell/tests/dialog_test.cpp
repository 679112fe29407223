#include "recording_services.h"
#include "shell/control_ids.h"
#include "shell/id_descriptions.h"
#include "shell/monitor_app.h"
#include "shell/monitor_dlg.h"
#include "framelist/virtual_list_ctrl.h"
#include "testsupport/test_folders.h"

#include <QCheckBox>
#include <QtTest>

#include <fstream>
#include <memory>

namespace {

// One monitor window over recording services, started with a command line.
struct Monitor {
    explicit Monitor(std::vector<const char*> args, ServiceJournal preset = {})
    {
        journal = std::move(preset);
        TheCommandLine() = CMonitorCommandLineInfo();
        args.insert(args.begin(), "Lumora");
        TheCommandLine().ParseCommandLine(int(args.size()), args.data());
        app.PrepareMainWindowState();
        dialog =
            std::make_unique<CMonitorDlg>(app.commandLine(), app.mainWindowState(), MakeRecordingServices(journal));
        dialog->SetTitle("Lumora (3)");
        dialog->OnInitDialog();
        QCoreApplication::processEvents();
    }

    void drop(const std::vector<std::string>& files)
    {
        dialog->OnDropFiles(files);
        QCoreApplication::processEvents();
    }

    ServiceJournal journal;
    CMonitorApp app{LinkedVylan{}, nullptr};
    std::unique_ptr<CMonitorDlg> dialog;
};

}  // namespace

class DialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsFromTheMonitorIniWithTheStoredViewState()
    {
        Monitor monitor({});
        const auto& calls = monitor.journal.calls;
        QVERIFY(monitor.journal.called("profiles.Read /appdata/Lumora.ini"));
        QVERIFY(monitor.journal.called("acquisition.SetCaptureCapacity 1000"));
        QCOMPARE(monitor.dialog->windowTitle(), QString("Lumora (3)"));
        // Nothing stored yet: "f" reads 2, graph shown, statistics hidden, hexadecimal identifiers.
        const auto* stats = static_cast<QCheckBox*>(monitor.dialog->Control(ids::kStats));
        QVERIFY(!stats->isChecked());
        QCOMPARE(stats->text(), QString("Stats <"));
        QVERIFY(monitor.dialog->viewState().graphShown);
        QVERIFY(!monitor.dialog->viewState().decimalIds);
        QCOMPARE(calls.back(), std::string("sendList.hex"));
        QVERIFY(!monitor.journal.called("acquisition.Start"));
        QVERIFY(monitor.dialog->acceptDrops());
    }

    void takesOnlyTheFirstCommandLineAction()
    {
        Monitor files({"--trigger", "--start", "a.qrmlog"});
        QVERIFY(files.journal.called("logFiles.Open a.qrmlog"));
        QVERIFY(!files.journal.called("acquisition.TriggerFromCommandLine"));
        QVERIFY(!files.journal.called("acquisition.Start"));

        Monitor log({"--log", "--start"});
        QVERIFY(log.journal.called("acquisition.LogFromCommandLine"));
        QVERIFY(!log.journal.called("acquisition.Start"));

        Monitor start({"--start"});
        QVERIFY(start.journal.called("acquisition.Start"));
    }

    void commandLineOverridesProfileValues()
    {
        ServiceJournal preset;
        preset.profile.sendListFile = "/lists/big.qrmsl";
        preset.profile.pluginName = "canfd";
        preset.profile.settings.idDescriptionFile = "/profile/ids.txt";
        Monitor fromProfile({}, preset);
        QVERIFY(fromProfile.journal.called("sendList.Load /lists/big.qrmsl"));
        QVERIFY(fromProfile.journal.called("plugins.Activate canfd"));
        QVERIFY(TheIdDescriptionMap().GetFileName().find("/profile/ids.txt") != std::string::npos);

        Monitor overridden({"--plugin", "dbc", "--id2description", "mine.txt"}, preset);
        QVERIFY(overridden.journal.called("plugins.Activate dbc"));
        QVERIFY(TheIdDescriptionMap().GetFileName().find("mine.txt") != std::string::npos);
    }

    void missingProfileFallsBackToTheMonitorIni()
    {
        Monitor monitor({"missing.qrmini"});
        QVERIFY(monitor.journal.called("profiles.Read /appdata/Lumora.ini"));
        QVERIFY(TheCommandLine().fileName.empty());

        const auto folder = orvek::test::makeScratchFolder("profile");
        const std::string profile = (folder / "given.qrmini").string();
        std::ofstream(profile) << "[device]\r\nnet=42\r\n";
        Monitor given({profile.c_str()});
        QVERIFY(given.journal.called("profiles.Read " + profile));
    }

    void exitStopsEveryPartInOrderWithinLimits()
    {
        Monitor monitor({});
        monitor.journal.remoteRunning = true;
        monitor.journal.calls.clear();
        QVERIFY(monitor.dialog->ExitApplication());
        const std::vector<std::string> expected = {
            "remote.StopAccept",
            "sendList.QuerySaveModified",
            "profiles.AskUnsavedBitrateChanges",
            "acquisition.Stop",
            "conversions.Stop(20000)",
            "acquisition.StopReception(20000)",
            "acquisition.StopPreTriggerWriter(20000)",
            "statistics.Stop(20000)",
            "netEnumeration.WaitForEnd(20000)",
            "plugins.NotifyExit",
            "remote.Stop(20000)",
        };
        QCOMPARE(monitor.journal.calls, expected);
        QVERIFY(monitor.dialog->IsExitStarted());

        const AppProfile profile = MonitorAppProfile(false);
        const StoredPlacement saved = ReadStoredPlacement(profile);
        QCOMPARE(saved.flags, 0x12);
        QCOMPARE(saved.width, monitor.dialog->width());
        QCOMPARE(saved.height, monitor.dialog->height());
        QCOMPARE(ReadRecentPaths(profile).sendlistName, std::string("list.qrmsl"));
        QCOMPARE(ReadRecentPaths(profile).sendlistPath, std::string("/lists"));
    }

    void escapeNeitherEndsTheWindowNorARun()
    {
        Monitor monitor({});
        monitor.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(monitor.dialog.get()));
        monitor.journal.calls.clear();
        QWidget* list = monitor.dialog->Control(ids::kFrameList);
        QVERIFY(qobject_cast<CVirtualListCtrl*>(list));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Escape);
        QTest::keyClick(monitor.dialog.get(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(monitor.dialog->isVisible());
        QVERIFY(!monitor.dialog->IsExitStarted());
        QVERIFY(monitor.journal.calls.empty());
    }

    void exitIsRefusedWhileSendingOrWhenTheUserCancels()
    {
        Monitor sending({});
        sending.dialog->SetSendListActive(true);
        sending.journal.calls.clear();
        QVERIFY(!sending.dialog->ExitApplication());
        QVERIFY(sending.journal.calls.empty());

        ServiceJournal preset;
        preset.sendListAgreesToExit = false;
        Monitor cancelled({}, preset);
        cancelled.journal.calls.clear();
        QVERIFY(!cancelled.dialog->ExitApplication());
        QCOMPARE(cancelled.journal.calls, std::vector<std::string>{"sendList.QuerySaveModified"});
        QVERIFY(!cancelled.dialog->IsExitStarted());
    }

    void remoteControlMarksTheTitleAndRefusesDrops()
    {
        Monitor remote({"--remote", "--port", "5000"});
        QVERIFY(remote.journal.called("remote.Start"));
        QCOMPARE(remote.dialog->windowTitle(), QString("Lumora (3) [REMOTE]"));
        QVERIFY(!remote.dialog->acceptDrops());

        Monitor portOnly({"--port", "5000"});
        QVERIFY(!portOnly.journal.called("remote.Start"));

        ServiceJournal preset;
        preset.remoteStarts = false;
        Monitor failed({"--remote", "--port", "5000"}, preset);
        QCOMPARE(failed.dialog->windowTitle(), QString("Lumora (3)"));
        QVERIFY(failed.dialog->acceptDrops());
    }

    void droppedFilesOpenHereOrInANewMonitor()
    {
        Monitor idle({});
        idle.drop({"/logs/a.qrmlog"});
        QVERIFY(idle.journal.called("logFiles.Open /logs/a.qrmlog"));
        idle.drop({"/profiles/p.linini"});
        QVERIFY(!idle.journal.called("profiles.Load /profiles/p.linini"));
        idle.drop({"/profiles/p.qrmini"});
        QVERIFY(idle.journal.called("profiles.Load /profiles/p.qrmini"));

        ServiceJournal preset;
        preset.running = true;
        Monitor running({}, preset);
        running.drop({"/logs/a.qrmlog", "/logs/b.txt"});
        QVERIFY(running.journal.called("instances.Start 0 /logs/a.qrmlog /logs/b.txt"));
        QVERIFY(!running.journal.called("logFiles.Open /logs/a.qrmlog"));
        running.drop({"/logs/folder/"});
        QCOMPARE(std::count_if(running.journal.calls.begin(), running.journal.calls.end(),
                               [](const std::string& call) { return call.rfind("instances.Start", 0) == 0; }),
                 1L);
        QVERIFY(TheCommandLine().queuedFiles.empty());
        running.drop({"/profiles/p.qrmini"});
        QVERIFY(running.journal.called("instances.Start 0 /profiles/p.qrmini"));
    }
};

QTEST_MAIN(DialogTest)
#include "dialog_test.moc"
