/*
 * Tests the main window without hardware: Monitor builds a CMonitorDlg over services that note
 * their calls as text lines in a ServiceJournal, and the tests compare those lines and the state
 * of the controls with what is expected. Values preset in the journal decide how the services
 * answer, for example that a run is on or that the user cancels. Tests that care only about later
 * calls clear the list after the start. The command line, the LIN mode, the identifier
 * descriptions and the stored profile belong to the whole process, so they outlast a single
 * Monitor.
 */
#include "recording_services.h"
#include "shell/control_ids.h"
#include "shell/lin_mode.h"
#include "shell/main_menu.h"
#include "shell/id_descriptions.h"
#include "shell/monitor_app.h"
#include "shell/monitor_dlg.h"
#include "framelist/virtual_list_ctrl.h"
#include "testsupport/test_folders.h"
#include "win/folders.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QtTest>

#include <fstream>
#include <sstream>
#include <memory>

namespace {

// One monitor window over recording services, started with a command line.
struct Monitor {
    // The arguments come without the program's name, which is put in front here because the parser
    // takes the first one for it.
    explicit Monitor(std::vector<const char*> args, ServiceJournal preset = {})
    {
        // Filled before the dialog is built, because the services already consult the preset
        // answers while the window starts.
        journal = std::move(preset);
        // The command line is one object for the process; without this reset, options of an
        // earlier Monitor would still be set.
        TheCommandLine() = CMonitorCommandLineInfo();
        args.insert(args.begin(), "Lumora");
        TheCommandLine().ParseCommandLine(int(args.size()), args.data());
        app.PrepareMainWindowState();
        dialog =
            std::make_unique<CMonitorDlg>(app.commandLine(), app.mainWindowState(), MakeRecordingServices(journal));
        // A fixed title makes the checks independent of how many instances run. It is set before
        // OnInitDialog, which may add the remote mark to it.
        dialog->SetTitle("Lumora (3)");
        dialog->OnInitDialog();
        // Gives work that the start left in the event queue its turn before the test looks at the
        // result.
        QCoreApplication::processEvents();
    }

    void drop(const std::vector<std::string>& files)
    {
        dialog->OnDropFiles(files);
        QCoreApplication::processEvents();
    }

    // The order of these members matters: they are destroyed in reverse, so the dialog goes first,
    // while the journal its services write to and the app it was built from still exist.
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
        QVERIFY(monitor.journal.called("acquisition.SetCaptureCapacity 100000"));
        QCOMPARE(monitor.dialog->windowTitle(), QString("Lumora (3)"));
        // Nothing stored yet: "f" reads 2, graph shown, statistics hidden, hexadecimal identifiers.
        const auto* stats = static_cast<QCheckBox*>(monitor.dialog->Control(ids::kStats));
        QVERIFY(!stats->isChecked());
        QCOMPARE(stats->text(), QString("Stats <"));
        QVERIFY(monitor.dialog->viewState().graphShown);
        QVERIFY(!monitor.dialog->viewState().decimalIds);
        // Setting the send list's number base is the last call of the start; a service call added
        // after it makes this check fail.
        QCOMPARE(calls.back(), std::string("sendList.hex"));
        QVERIFY(!monitor.journal.called("acquisition.Start"));
        QVERIFY(monitor.dialog->acceptDrops());
    }

    void takesOnlyTheFirstCommandLineAction()
    {
        // The file wins although it stands last: the choice follows a fixed precedence and not the
        // order on the line.
        Monitor files({"--trigger", "--start", "a.qrmlog"});
        QVERIFY(files.journal.called("logFiles.Open a.qrmlog"));
        QVERIFY(!files.journal.called("acquisition.StartRun trigger remote"));
        QVERIFY(!files.journal.called("acquisition.Start"));

        // The profile names no log file: the start gives up before the net.
        Monitor log({"--log", "--start"});
        // A logging run that gives up is not replaced by the plain start also asked for.
        QVERIFY(!log.journal.called("acquisition.StartRun logging remote"));
        QVERIFY(!log.journal.called("acquisition.Start"));

        // The counterpart of the checks above: alone, the option does reach the acquisition, so
        // its absence there means something.
        Monitor start({"--start"});
        QVERIFY(start.journal.called("acquisition.Start"));
    }

    void commandLineOverridesProfileValues()
    {
        ServiceJournal preset;
        preset.profile.sendList = "/lists/big.qrmsl";
        preset.profile.plugin = "canfd";
        preset.profile.idDescriptionFile = "/profile/ids.txt";
        Monitor fromProfile({}, preset);
        QVERIFY(fromProfile.journal.called("sendList.Load /lists/big.qrmsl"));
        QVERIFY(fromProfile.journal.called("plugins.Activate canfd"));
        // The map is shared by all windows, so this has to be checked before the next Monitor
        // loads its own file. Searching for the name leaves room for a path put in front of it.
        QVERIFY(TheIdDescriptionMap().GetFileName().find("/profile/ids.txt") != std::string::npos);

        // The same preset again, so the changed plug-in and description file can come only from
        // the two options.
        Monitor overridden({"--plugin", "dbc", "--id2description", "mine.txt"}, preset);
        QVERIFY(overridden.journal.called("plugins.Activate dbc"));
        QVERIFY(TheIdDescriptionMap().GetFileName().find("mine.txt") != std::string::npos);
    }

    void missingProfileFallsBackToTheMonitorIni()
    {
        Monitor monitor({"missing.qrmini"});
        QVERIFY(monitor.journal.called("profiles.Read /appdata/Lumora.ini"));
        // The name that led nowhere is also cleared from the command line, so that nothing later
        // takes it for the profile in use.
        QVERIFY(TheCommandLine().fileName.empty());

        const auto folder = orvek::test::makeScratchFolder("profile");
        const std::string profile = (folder / "given.qrmini").string();
        // The file has to be on disk, since a name without a file falls back to the ini as shown
        // above.
        std::ofstream(profile) << "[device]\r\nnet=42\r\n";
        Monitor given({profile.c_str()});
        QVERIFY(given.journal.called("profiles.Read " + profile));
    }

    void exitStopsEveryPartInOrderWithinLimits()
    {
        Monitor monitor({});
        monitor.journal.remoteRunning = true;
        // Drops the calls of the start, since the whole list is compared below.
        monitor.journal.calls.clear();
        QVERIFY(monitor.dialog->ExitApplication());
        // The questions the user may cancel come before the first part is stopped. The acquisition
        // ends before the conversions and writers it feeds, and the remote control refuses new
        // connections first but is itself stopped last.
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
        // Comparing the complete list catches a changed order and a changed limit as well as a
        // missing or an additional call.
        QCOMPARE(monitor.journal.calls, expected);
        QVERIFY(monitor.dialog->IsExitStarted());

        // The exit also stores the placement and the recent paths; reading them back through the
        // same functions checks the stored values themselves.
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
        // The window must really be on the screen before the list can take the focus and the keys.
        QVERIFY(QTest::qWaitForWindowExposed(monitor.dialog.get()));
        monitor.journal.calls.clear();
        QWidget* list = monitor.dialog->Control(ids::kFrameList);
        QVERIFY(qobject_cast<CVirtualListCtrl*>(list));
        list->setFocus();
        // One press goes to the focused list and one to the window itself, so neither of them may
        // treat the key as a close.
        QTest::keyClick(list, Qt::Key_Escape);
        QTest::keyClick(monitor.dialog.get(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(monitor.dialog->isVisible());
        QVERIFY(!monitor.dialog->IsExitStarted());
        // An empty journal shows that the key did not reach the acquisition either.
        QVERIFY(monitor.journal.calls.empty());
    }

    void exitIsRefusedWhileSendingOrWhenTheUserCancels()
    {
        Monitor sending({});
        sending.dialog->SetSendListActive(true);
        sending.journal.calls.clear();
        QVERIFY(!sending.dialog->ExitApplication());
        // While the send list is active the exit is refused before any service is asked, so not
        // even the question about unsaved changes appears.
        QVERIFY(sending.journal.calls.empty());

        ServiceJournal preset;
        preset.sendListAgreesToExit = false;
        Monitor cancelled({}, preset);
        cancelled.journal.calls.clear();
        QVERIFY(!cancelled.dialog->ExitApplication());
        // Exactly one call: after the user's refusal nothing has been stopped, and the window can
        // go on working.
        QCOMPARE(cancelled.journal.calls, std::vector<std::string>{"sendList.QuerySaveModified"});
        QVERIFY(!cancelled.dialog->IsExitStarted());
    }

    void remoteControlMarksTheTitleAndRefusesDrops()
    {
        Monitor remote({"--remote", "--port", "5000"});
        QVERIFY(remote.journal.called("remote.Start"));
        QCOMPARE(remote.dialog->windowTitle(), QString("Lumora (3) [REMOTE]"));
        QVERIFY(!remote.dialog->acceptDrops());

        // A port alone only sets the number; it takes "--remote" to start the server.
        Monitor portOnly({"--port", "5000"});
        QVERIFY(!portOnly.journal.called("remote.Start"));

        ServiceJournal preset;
        // If the server cannot start, the window behaves like a local one: no mark in the title,
        // and drops stay allowed.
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
        const auto folder = orvek::test::makeScratchFolder("dropped");
        const std::string own = (folder / "p.qrmini").string();
        const std::string other = (folder / "p.linini").string();
        std::ofstream(own) << "[device]\r\nnet=42\r\n";
        // Both profiles exist and have the same content, so only the file's ending can explain why
        // the LIN one is refused here.
        std::ofstream(other) << "[device]\r\nnet=42\r\n";
        idle.drop({other});
        QVERIFY(!idle.journal.called("profiles.Read " + other));
        idle.drop({own});
        QVERIFY(idle.journal.called("profiles.Read " + own));

        ServiceJournal preset;
        preset.running = true;
        Monitor running({}, preset);
        running.drop({"/logs/a.qrmlog", "/logs/b.txt"});
        // During a run the files go together to one new instance, and this window opens none of
        // them.
        QVERIFY(running.journal.called("instances.Start 0 /logs/a.qrmlog /logs/b.txt"));
        QVERIFY(!running.journal.called("logFiles.Open /logs/a.qrmlog"));
        running.drop({"/logs/folder/"});
        // The count is still the one start from the drop before: a folder launches nothing. The
        // expected value is a long because QCOMPARE wants both sides of the same type, here that
        // of std::count_if.
        QCOMPARE(std::count_if(running.journal.calls.begin(), running.journal.calls.end(),
                               [](const std::string& call) { return call.rfind("instances.Start", 0) == 0; }),
                 1L);
        // The dropped names must not stay behind in the shared command line, where they would look
        // like files given at the start.
        QVERIFY(TheCommandLine().queuedFiles.empty());
        // This file does not exist; during a run the name is handed on all the same.
        running.drop({"/profiles/p.qrmini"});
        QVERIFY(running.journal.called("instances.Start 0 /profiles/p.qrmini"));
    }

    void resetInTheLogFileViewerKeepsTheProfile()
    {
        const auto ini = win::appDataFolder() / "Lumora.ini";
        std::ofstream(ini) << "[device]\r\nnet=42\r\n";
        const auto read = [&] {
            std::ostringstream text;
            // The temporary stream lives until the end of the statement, long enough for its
            // buffer to be copied.
            text << std::ifstream(ini).rdbuf();
            return text.str();
        };
        const std::string before = read();
        ServiceJournal preset;
        preset.logFilesShown = true;
        Monitor viewer({}, preset);
        // Changes a setting first, so that the reset has something to undo.
        viewer.dialog->OnMenuCommand(menu::kDecimalIds);
        QVERIFY(viewer.dialog->viewState().decimalIds);
        viewer.journal.calls.clear();
        viewer.dialog->OnMenuCommand(menu::kResetSettingsAndView);
        QVERIFY(!viewer.dialog->viewState().decimalIds);
        // The reset leads to the viewer's own defaults: the graph is hidden here, whereas a normal
        // start shows it.
        QVERIFY(!viewer.dialog->viewState().graphShown);
        QVERIFY(viewer.dialog->viewState().busStatisticsInLogFiles);
        QVERIFY(!viewer.journal.called("acquisition.Stop"));
        for (const auto& call : viewer.journal.calls)
            QVERIFY2(call.rfind("profiles.Read", 0) != 0, call.c_str());
        // Together with the missing read this proves that the profile is left alone in both
        // directions: the text on disk is the same as before the reset.
        QCOMPARE(read(), before);
        QVERIFY(!viewer.dialog->MenuAction(menu::kGraph)->isVisible());
        QVERIFY(!viewer.dialog->MenuAction(menu::kStoreSettings)->isEnabled());
    }

    void menusFollowTheRunState()
    {
        Monitor monitor({});
        QAction* start = monitor.dialog->MenuAction(menu::kStart);
        QCOMPARE(start->text(), QStringLiteral("&Start"));
        monitor.dialog->OnMenuCommand(menu::kStart);
        QVERIFY(monitor.journal.called("acquisition.Start"));
        // The test sets the running state itself, and the menus take it up only with UpdateMenus.
        monitor.journal.running = true;
        monitor.dialog->UpdateMenus();
        QCOMPARE(start->text(), QStringLiteral("&Stop"));
        QVERIFY(!monitor.dialog->MenuAction(menu::kOpenLogFiles)->isEnabled());
        QVERIFY(!monitor.dialog->MenuAction(menu::kLogging)->isEnabled());
        // The same command now stops the run: its meaning depends on the state and not on the menu
        // text.
        monitor.dialog->OnMenuCommand(menu::kStart);
        QVERIFY(monitor.journal.called("acquisition.Stop"));

        monitor.dialog->OnMenuCommand(menu::kStartNewLumoraLin);
        QVERIFY(monitor.journal.called("instances.Start 2"));
        static_cast<QAbstractButton*>(monitor.dialog->Control(ids::kNewLumora))->click();
        QVERIFY(monitor.journal.called("instances.Start 0"));
        monitor.dialog->OnMenuCommand(menu::kMarkFramesSent);
        QVERIFY(monitor.dialog->MenuAction(menu::kMarkFramesSent)->isChecked());
    }

    void findAndGoToOpenTheirDialogs()
    {
        Monitor monitor({});
        // F3 before any search asks for the criteria first.
        monitor.dialog->OnMenuCommand(menu::kFindNext);
        // The pointer is used again after the dialog was rejected, so the test relies on the
        // window hiding the dialog and not deleting it.
        auto* find = monitor.dialog->findChild<QDialog*>(QStringLiteral("FindDialog"));
        QVERIFY(find);
        QTRY_VERIFY(find->isVisible());
        QCOMPARE(find->windowTitle(), QStringLiteral("Find"));
        find->reject();
        QVERIFY(!find->isVisible());
        monitor.dialog->OnMenuCommand(menu::kFind);
        QTRY_VERIFY(find->isVisible());
        find->reject();

        // Go to is modal: it is closed again from inside its own loop.
        QTimer::singleShot(0, monitor.dialog.get(), [&monitor] {
            auto* goTo = monitor.dialog->findChild<QDialog*>(QStringLiteral("GotoDialog"));
            QVERIFY(goTo && goTo->isVisible());
            goTo->reject();
        });
        monitor.dialog->OnMenuCommand(menu::kGoTo);
        QVERIFY(monitor.dialog->findChild<QDialog*>(QStringLiteral("GotoDialog")));
    }

    void recentRangesFillTheFilterFields()
    {
        Monitor monitor({});
        auto* from = static_cast<QLineEdit*>(monitor.dialog->Control(ids::kIdFrom));
        auto* to = static_cast<QLineEdit*>(monitor.dialog->Control(ids::kIdTo));
        // Range i goes from i to i * 0x100, so the fifth and newest is 5 to 500 in hexadecimal,
        // which the fields must show below.
        for (std::uint32_t i = 1; i <= 5; ++i)
            monitor.dialog->AddRecentIdRange(IdRange(i, i * 0x100, false));
        // With only five ranges remembered this command is still accepted, but it has no entry to
        // show and leaves the fields empty.
        QVERIFY(monitor.dialog->OnRangeCommand(32890));
        QVERIFY(from->text().isEmpty());
        QVERIFY(monitor.dialog->OnRangeCommand(32883));
        QCOMPARE(from->text(), QStringLiteral("5"));
        QCOMPARE(to->text(), QStringLiteral("500"));
        // The full 29-bit range ends at 2^29 - 1 and also ticks the box for extended identifiers.
        QVERIFY(monitor.dialog->OnRangeCommand(32907));
        QCOMPARE(to->text(), QStringLiteral("1FFFFFFF"));
        QVERIFY(static_cast<QCheckBox*>(monitor.dialog->Control(ids::kRange29Bit))->isChecked());
        // False means that the command is not handled at all, unlike the one above that is
        // accepted without effect.
        QVERIFY(!monitor.dialog->OnRangeCommand(32905));

        // "&Add >" remembers the range it added.
        from->setText("10");
        to->setText("1f");
        static_cast<QCheckBox*>(monitor.dialog->Control(ids::kRange29Bit))->setChecked(false);
        static_cast<QAbstractButton*>(monitor.dialog->Control(ids::kAddRange))->click();
        // The fields are read as hexadecimal, so "1f" becomes 0x1F, and the newest range stands at
        // the front of the list.
        QCOMPARE(monitor.dialog->recentRanges().entries().front().to, 0x1Fu);

        // The mode holds for the whole process, so it is switched back at the end; otherwise the
        // windows of the following tests would come up as LIN.
        SetLinMode(true);
        Monitor lin({"--lin"});
        QVERIFY(lin.dialog->OnRangeCommand(32906));
        QCOMPARE(static_cast<QLineEdit*>(lin.dialog->Control(ids::kIdTo))->text(), QStringLiteral("3F"));
        QCOMPARE(lin.dialog->menuBar()->actions().at(1)->text(), QStringLiteral("LIN"));
        SetLinMode(false);
    }

    void acceptanceMenuHandsCodeAndMaskToTheFilter()
    {
        Monitor monitor({});
        auto* list = static_cast<QListWidget*>(monitor.dialog->Control(ids::kIdRangeList));
        static_cast<QLineEdit*>(monitor.dialog->Control(ids::kIdFrom))->setText("100");
        static_cast<QLineEdit*>(monitor.dialog->Control(ids::kIdTo))->setText("1ff");
        static_cast<QCheckBox*>(monitor.dialog->Control(ids::kRange29Bit))->setChecked(true);
        static_cast<QAbstractButton*>(monitor.dialog->Control(ids::kAddRange))->click();
        // Set before the command, because the command returns only after its modal dialog closed;
        // the timer fires inside that dialog's event loop.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->findChild<QLineEdit*>("control1317")->setText("123");
            dialog->findChild<QLineEdit*>("control1318")->setText("1FFFFF00");
            dialog->findChild<QAbstractButton*>("control1")->click();
        });
        monitor.dialog->OnMenuCommand(menu::kAcceptance29Bit);
        // The mask clears the low eight bits of the code: 0x123 & 0x1FFFFF00 = 0x100, so the entry
        // shows 00000100 and not 00000123.
        QVERIFY(!list->findItems("00000100 # 1FFFFF00", Qt::MatchExactly).isEmpty());
    }

    void triggerAndLogButtonsRunTheDialog()
    {
        Monitor monitor({});
        const std::string file = (orvek::test::makeScratchFolder("logging") / "run.qrmlog").string();
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Trigger and Logging"));
            dialog->findChild<QAbstractButton*>("control2")->click();  // "&Abort"
        });
        static_cast<QAbstractButton*>(monitor.dialog->Control(ids::kTrigger))->click();
        // An aborted dialog must not start a run, although the button was pressed.
        QVERIFY(!monitor.journal.called("acquisition.StartRun trigger"));

        // The path is captured by value, and the accepted dialog then leads to a logging run.
        QTimer::singleShot(0, [file] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Logging"));
            dialog->findChild<QLineEdit*>("control1153")->setText(QString::fromStdString(file));
            dialog->findChild<QAbstractButton*>("control1")->click();  // "&Start ->"
        });
        static_cast<QAbstractButton*>(monitor.dialog->Control(ids::kLog))->click();
        QVERIFY(monitor.journal.called("acquisition.StartRun logging"));
    }

    void labelsShowNoAmpersandAndAltReachesTheirFields()
    {
        Monitor monitor({});
        monitor.dialog->show();
        QApplication::setActiveWindow(monitor.dialog.get());
        // Qt delivers shortcuts only to the active window, so the keys below need this wait.
        QVERIFY(QTest::qWaitForWindowActive(monitor.dialog.get()));
        // QLabel hides the ampersand and makes it a shortcut only if it has a buddy; without one
        // the user would see the character.
        for (QLabel* label : monitor.dialog->findChildren<QLabel*>())
            if (label->text().contains('&'))
                QVERIFY2(label->buddy(), qPrintable(label->text()));
        const std::pair<char, int> keys[] = {
            {'m', ids::kIdFrom}, {'o', ids::kIdTo}, {'b', ids::kBitrate}, {'t', ids::kNet}};
        // Alt+T is also "Star&t": like the dialog manager, each press moves
        // the focus to the next control with the letter, and clicks nothing.
        monitor.journal.calls.clear();
        for (const auto& [key, id] : keys) {
            // Each round begins at the same other field, so the focus can arrive at the expected
            // one only through the key.
            monitor.dialog->Control(ids::kSendId)->setFocus();
            QWidget* field = monitor.dialog->Control(id);
            // An editable combo box may leave the focus to its inner line edit, so a focused child
            // counts too.
            const auto reached = [&] { return field->hasFocus() || field->isAncestorOf(QApplication::focusWidget()); };
            QTest::keyClick(monitor.dialog.get(), key, Qt::AltModifier);
            // Only this letter is shared with a button, so only it gets a second press if the
            // first one stopped there.
            if (!reached() && key == 't')
                QTest::keyClick(monitor.dialog.get(), key, Qt::AltModifier);
            QVERIFY2(reached(), &key);
        }
        QVERIFY(!monitor.journal.called("acquisition.Start"));
        // The Net field takes digits, the Bitrate field hexadecimal digits and ".".
        auto* net = static_cast<QComboBox*>(monitor.dialog->Control(ids::kNet));
        auto* bitrate = static_cast<QComboBox*>(monitor.dialog->Control(ids::kBitrate));
        net->lineEdit()->clear();
        // The letter is refused while typing, so "4x2" leaves 42; in the same way "gA.1" loses its
        // g below.
        QTest::keyClicks(net->lineEdit(), "4x2");
        QCOMPARE(net->currentText(), QStringLiteral("42"));
        bitrate->lineEdit()->clear();
        QTest::keyClicks(bitrate->lineEdit(), "gA.1");
        QCOMPARE(bitrate->currentText(), QStringLiteral("A.1"));
        // The window cannot be made smaller than its first size allows.
        const QSize least = monitor.dialog->minimumSize();
        monitor.dialog->resize(100, 100);
        // The window was asked to shrink to 100 by 100 and must stop at its minimum.
        QVERIFY(monitor.dialog->width() >= least.width() && monitor.dialog->height() >= least.height());
        // With a minimum of 0, which is Qt's default, the check above would pass without proving
        // anything.
        QVERIFY(least.height() > 0);
        // "&Send" keeps Alt+S: the menu of the same name gives its letter up.
        for (QAction* popup : monitor.dialog->menuBar()->actions())
            QVERIFY(popup->text() != QStringLiteral("&Send"));
    }
};

QTEST_MAIN(DialogTest)
#include "dialog_test.moc"
