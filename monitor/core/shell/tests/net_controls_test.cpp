// The main window's net controls bound to the net model: the ID filter
// commands, the Bitrate box with the bit-rate configurator and the watch on
// the board sockets.
#include "dialogs/bitrate_config_dlg.h"
#include "dialogs/new_bitrate_dlg.h"
#include "modal_work.h"
#include "shell/drop_down_combo_box.h"
#include "shell/net_controls.h"

#include "testsupport/test_folders.h"
#include "win/messagebox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <memory>

namespace {

class CountingEnumeration final : public NetEnumeration {
public:
    void StartNetEnum(QComboBox*) override { ++starts; }
    bool WaitForEnd(std::chrono::milliseconds) override { return true; }
    int starts = 0;
};

QStringList rows(const QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

// A board socket appearing in the runtime folder, as the driver host makes them.
class BoardSocket {
public:
    explicit BoardSocket(const std::string& name)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const auto path = (orvek::test::runtimeFolder() / name).string();
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        path_ = path;
    }
    bool bound() const { return bound_; }
    ~BoardSocket()
    {
        ::close(fd_);
        ::unlink(path_.c_str());
    }

private:
    int fd_ = -1;
    bool bound_ = false;
    std::string path_;
};

// Runs work on the bit-rate configurator once it is shown, then closes it.
std::shared_ptr<bool> onConfigurator(std::function<void(CBitrateConfigDlg&)> work)
{
    return onModal<CBitrateConfigDlg>([work = std::move(work)](CBitrateConfigDlg& dialog) {
        work(dialog);
        dialog.findChild<QPushButton*>("control1")->click();
    });
}

// canOpen of a driver host that answers only once the test lets it, and
// then perhaps as a host that is gone.
std::shared_future<void> hostAnswers;
std::atomic<bool> hostGone{false};

VYLAN_RESULT heldCanOpen(int32_t net, uint32_t mode, int32_t txQueue, int32_t rxQueue, int32_t txTimeout,
                         int32_t rxTimeout, VYLAN_HANDLE* handle)
{
    hostAnswers.wait();
    if (hostGone)
        return VYLAN_NET_NOT_FOUND;
    return canOpen(net, mode, txQueue, rxQueue, txTimeout, rxTimeout, handle);
}

// Lets the held host answer when a test ends, however it ends.
struct HostReleased {
    std::promise<void>& answer;
    ~HostReleased()
    {
        try {
            answer.set_value();
        } catch (const std::future_error&) { }
    }
};

}  // namespace

class NetControlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        window = std::make_unique<QWidget>();
        widgets.net = new DropDownComboBox(window.get());
        widgets.net->setEditable(true);
        widgets.bitrate = new DropDownComboBox(window.get());
        widgets.bitrate->setEditable(true);
        widgets.from = new QLineEdit(window.get());
        widgets.to = new QLineEdit(window.get());
        widgets.range29 = new QCheckBox(window.get());
        widgets.add = new QPushButton(window.get());
        widgets.del = new QPushButton(window.get());
        widgets.clear = new QPushButton(window.get());
        widgets.ranges = new QListWidget(window.get());
        net =
            std::make_shared<MonitorNet>(LinkedVylan{&canOpen, &canClose, &canIdAdd, &canIdDelete, &canStatus,
                                                     &canIoctl, &canSetBaudrate, &canGetBaudrate, &canRead, &canTake});
        controls = new NetControls(window.get(), widgets, net, enumeration, [] { return false; });
    }
    void cleanup() { window.reset(); }

    void addAndDeleteRanges()
    {
        const auto command = [&](QPushButton* button, const char* from, const char* to, bool is29) {
            widgets.from->setText(from);
            widgets.to->setText(to);
            widgets.range29->setChecked(is29);
            button->click();
        };
        auto* add = static_cast<QPushButton*>(widgets.add);
        auto* del = static_cast<QPushButton*>(widgets.del);
        command(add, "10", "1F", false);
        command(add, "100", "2FF", true);
        command(del, "15", "16", false);
        command(add, "-5", "3", false);  // a negative bound counts as empty
        QCOMPARE(rows(*widgets.ranges), (QStringList{"000 - 003", "010 - 014", "017 - 01F", "00000100 - 000002FF"}));
        QCOMPARE(net->idTables().enabledCount, 4u + 5u + 9u);

        widgets.ranges->item(3)->setSelected(true);
        QVERIFY(widgets.range29->isChecked());
        QCOMPARE(widgets.from->text(), QStringLiteral("100"));
        QCOMPARE(widgets.to->text(), QStringLiteral("2ff"));
        static_cast<QPushButton*>(widgets.clear)->click();
        QVERIFY(widgets.from->text().isEmpty() && widgets.to->text().isEmpty());

        controls->SetDecimalIds(true);
        QCOMPARE(rows(*widgets.ranges).first(), QStringLiteral("0000 - 0003"));
    }

    void canopenDialogTurnsOneNodesIdentifiersOn()
    {
        QTimer::singleShot(0, [] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            dialog->findChild<QCheckBox*>("control1327")->setCheckState(Qt::Checked);
            dialog->findChild<QPushButton*>("control1")->click();
        });
        controls->OnCanopenIds();
        const QStringList shown = rows(*widgets.ranges);
        QCOMPARE(shown.size(), 12);
        QCOMPARE(shown.first(), QStringLiteral("085 - 085"));
        QCOMPARE(shown.last(), QStringLiteral("705 - 705"));
        QCOMPARE(net->idTables().enabledCount, 12u);
    }

    void typedBitrateBecomesItsEntry()
    {
        QCOMPARE(widgets.bitrate->count(), 20);
        QCOMPARE(widgets.bitrate->currentText(), QStringLiteral("DEFAULT"));
        widgets.bitrate->setEditText("250");
        QCOMPARE(net->bitrateBox.selection, -1);
        QCOMPARE(net->OpenRequest().bitrateWord, 4u);
        QCOMPARE(widgets.bitrate->currentIndex(), 6);
        QCOMPARE(widgets.bitrate->currentText(), QStringLiteral("250.0"));
    }

    void userEntriesFollowTheNetAndTheConfiguratorEntryKeepsTheRate()
    {
        widgets.bitrate->setEditText("250");
        widgets.net->setEditText("42");
        // The CAN FD board gets the default CAN FD entries and "Configurator...".
        QTRY_COMPARE(widgets.bitrate->count(), 20 + 9 + 1);
        QCOMPARE(widgets.bitrate->itemText(29), QStringLiteral("Configurator..."));
        QCOMPARE(widgets.bitrate->currentText(), QStringLiteral("250"));

        // "Configurator..." opens the configurator on the net; an entry added
        // there is listed in the box, which keeps its rate.
        int changes = 0;
        controls->bitrateTableChanged = [&] { ++changes; };
        QString netText;
        onConfigurator([&](CBitrateConfigDlg& dialog) {
            netText = dialog.findChild<QLabel*>("control1620")->text();
            dialog.runNewBitrate = [](CNewBitrateDlg& added) {
                added.name = QStringLiteral("Mine");
                added.mode = VYLAN_BITRATE_MODE_NUMERIC;
                return true;
            };
            dialog.findChild<QMenuBar*>()->actions().front()->menu()->actions().front()->trigger();
        });
        widgets.bitrate->setCurrentIndex(29);
        Q_EMIT widgets.bitrate->activated(29);
        QTRY_COMPARE(changes, 1);
        QVERIFY2(netText.startsWith(" Net 42: "), qPrintable(netText));
        QVERIFY(net->bitrateFlags.fdEdited);
        QCOMPARE(widgets.bitrate->count(), 20 + 10 + 1);
        QCOMPARE(widgets.bitrate->itemText(21), QStringLiteral("Mine"));  // after the entry shown first
        QCOMPARE(widgets.bitrate->itemText(30), QStringLiteral("Configurator..."));
        QCOMPARE(widgets.bitrate->currentText(), QStringLiteral("250"));
        QCOMPARE(net->bitrateBox.text, std::string("250"));
        QCOMPARE(net->OpenRequest().bitrateWord, 4u);

        // Closed without a change, it leaves the list and its flags alone.
        auto closed = onConfigurator([](CBitrateConfigDlg&) {});
        controls->OnBitrateConfigurator();
        QTRY_VERIFY(*closed);
        QCOMPARE(changes, 1);

        // Restoring the defaults brings back the default CAN FD entries alone.
        closed = onConfigurator([](CBitrateConfigDlg& dialog) {
            dialog.messageBox = [](const QString&, unsigned) { return int(win::IDYES); };
            for (QAction* action : dialog.findChild<QMenuBar*>()->actions().front()->menu()->actions())
                if (action->text() == QStringLiteral("Restore default bitrates"))
                    action->trigger();
        });
        controls->OnBitrateConfigurator();
        QTRY_VERIFY(*closed);
        QCOMPARE(changes, 2);
        QVERIFY(!net->bitrateFlags.fdEdited);
        QVERIFY(net->bitrateFlags.defaultsAdded);
        QCOMPARE(widgets.bitrate->count(), 20 + 9 + 1);
        QCOMPARE(widgets.bitrate->findText(QStringLiteral("Mine")), -1);
    }

    // The configurator's net is asked off the GUI thread: the window goes on
    // while the driver host has not answered, the configurator opens once
    // it has, and a host that is gone gives the message that the net is not
    // available.
    void theConfiguratorOpensWhenTheNetHasAnswered()
    {
        std::promise<void> answer;
        const HostReleased release{answer};
        holdTheHost(answer);
        widgets.net->setEditText("42");

        controls->OnBitrateConfigurator();
        QVERIFY(controls->IsProbingNet());
        bool answered = false;
        QTimer::singleShot(0, window.get(), [&] { answered = true; });
        QTRY_VERIFY(answered);
        controls->OnBitrateConfigurator();  // asked already: nothing more
        QVERIFY(!QApplication::activeModalWidget());

        QString netText;
        const auto closed = onConfigurator(
            [&](CBitrateConfigDlg& dialog) { netText = dialog.findChild<QLabel*>("control1620")->text(); });
        answer.set_value();
        QTRY_VERIFY(*closed);
        QVERIFY2(netText.startsWith(" Net 42: "), qPrintable(netText));
        QVERIFY(!controls->IsProbingNet());

        hostGone = true;
        const QByteArray printed = qgetenv("ORVEK_MESSAGEBOX");
        qunsetenv("ORVEK_MESSAGEBOX");
        QString message;
        const auto dismissed = onModal<QMessageBox>([&](QMessageBox& box) {
            message = box.text();
            box.button(QMessageBox::Ok)->click();
        });
        controls->OnBitrateConfigurator();
        QTRY_VERIFY(*dismissed);
        qputenv("ORVEK_MESSAGEBOX", printed);
        QCOMPARE(message,
                 QStringLiteral("The CAN net 42 is not available!\nSelect or enter an existent CAN net number."));
        QVERIFY(!controls->IsProbingNet());
    }

    // An edit of the Net field asks the net off the GUI thread too: the
    // window goes on until the host answers, then the list follows the net.
    void theBitrateListFollowsTheNetOnceItHasAnswered()
    {
        std::promise<void> answer;
        const HostReleased release{answer};
        holdTheHost(answer);
        widgets.bitrate->setEditText("250");
        {
            const QSignalBlocker quiet(widgets.net);  // the test, not the timer, says when
            widgets.net->setEditText("42");
        }
        net->netText = "42";
        controls->OnNetChanged();
        bool answered = false;
        QTimer::singleShot(0, window.get(), [&] { answered = true; });
        QTRY_VERIFY(answered);
        QCOMPARE(widgets.bitrate->count(), 20);
        answer.set_value();
        QTRY_COMPARE(widgets.bitrate->count(), 20 + 9 + 1);
        QCOMPARE(widgets.bitrate->currentText(), QStringLiteral("250"));
    }

    void boardsComingAndGoingRefreshTheNetField()
    {
        widgets.net->setEditText("44 - old board");
        QCOMPARE(net->netText, std::string("44 - old board"));
        widgets.net->showPopup();
        QCOMPARE(enumeration.starts, 1);
        {
            BoardSocket arrived("CAN7E");
            QVERIFY(arrived.bound());
            QTRY_COMPARE(widgets.net->currentText(), QStringLiteral("44 - (removed)"));
            QVERIFY2(enumeration.starts >= 2, "an open list is scanned again");
        }
        widgets.net->hidePopup();
    }

private:
    // New controls whose driver host answers only once answer is set.
    void holdTheHost(std::promise<void>& answer)
    {
        hostAnswers = answer.get_future().share();
        hostGone = false;
        delete controls;
        net =
            std::make_shared<MonitorNet>(LinkedVylan{&heldCanOpen, &canClose, &canIdAdd, &canIdDelete, &canStatus,
                                                     &canIoctl, &canSetBaudrate, &canGetBaudrate, &canRead, &canTake});
        controls = new NetControls(window.get(), widgets, net, enumeration, [] { return false; });
    }

    std::unique_ptr<QWidget> window;
    NetControls::Widgets widgets;
    std::shared_ptr<MonitorNet> net;
    CountingEnumeration enumeration;
    NetControls* controls = nullptr;
};

QTEST_MAIN(NetControlsTest)
#include "net_controls_test.moc"
