/*
 * Tests message boxes in two modes: with ORVEK_MESSAGEBOX set to "stderr" the text is printed and
 * the default button answered at once, without it a real box appears. Printed text is caught by
 * redirecting the standard error descriptor, and modal boxes are answered by a timer that sends
 * keys while the box waits. Qt Test calls init before each test function, so tests that need a
 * real box unset the variable themselves.
 */
#include "win/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryFile>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <thread>
#include <unistd.h>

namespace {

// Standard error of this process, collected while the object lives.
class CapturedStderr {
public:
    CapturedStderr()
    {
        file_.open();
        // Text buffered earlier must reach the old destination before the descriptor is switched.
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        dup2(file_.handle(), STDERR_FILENO);
    }
    ~CapturedStderr() { restore(); }
    QByteArray text()
    {
        // Ends the capture, so later output goes to the real standard error again. It also flushes
        // the last text into the file before it is read.
        restore();
        // The redirected descriptor shares its offset with file_, which therefore stands behind
        // the written text.
        file_.seek(0);
        return file_.readAll();
    }

private:
    void restore()
    {
        // Both text() and the destructor come here; -1 marks the work as done, so the saved
        // descriptor is closed once.
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    QTemporaryFile file_;
    int saved_ = -1;
};

// Presses a key in every modal box that shows up until stopped.
class BoxAnswerer {
public:
    explicit BoxAnswerer(Qt::Key key)
    {
        // A modal box holds its caller in a nested event loop, and the timer still fires there.
        // Ticks without a message box do nothing.
        QObject::connect(&timer_, &QTimer::timeout, [key] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                QTest::keyClick(box, key);
        });
        timer_.start(20);
    }

private:
    QTimer timer_;
};

}  // namespace

class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void init() { qputenv("ORVEK_MESSAGEBOX", "stderr"); }

    void stderrPolicyAnswersTheDefaultButton_data()
    {
        QTest::addColumn<unsigned>("flags");
        QTest::addColumn<int>("expected");
        QTest::newRow("ok") << win::MB_OK << win::IDOK;
        QTest::newRow("okcancel default 2") << (win::MB_OKCANCEL | win::MB_DEFBUTTON2) << win::IDCANCEL;
        QTest::newRow("yesnocancel default 2 with icon")
            << (win::MB_YESNOCANCEL | win::MB_ICONQUESTION | win::MB_DEFBUTTON2) << win::IDNO;
        // Only two buttons exist, so a default of 3 falls back to the first one.
        QTest::newRow("yesno default 3 is beyond the buttons") << (win::MB_YESNO | win::MB_DEFBUTTON3) << win::IDYES;
        QTest::newRow("abortretryignore default 3") << (win::MB_ABORTRETRYIGNORE | win::MB_DEFBUTTON3) << win::IDIGNORE;
        QTest::newRow("canceltrycontinue default 2")
            << (win::MB_CANCELTRYCONTINUE | win::MB_DEFBUTTON2) << win::IDTRYAGAIN;
    }

    void stderrPolicyAnswersTheDefaultButton()
    {
        QFETCH(unsigned, flags);
        QFETCH(int, expected);
        // A failing QCOMPARE returns at once; the destructor then gives standard error back.
        CapturedStderr captured;
        QCOMPARE(win::MessageBox(nullptr, "Error $00000005 get timestamp!", "Lumora", flags), expected);
        QCOMPARE(captured.text(), QByteArray("Lumora: Error $00000005 get timestamp!\n"));
        QVERIFY(!QApplication::activeModalWidget());
    }

    void windows1252TextsAreConverted()
    {
        CapturedStderr captured;
        // A hex escape swallows all hex digits behind it, so the letter e is written as \x65 here
        // and starts a new literal in the expected text.
        QCOMPARE(win::MessageBoxA(nullptr, "Gr\xFC\xDF\x65 \x80", "Caption", win::MB_ICONERROR), win::IDOK);
        QCOMPARE(captured.text(), QByteArray("Caption: Gr\xC3\xBC\xC3\x9F"
                                             "e \xE2\x82\xAC\n"));
    }

    void shownBoxReturnsTheChosenButton()
    {
        qunsetenv("ORVEK_MESSAGEBOX");
        {
            // Return presses the default button, here the second of Yes, No and Cancel. The inner
            // scope stops this answerer before the next one sends a different key.
            BoxAnswerer enter(Qt::Key_Return);
            QCOMPARE(win::MessageBox(nullptr, "Save?", "Lumora", win::MB_YESNOCANCEL | win::MB_DEFBUTTON2), win::IDNO);
        }
        {
            // Escape has to give Cancel although OK is the default.
            BoxAnswerer escape(Qt::Key_Escape);
            QCOMPARE(win::MessageBox(nullptr, "Go on?", "Lumora", win::MB_OKCANCEL), win::IDCANCEL);
        }
    }

    void workerThreadCallsAreShownByTheGuiThread()
    {
        qunsetenv("ORVEK_MESSAGEBOX");
        BoxAnswerer enter(Qt::Key_Return);
        std::atomic<int> result{0};
        std::thread worker([&] {
            result = win::MessageBox(nullptr, "From a worker", "Lumora", win::MB_RETRYCANCEL | win::MB_DEFBUTTON2);
        });
        // Zero means no answer yet. The wait runs this thread's event loop, which has to show the
        // worker's box; joining first would block both threads.
        QTRY_VERIFY_WITH_TIMEOUT(result != 0, 20000);
        worker.join();
        QCOMPARE(result.load(), win::IDCANCEL);
    }

    void aNonModalBoxLeavesTheEventLoopRunning()
    {
        qunsetenv("ORVEK_MESSAGEBOX");
        win::ShowMessageBoxNonModal(nullptr, "About", "Faultor", win::MB_ICONINFORMATION);
        QMessageBox* box = nullptr;
        // The call hands back no box, so it is looked up among the visible top-level widgets.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<QMessageBox*>(widget); shown && shown->isVisible())
                box = shown;
        QVERIFY(box);
        QVERIFY(!box->isModal());
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(10);
        // These ticks arrive only if events are processed while the box is open.
        QTRY_VERIFY(ticks >= 3);
        // QPointer becomes null when the box is deleted, so this also checks that closing frees
        // it. The wait allows for a deletion that the event loop carries out later.
        QPointer<QMessageBox> watched(box);
        box->close();
        QTRY_VERIFY(watched.isNull());
    }
};

QTEST_MAIN(MessageBoxTest)
#include "messagebox_test.moc"
