// The send bar typed into as a user types: alone with recorded hooks, and in
// the monitor's window sending on virtual net 42 to a handle of the test.
#include "shell/control_ids.h"
#include "shell/monitor_app.h"
#include "shell/monitor_dlg.h"
#include "shell/send_bar.h"
#include "testsupport/test_folders.h"
#include "vylan/vylan.h"
#include "win/folders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <fstream>
#include <memory>

namespace {

// The first four members are answers a test sets before it acts; the rest is what the bar did
// through its hooks. init() replaces the whole struct, so nothing carries over between tests.
struct Recorded {
    bool decimal = false;
    bool customEvents = false;
    bool answer = false;
    bool tickDontAsk = false;
    int questions = 0;
    std::vector<CMSG> sent;
    QString status;
};

VYLAN_RESULT recordWrite(VYLAN_HANDLE, const CMSG*, int32_t*, void*);
// The way from recordWrite and the hooks to the running test's record. The write entry point is a
// plain function pointer and cannot capture the fixture, so init() must set this before the bar
// can send.
Recorded* current = nullptr;
VYLAN_RESULT recordWrite(VYLAN_HANDLE, const CMSG* msg, int32_t*, void*)
{
    current->sent.push_back(*msg);
    // The frame is stored before the count is checked, so the first two writes succeed and the
    // third and later ones report a timeout. Refused frames are in the list too.
    return current->sent.size() > 2 ? VYLAN_TX_TIMEOUT : VYLAN_SUCCESS;
}

LinkedVylan linkedLibrary()
{
    // Filled by position, so the order must match the members of LinkedVylan.
    return {&canOpen,        &canClose,       &canIdAdd, &canIdDelete, &canStatus, &canIoctl,
            &canSetBaudrate, &canGetBaudrate, &canRead,  &canTake,     &canWrite,  &canSend};
}

}  // namespace

// Qt Test calls init() before and cleanup() after each test slot, so each test types into a new
// bar in a new window. The last test builds the monitor's own window besides and reaches its
// controls through the dialog.
class SendBarTest : public QObject {
    Q_OBJECT

private:
    Recorded recorded;
    std::unique_ptr<QWidget> window;
    SendBar* bar = nullptr;

    // The cast is unchecked: the id must belong to a line edit, and in box() to a check box.
    QLineEdit* field(int id) const { return static_cast<QLineEdit*>(bar->controls().at(id)); }
    QCheckBox* box(int id) const { return static_cast<QCheckBox*>(bar->controls().at(id)); }

private Q_SLOTS:
    void init()
    {
        recorded = Recorded();
        current = &recorded;
        SendBar::Hooks hooks;
        hooks.decimalIds = [] { return current->decimal; };
        hooks.customEvents = [] { return current->customEvents; };
        // The send entry point is null, so tests on this bar must not send an event, which would
        // go through it. The transmitter is made anew at each call of the hook.
        hooks.transmitter = [] { return sendbar::Transmitter{&recordWrite, nullptr, 300, true, false}; };
        hooks.showStatus = [](const QString& text) { current->status = text; };
        // Two answers go back: the return value says whether to send, dontAsk whether the user
        // ticked the box against further questions.
        hooks.confirm = [](bool& dontAsk) {
            ++current->questions;
            dontAsk = current->tickDontAsk;
            return current->answer;
        };
        window = std::make_unique<QWidget>();
        bar = new SendBar(std::move(hooks), window.get());
        window->show();
        // Key and focus handling depends on an active window, so a test may not begin to type
        // before the activation has arrived.
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void cleanup() { window.reset(); }

    void typingKeepsValidCharactersAndMovesOn()
    {
        QLineEdit* id = field(ids::kSendId);
        id->setFocus();
        QTest::keyClicks(id, "8g00");
        QCOMPARE(id->text(), QStringLiteral("80"));  // "g" and a value above 0x7FF cannot be typed
        box(ids::kSend29Bit)->click();
        QTest::keyClicks(id, "0");
        QCOMPARE(id->text(), QStringLiteral("800"));
        box(ids::kSend29Bit)->click();  // unchecking checks the field again
        QCOMPARE(id->text(), QStringLiteral("80"));

        // The ids of the data fields follow one another, so + 2 is the third byte, and typing into
        // it raises the length to 3.
        QLineEdit* third = field(ids::kSendData1 + 2);
        third->setFocus();
        QTest::keyClicks(third, "G");
        QCOMPARE(third->text(), QString());
        QTest::keyClicks(third, "a5");
        QCOMPARE(third->text(), QStringLiteral("a5"));
        QCOMPARE(field(ids::kSendLength)->text(), QStringLiteral("3"));
        // Two digits fill a byte and the focus moves on. The macro keeps the event loop running
        // until that has happened.
        QTRY_COMPARE(window->focusWidget(), field(ids::kSendData1 + 3));
        QTest::keyClicks(field(ids::kSendData1 + 3), "1");
        QCOMPARE(field(ids::kSendLength)->text(), QStringLiteral("4"));
    }

    void clearTakesTwoClicksAndRtrKeepsTheLength()
    {
        field(ids::kSendId)->setText("123");
        // setText() emits textChanged but not textEdited, and the length still follows the new
        // byte.
        field(ids::kSendData1)->setText("11");
        QCOMPARE(field(ids::kSendLength)->text(), QStringLiteral("1"));
        // While RTR is ticked the length shows 0; unticking brings the earlier "1" back.
        box(ids::kSendRtr)->click();
        QCOMPARE(field(ids::kSendLength)->text(), QStringLiteral("0"));
        box(ids::kSendRtr)->click();
        QCOMPARE(field(ids::kSendLength)->text(), QStringLiteral("1"));

        auto* clear = static_cast<QPushButton*>(bar->controls().at(ids::kClearSendBar));
        clear->click();
        QCOMPARE(field(ids::kSendData1)->text(), QString());
        QCOMPARE(field(ids::kSendLength)->text(), QString());
        QCOMPARE(field(ids::kSendId)->text(), QStringLiteral("123"));
        clear->click();
        QCOMPARE(field(ids::kSendId)->text(), QString());
    }

    void returnAsksUntilTheUserSaysNeverAgain()
    {
        field(ids::kSendId)->setText("7");
        QLineEdit* data = field(ids::kSendData1);
        data->setFocus();
        // With a yes, Return puts one question and sends one frame.
        recorded.answer = true;
        QTest::keyClick(data, Qt::Key_Return);
        QCOMPARE(recorded.questions, 1);
        QCOMPARE(recorded.sent.size(), std::size_t(1));
        QCOMPARE(recorded.sent[0].id, 7u);

        // The no is given together with the tick. Return asks a second time and sends nothing;
        // Enter then neither asks nor sends, so the counts stay at 2 questions and 1 frame.
        recorded.answer = false;
        recorded.tickDontAsk = true;
        QTest::keyClick(data, Qt::Key_Return);
        QTest::keyClick(data, Qt::Key_Enter);
        QCOMPARE(recorded.questions, 2);
        QCOMPARE(recorded.sent.size(), std::size_t(1));
        QVERIFY(!bar->confirmSend());
    }

    void failedSendsAreReportedAndEventsNeedTheOption()
    {
        auto* send = static_cast<QPushButton*>(bar->controls().at(ids::kSend));
        // Two clicks use up the writes that succeed and must leave the status empty; the third one
        // fails and its error code shows up in the text.
        send->click();
        send->click();
        QVERIFY(recorded.status.isEmpty());
        send->click();
        QCOMPARE(recorded.status, QStringLiteral("Send failed with error: $E0000002"));

        // isHidden() tells whether the box itself was hidden, whatever the state of its parents.
        QVERIFY(box(ids::kSendEvent)->isHidden());
        // The hook's answer and the visible box are set separately, so the test changes both to
        // keep them in step.
        recorded.customEvents = true;
        bar->SetCustomEvents(true);
        QVERIFY(!box(ids::kSendEvent)->isHidden());
        // An event cannot carry a 29-bit identifier, so ticking "Evt" has to untick and lock the
        // other box.
        box(ids::kSend29Bit)->setChecked(true);
        box(ids::kSendEvent)->click();
        QVERIFY(!box(ids::kSend29Bit)->isChecked());
        QVERIFY(!box(ids::kSend29Bit)->isEnabled());
    }

    // The whole window: keys typed into its send bar reach another handle.
    void sendsTypedFramesOnTheNet()
    {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the application is created.
        std::ofstream(win::appDataFolder() / "Lumora.ini") << "[device]\r\nnet=42\r\nbaud=6\r\n";
        // The command line is one shared object; it is reset and given just a program name, so no
        // options of the test run get in.
        TheCommandLine() = CMonitorCommandLineInfo();
        const char* args[] = {"Lumora"};
        TheCommandLine().ParseCommandLine(1, const_cast<char**>(args));
        CMonitorApp app(linkedLibrary(), nullptr);
        app.PrepareMainWindowState();
        CMonitorDlg dialog(app.commandLine(), app.mainWindowState(), MakeStandInServices(linkedLibrary()));
        dialog.OnInitDialog();
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));

        // A second handle on the same net, open before anything is sent. It receives the
        // identifiers added to it, and the 29-bit one needs its flag to be told from an 11-bit
        // one.
        VYLAN_HANDLE watch = VYLAN_NO_HANDLE;
        QCOMPARE(canOpen(42, 0, 10, 10, 0, 1000, &watch), VYLAN_SUCCESS);
        QCOMPARE(canIdAdd(watch, 0x123), VYLAN_SUCCESS);
        QCOMPARE(canIdAdd(watch, 0x1ABCDE | VYLAN_IDFLAG_29BIT), VYLAN_SUCCESS);

        static_cast<QPushButton*>(dialog.Control(ids::kStart))->click();
        QTRY_VERIFY(dialog.Control(ids::kStop)->isEnabled());
        // The identifier enables' progress window may have taken the
        // activation while the net started.
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));

        auto* id = static_cast<QLineEdit*>(dialog.Control(ids::kSendId));
        id->setFocus();
        QTest::keyClicks(id, "1234");  // an 11-bit identifier stops at 0x123
        QCOMPARE(id->text(), QStringLiteral("123"));
        QTest::keyClick(id, Qt::Key_Tab);
        QTRY_COMPARE(dialog.focusWidget(), dialog.Control(ids::kSendLength));
        QTest::keyClicks(dialog.focusWidget(), "3");  // the length, then on to the first byte
        QTRY_COMPARE(dialog.focusWidget(), dialog.Control(ids::kSendData1));
        for (const char* byte : {"de", "ad"}) {
            // The field is remembered before typing, and the loop waits until the focus has left
            // it; otherwise "ad" could land in the first byte.
            QWidget* focused = dialog.focusWidget();
            QTest::keyClicks(focused, byte);
            QTRY_VERIFY(dialog.focusWidget() != focused);
        }
        // "z" is refused, so the third byte is a lone 7 and the length of 3 stays.
        QTest::keyClicks(dialog.Control(ids::kSendData1 + 2), "z7");
        static_cast<QPushButton*>(dialog.Control(ids::kSend))->click();

        CMSG frame{};
        std::int32_t count = 1;
        QCOMPARE(canRead(watch, &frame, &count, nullptr), VYLAN_SUCCESS);
        QCOMPARE(count, 1);
        QCOMPARE(frame.id, 0x123u);
        QCOMPARE(int(frame.len & 0x0F), 3);
        QCOMPARE(int(frame.data[0]), 0xDE);
        QCOMPARE(int(frame.data[1]), 0xAD);
        QCOMPARE(int(frame.data[2]), 0x07);

        static_cast<QCheckBox*>(dialog.Control(ids::kSend29Bit))->click();
        id->setFocus();
        // Selecting the old text lets the new digits replace "123". The 29-bit box must be ticked
        // first, as 0x1ABCDE is above the 11-bit limit.
        id->selectAll();
        QTest::keyClicks(id, "1ABCDE");
        static_cast<QCheckBox*>(dialog.Control(ids::kSendRtr))->click();
        static_cast<QPushButton*>(dialog.Control(ids::kSend))->click();
        // The count goes in as the room for frames and comes back as the number read, so it is set
        // again before each call.
        count = 1;
        QCOMPARE(canRead(watch, &frame, &count, nullptr), VYLAN_SUCCESS);
        QCOMPARE(frame.id, 0x1ABCDEu | 0x20000000u);
        QCOMPARE(int(frame.len & 0x10), 0x10);

        static_cast<QPushButton*>(dialog.Control(ids::kStop))->click();
        canClose(watch);
        dialog.ExitApplication();
    }
};

// Supplies main() with a QApplication and runs the slots. The moc include below it is needed
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(SendBarTest)
#include "send_bar_test.moc"
