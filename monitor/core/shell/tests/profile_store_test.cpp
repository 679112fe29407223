// The main window's profiles on disk: "S&tore current settings" writes the
// monitor INI file, and reading it back gives the same state.
#include "dialogs/about_dlg.h"
#include "dialogs/find_dlg.h"
#include "shell/command_line.h"
#include "shell/main_menu.h"
#include "shell/monitor_app.h"
#include "shell/monitor_dlg.h"
#include "shell/services/monitor_services.h"
#include "win/folders.h"
#include "win/profile.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QtTest>

#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>

namespace {

// Binary mode keeps each "\r\n" as it stands on disk, which both the search for a line end and the
// byte-for-byte comparison of two stores need. A file that cannot be opened gives an empty string.
std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A monitor window over the real services, without a VYLAN library.
struct Monitor {
    explicit Monitor(std::vector<const char*> args = {})
    {
        // The command line is one object for the whole process, so each Monitor first resets it;
        // otherwise options of an earlier Monitor would still be set in the next.
        TheCommandLine() = CMonitorCommandLineInfo();
        // The list takes the shape of argv, program name first, before its size and data are
        // passed to the parser.
        args.insert(args.begin(), "Lumora");
        TheCommandLine().ParseCommandLine(int(args.size()), args.data());
        // The dialog's constructor takes the main window state, so it has to be prepared first.
        app.PrepareMainWindowState();
        dialog =
            std::make_unique<CMonitorDlg>(app.commandLine(), app.mainWindowState(), MakeStandInServices(LinkedVylan{}));
        // Called by hand, as no modal loop runs here. The tests read settings straight after
        // construction, so the profile must be in place by then; processEvents then runs what is
        // already queued.
        dialog->OnInitDialog();
        QCoreApplication::processEvents();
    }

    // Declared before the dialog and so destroyed after it: the dialog is built from this object's
    // command line and window state.
    CMonitorApp app{LinkedVylan{}, nullptr};
    std::unique_ptr<CMonitorDlg> dialog;
};

// The About box's text, read while it is open.
QString aboutText(CMonitorDlg& dialog)
{
    QString text;
    // The menu command below does not return while the About box is open, so the timer is set
    // beforehand and fires inside the box's own event loop. There it copies the text and rejects
    // the box, which lets the command return. If another widget or none is modal, the text stays
    // empty.
    QTimer::singleShot(0, [&text] {
        if (auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
            text = about->InfoText();
            about->reject();
        }
    });
    dialog.OnMenuCommand(menu::kAbout);
    return text;
}

}  // namespace

class ProfileStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Starts from an INI file with old-style and odd values, stores it once and checks what was
    // converted, then stores it a second time to show that nothing changes any more.
    void storeWritesTheIniInOrderAndReadsBackTheSameState()
    {
        const std::string ini = (win::appDataFolder() / "Lumora.ini").string();
        // The stream is a temporary, closed at the end of the statement, so the whole file is on
        // disk before the monitor reads it.
        std::ofstream(ini, std::ios::binary)
            << "[filter29]\r\nnum=3\r\n1=00000100-000001FF\r\n2=00000300-000003FF\r\n3=00000500-000005FF\r\n"
               "[device]\r\nnet=42\r\nbaud=6\r\n29-Bit=1\r\n[send]\r\nid=291\r\nlen=2\r\ndata1=11\r\nrtr=1\r\n"
               "[Hexmir Profile]\r\nView=static\r\n[colwidth]\r\nId=50\r\nText=0\r\n[settings]\r\nbackbuffer=20000\r\n"
               "[Trig output]\r\nfilename=/logs/run.qrmlog\r\n";
        std::string stored;
        {
            Monitor monitor;
            QCOMPARE(monitor.dialog->AdvancedSettings().backbuffer, 20000u);
            QCOMPARE(monitor.dialog->TriggerSettings().output.filename, std::string("/logs/run.qrmlog"));
            QVERIFY(monitor.dialog->StoreCurrentSettings());
            // Read while the monitor still exists, so the text is the result of the store itself
            // and not of anything done when the window is destroyed.
            stored = readText(ini);
        }
        // The seven sections already in the file keep their places. The five new ones, "filter",
        // "DAR", "Trig start", "Trig end" and "bitrates", are appended in the relative order that
        // a fresh file gives them.
        const std::vector<std::string> order = {"filter29", "device",     "send",        "Hexmir Profile",
                                                "colwidth", "settings",   "Trig output", "filter",
                                                "DAR",      "Trig start", "Trig end",    "bitrates"};
        QCOMPARE(win::GetPrivateProfileSectionNames(ini), order);
        QCOMPARE(win::GetPrivateProfileString("Hexmir Profile", "File Version", "", ini), std::string("2.9"));
        QVERIFY(stored.find("Hexmir Version=8.23 \r\n") != std::string::npos);
        // The old ranges and "29-Bit" = 1 became the whole range; the stale keys are empty.
        QCOMPARE(win::GetPrivateProfileString("filter29", "num", "", ini), std::string("1"));
        QCOMPARE(win::GetPrivateProfileString("filter29", "1", "", ini), std::string("00000000-1FFFFFFF"));
        // The default "missing" separates an absent key from an empty one: key 3 is still in the
        // file, but without a value.
        QCOMPARE(win::GetPrivateProfileString("filter29", "3", "missing", ini), std::string(""));
        QCOMPARE(win::GetPrivateProfileString("device", "29-Bit", "", ini), std::string("2"));
        QCOMPARE(win::GetPrivateProfileString("send", "id", "", ini), std::string("291"));
        QCOMPARE(win::GetPrivateProfileString("Hexmir Profile", "View", "", ini), std::string("static"));
        // The width of 50 in the file is not kept; 85 is stored in its place.
        QCOMPARE(win::GetPrivateProfileString("colwidth", "Id", "", ini), std::string("85"));
        QCOMPARE(win::GetPrivateProfileString("settings", "colvisible6", "", ini), std::string("0"));

        // Read back and stored again: the same file.
        {
            Monitor again;
            QVERIFY(again.dialog->StoreCurrentSettings());
        }
        // Compared with the first store and not with the text written above, since that store
        // converted values such as the Id width. A conversion that changes its own result again
        // would show up here.
        QCOMPARE(readText(ini), stored);
    }

    // Sections already in a file keep their places, so the program's own order shows only when it
    // writes to a new one.
    void aFreshFileTakesTheSectionsInTheirOrder()
    {
        const auto folder = win::appDataFolder();
        // The test before this one leaves an INI file behind, and its settings would be loaded.
        // Removing a file that is not there is no error.
        std::filesystem::remove(folder / "Lumora.ini");
        Monitor monitor;
        const std::string profile = (folder / "saved").string();
        QVERIFY(monitor.dialog->WriteProfile(profile + ".qrmini"));
        const std::vector<std::string> order = {"Hexmir Profile", "filter",   "filter29",   "device",
                                                "send",           "DAR",      "Trig start", "Trig end",
                                                "Trig output",    "settings", "colwidth",   "bitrates"};
        QCOMPARE(win::GetPrivateProfileSectionNames(profile + ".qrmini"), order);
    }

    void theProfilesPluginIsActiveNamedAndStoredWithItsSettings()
    {
        const std::string ini = (win::appDataFolder() / "Lumora.ini").string();
        const char* section = "Lumora::Orvek::CLS_CDBCPlugin";
        std::ofstream(ini, std::ios::binary) << "[Hexmir Profile]\r\nPlugin=internal_class:CDbcPlugin\r\n"
                                                "Details hide=1\r\n[Lumora::Orvek::CLS_CDBCPlugin]\r\nCANopen=1\r\n"
                                                "Columns=1\r\n";
        Monitor monitor;
        CMonitorDlg& dialog = *monitor.dialog;
        const QString about = aboutText(dialog);
        // The digits of the program's version are left open in the pattern, so a new version does
        // not break the test, while the plug-in's name and version are fixed.
        QVERIFY2(
            about.contains(QRegularExpression("^ Lumora Version: [0-9.]+ \n Plugin: DBC\\+CANopen\tVersion: 01.04\n")),
            qPrintable(about));
        // Available and shown are separate states: the plug-in offers a signal view, and "Details
        // hide=1" keeps it closed.
        QVERIFY(dialog.MenuState().signalViewAvailable);
        QVERIFY2(!dialog.MenuState().signalViewShown, "the profile hid the signal view");

        QVERIFY(dialog.StoreCurrentSettings());
        QCOMPARE(win::GetPrivateProfileString("Hexmir Profile", "Plugin", "", ini),
                 std::string("internal_class:CDbcPlugin"));
        QCOMPARE(win::GetPrivateProfileString("Hexmir Profile", "Details hide", "", ini), std::string("1"));
        QCOMPARE(win::GetPrivateProfileString(section, "CANopen", "", ini), std::string("1"));
        QCOMPARE(win::GetPrivateProfileString(section, "Columns", "", ini), std::string("1"));
        // The file had no such key; the plug-in's settings are stored in full, including those
        // that were not given.
        QCOMPARE(win::GetPrivateProfileString(section, "CANopenDetails", "", ini), std::string("1"));

        // The command turns the hidden view on. The key holds the opposite of what is shown, so
        // "Details hide" goes from 1 to 0.
        dialog.OnMenuCommand(menu::kShowSignalView);
        const std::string saved = (win::appDataFolder() / "saved.qrmini").string();
        QVERIFY(dialog.WriteProfile(saved));
        QCOMPARE(win::GetPrivateProfileString("Hexmir Profile", "Details hide", "", saved), std::string("0"));

        // Another profile without a plug-in unloads it, and closes Find,
        // whose texts may name its columns.
        dialog.OnMenuCommand(menu::kFind);
        // Find is not modal: the command returns with the dialog open, and it is found as a child
        // of the main window.
        auto* find = dialog.findChild<CFindDlg*>();
        QVERIFY(find && find->isVisible());
        const std::string plain = (win::appDataFolder() / "plain.qrmini").string();
        std::ofstream(plain, std::ios::binary) << "[Hexmir Profile]\r\nView=scroll\r\n";
        QVERIFY(dialog.LoadProfile(plain, "plain.qrmini", false));
        QVERIFY(!find->isVisible());
        QVERIFY(!aboutText(dialog).contains("Plugin:"));
        QVERIFY(!dialog.MenuState().signalViewAvailable);
        QVERIFY(!dialog.MenuState().signalViewShown);
        QVERIFY(dialog.StoreCurrentSettings());
        // The key is emptied and not left alone; the old name in it would bring the plug-in back
        // at the next start.
        QCOMPARE(win::GetPrivateProfileString("Hexmir Profile", "Plugin", "missing", ini), std::string(""));
    }

    // One bad plug-in name makes LoadProfile as a whole return false; the profile is not taken
    // over without its plug-in.
    void aPluginNameWithAFolderIsRefused()
    {
        const auto folder = win::appDataFolder();
        const std::string profile = (folder / "evil.qrmini").string();
        std::ofstream(profile, std::ios::binary) << "[Hexmir Profile]\r\nPlugin=../../tmp/evil\r\n";
        Monitor monitor;
        QVERIFY(!monitor.dialog->LoadProfile(profile, "evil.qrmini", false));
    }

    // A bit-rate list longer than the stored one is announced once when it
    // is read, before the entries past the limit are left out of the file.
    void bitratesPastTheStoredOnesAreAnnounced()
    {
        const std::string profile = (win::appDataFolder() / "many.qrmini").string();
        {
            // The inner block closes the stream, so the list is complete on disk before
            // LoadProfile reads it.
            std::ofstream out(profile, std::ios::binary);
            out << "[bitrates]\r\nnum=101\r\n";
            // The width applies to the next output only and is set again for each key, giving
            // br001 to br101, one entry more than the 100 that are stored.
            for (int i = 1; i <= 101; ++i)
                out << "br" << std::setw(3) << std::setfill('0') << i << "_para=Idx:CC:2:0:*\r\n";
        }
        Monitor monitor;
        const QByteArray boxes = qgetenv("ORVEK_MESSAGEBOX");
        qunsetenv("ORVEK_MESSAGEBOX");  // the box is read while it is open
        QStringList shown;
        QTimer answer;
        // LoadProfile waits while its box is open, so the timer answers from within the box's
        // event loop. It repeats because the moment the box opens is not known, and because a
        // second box would then be collected and answered too.
        connect(&answer, &QTimer::timeout, [&shown] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        answer.start(10);
        QVERIFY(monitor.dialog->LoadProfile(profile, "many.qrmini", false));
        answer.stop();
        qputenv("ORVEK_MESSAGEBOX", boxes);
        // Comparing the whole list also proves that there was exactly one box. With 101 entries
        // the range left out is a single one, hence "101 to 101".
        QCOMPARE(shown, QStringList{QStringLiteral("The bit-rate list holds 101 bitrates, but only 100 are stored: "
                                                   "bitrates 101 to 101 will not be stored when the settings are "
                                                   "saved.")});
        const std::string saved = (win::appDataFolder() / "saved.qrmini").string();
        QVERIFY(monitor.dialog->WriteProfile(saved));
        QCOMPARE(win::GetPrivateProfileString("bitrates", "num", "", saved), std::string("100"));
    }
};

// Creates the application object the widgets need and runs the private slots in the order they are
// declared. The moc output is included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(ProfileStoreTest)
#include "profile_store_test.moc"
