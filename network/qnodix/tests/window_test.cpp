// The real window, offscreen, against the device simulator inside a network
// namespace of the test's own.

#include "expected_request.h"
#include "list_items.h"
#include "network_namespace.h"
#include "nodix_discovery.h"
#include "qnodix.h"
#include "simulator_process.h"
#include "stderr_capture.h"

#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

const std::vector<uint8_t> kAlphaMac = {0x02, 0, 0, 0, 0, 0x0A};

// The simulator's script for one device. An option line gives id, subid, type and value. Id 0x83
// is id 3 with the 0x80 bit and fills the configured column of the IP-address row; type 0x84 is a
// number shown grey and not editable; option 65 names option 64 of the same subid. The extra lines
// come last, so they belong to this device even when beta() follows.
std::string alpha(const std::string& extra = "")
{
    return "device 02:00:00:00:00:0a\npassword secret\noption 1 0 1 Alpha\noption 2 0 1 SN-A\n"
           "option 10 0 1 ORV-1\noption 3 0 2 192.0.2.10\noption 0x83 0 2 192.0.2.20\n"
           "option 7 0 0x84 7\noption 64 1 4 5\noption 65 1 0x81 Speed\n" +
           extra;
}

std::string beta(const std::string& extra = "")
{
    return "device 02:00:00:00:00:0b\noption 1 0 1 " + std::string(70, 'b') + "\n" + extra;
}

// Visits children as well as top rows, so "Speed" is found beneath "Extended Properties". Returns
// the first match, or null when there is none.
QTreeWidgetItem* propertyRow(QTreeWidget* list, const QString& name)
{
    for (QTreeWidgetItemIterator it(list); *it; ++it) {
        if ((*it)->text(0) == name)
            return *it;
    }
    return nullptr;
}

QTreeWidgetItem* deviceRow(QTreeWidget* list, const QString& number)
{
    const auto found = list->findItems(number, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.front();
}

// Scrolls first, because a row out of view has its rectangle outside the viewport and the click
// would miss it. The viewport, not the list, receives the mouse events.
void click(QTreeWidget* list, QTreeWidgetItem* item)
{
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// Answers the password question once it shows (looking for five seconds).
void answerPassword(const QString& password, int triesLeft = 500)
{
    // A timer, since a modal dialog runs an event loop of its own and the test can act only from
    // inside it. Each miss tries again 10 ms later with one try fewer, so 500 tries make the five
    // seconds. At zero it gives up silently, and the caller's own checks have to fail.
    QTimer::singleShot(10, [password, triesLeft] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (triesLeft > 0)
                answerPassword(password, triesLeft - 1);
            return;
        }
        QCOMPARE(dialog->textEchoMode(), QLineEdit::Password);
        dialog->setTextValue(password);
        dialog->accept();
    });
}

QByteArray hexOf(const std::vector<uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())).toHex(' ');
}

// Byte 19 is the type, as in expectedConfigRequest: 4 for a configuration, 1 for a discovery.
// Datagrams shorter than the 54-byte header are passed over, which also keeps the index in range.
size_t countOfType(const std::vector<nodixtest::RecordedDatagram>& datagrams, uint8_t type)
{
    return static_cast<size_t>(std::count_if(datagrams.begin(), datagrams.end(), [&](const auto& datagram) {
        return datagram.bytes.size() >= 54 && datagram.bytes[19] == type;
    }));
}

}  // namespace

// init and cleanup run around each test, so each starts with a fresh capture and no window or
// simulator. A test starts its simulator before openWindow, because the window sends its first
// discovery unasked.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startDiscoversOnceAndListsTheDevices();
    void continuousDiscoveryKeepsOneRowPerDevice();
    void clearingAndDiscoveringAgainKeepsTheNumbers();
    void editorShowsCurrentAndConfiguredValues();
    void applyWithPasswordSendsTheEditedValueAndRunsADiscovery();
    void resetAloneWithAnEmptyPassword();
    void rejectionSilenceAndLateAnswers();
    void refusedAddressSendsNothing();
    void hostileRepliesLeaveTheWindowWorking();

private:
    // Opens the window and waits for the first discovery's rows.
    void openWindow(int devices);
    void selectDevice(const QString& number);
    void editConfigured(const QString& property, const QString& text);
    void applyWith(const QString& password);

    std::unique_ptr<nodixtest::SimulatorProcess> simulator_;
    std::unique_ptr<qnodix> window_;
    std::unique_ptr<StderrCapture> stderr_;
};

void WindowTest::init()
{
    // A non-empty reason means the namespace could not be entered; the test is then skipped, not
    // failed. This comes before a simulator or window exists, as sockets stay in the namespace
    // they were created in.
    if (const std::string reason = nodixtest::enterFreshNetworkNamespace(); !reason.empty())
        QSKIP(reason.c_str());
    stderr_ = std::make_unique<StderrCapture>();
}

void WindowTest::cleanup()
{
    // The window goes first, while its simulator still runs, and the capture last, so that
    // whatever the others write while closing still lands in its file. After a skipped init the
    // pointers may be null, which reset accepts.
    window_.reset();
    simulator_.reset();
    stderr_.reset();
}

// Nothing is clicked here to start the discovery. The row count is polled, as replies arrive
// through the event loop. A failed check returns from this helper only, not from the test that
// called it.
void WindowTest::openWindow(int devices)
{
    window_ = std::make_unique<qnodix>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QTRY_COMPARE(window_->listView_indians->topLevelItemCount(), devices);
}

void WindowTest::selectDevice(const QString& number)
{
    QTreeWidgetItem* device = deviceRow(window_->listView_indians, number);
    QVERIFY(device);
    click(window_->listView_indians, device);
    QVERIFY(window_->listView_properties->topLevelItemCount() > 0);
}

// Edits a row as a user would: a click must enable Modify, a double click opens the line editor,
// Return commits. The row must be editable, so this does not work for "Firmware version".
void WindowTest::editConfigured(const QString& property, const QString& text)
{
    QTreeWidgetItem* row = propertyRow(window_->listView_properties, property);
    QVERIFY(row);
    QTreeWidget* list = window_->listView_properties;
    list->scrollToItem(row);
    const QPoint at = list->visualItemRect(row).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(window_->pushButton_modify->isEnabled());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    auto* editor = list->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    // Prefilled with the configured value, else the current one.
    QCOMPARE(editor->text(), row->text(2).isEmpty() ? row->text(1) : row->text(2));
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view takes the text and closes the editor a moment later.
    QTRY_VERIFY(!list->viewport()->findChild<QLineEdit*>());
    QCOMPARE(row->text(2), text);
}

void WindowTest::applyWith(const QString& password)
{
    // Set up before the click, since the click may not return until the question is answered.
    answerPassword(password);
    QTest::mouseClick(window_->pushButton_apply, Qt::LeftButton);
}

void WindowTest::startDiscoversOnceAndListsTheDevices()
{
    simulator_ = std::make_unique<nodixtest::SimulatorProcess>(alpha() + beta());
    openWindow(2);
    QCOMPARE(window_->deviceCountLabel->text(), QStringLiteral("2 devices"));
    QCOMPARE(simulator_->received().size(), 1u);

    QTreeWidgetItem* first = deviceRow(window_->listView_indians, "1");
    QTreeWidgetItem* second = deviceRow(window_->listView_indians, "2");
    QVERIFY(first && second);
    // Either device may answer first, so the numbers 1 and 2 are not tied to a name.
    QTreeWidgetItem* alphaRow = first->text(1) == "Alpha" ? first : second;
    QTreeWidgetItem* betaRow = alphaRow == first ? second : first;
    QCOMPARE(alphaRow->text(2), QStringLiteral("ORV-1 (ser#: SN-A mac: 02:00:00:00:00:0A)"));
    QCOMPARE(betaRow->text(1), QString(60, 'b') + "...");
    QCOMPARE(betaRow->text(2), QStringLiteral("unknown (ser#: ??? mac: 02:00:00:00:00:0B)"));
    // After a single reply the two columns agree; later replies change column 3 and leave column
    // 4.
    QCOMPARE(alphaRow->text(3), alphaRow->text(4));
    QVERIFY(!window_->pushButton_apply->isEnabled());

    // Tab order follows the layout: each list, then the buttons beside it.
    const QStringList expected = {"listView_indians",     "pushButton_discover", "checkBox_continous",
                                  "pushButton_clearlist", "listView_properties", "pushButton_modify",
                                  "pushButton_restore",   "checkBox_reset",      "pushButton_apply",
                                  "pushButton_about",     "pushButton_quit"};
    QStringList chain;
    QWidget* widget = window_->listView_indians;
    // The focus chain is a ring, so the walk ends back at the first list. Widgets whose names are
    // not expected, such as inner ones, are passed over.
    do {
        if (expected.contains(widget->objectName()))
            chain << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != window_->listView_indians);
    QCOMPARE(chain, expected);
}

void WindowTest::continuousDiscoveryKeepsOneRowPerDevice()
{
    simulator_ = std::make_unique<nodixtest::SimulatorProcess>(alpha());
    openWindow(1);
    QTreeWidgetItem* row = window_->listView_indians->topLevelItem(0);
    const QString first = row->text(4);

    window_->checkBox_continous->setChecked(true);
    QTest::mouseClick(window_->pushButton_discover, Qt::LeftButton);
    QCOMPARE(window_->pushButton_discover->text(), QStringLiteral("Stop Discover"));
    // The property name must be spelled exactly like this; an unknown name would give an invalid
    // value, which reads as false.
    QVERIFY(window_->discovery()->property("continous").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(row->text(3) != first, 5000);
    QTRY_VERIFY(window_->progressBar->value() >= 2);

    QCOMPARE(window_->listView_indians->topLevelItemCount(), 1);
    QCOMPARE(row->text(4), first);
    QTest::mouseClick(window_->pushButton_discover, Qt::LeftButton);
    QCOMPARE(window_->pushButton_discover->text(), QStringLiteral("Discover"));
    QCOMPARE(window_->progressBar->value(), 0);
    QVERIFY(!window_->discovery()->property("continous").toBool());
}

void WindowTest::clearingAndDiscoveringAgainKeepsTheNumbers()
{
    simulator_ = std::make_unique<nodixtest::SimulatorProcess>(alpha() + beta());
    openWindow(2);
    // Maps each shown name to its number. After the clearing the replies may come in another
    // order, and the number must follow the device, not the position.
    QMap<QString, QString> numbers;
    for (int i = 0; i < 2; ++i)
        numbers[window_->listView_indians->topLevelItem(i)->text(1)] =
            window_->listView_indians->topLevelItem(i)->text(0);

    QTest::mouseClick(window_->pushButton_clearlist, Qt::LeftButton);
    QCOMPARE(window_->listView_indians->topLevelItemCount(), 0);
    QCOMPARE(window_->deviceCountLabel->text(), QStringLiteral("0 devices"));
    QTest::mouseClick(window_->pushButton_discover, Qt::LeftButton);
    QTRY_COMPARE(window_->listView_indians->topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        QTreeWidgetItem* row = window_->listView_indians->topLevelItem(i);
        QCOMPARE(row->text(0), numbers[row->text(1)]);
    }
}

void WindowTest::editorShowsCurrentAndConfiguredValues()
{
    simulator_ = std::make_unique<nodixtest::SimulatorProcess>(alpha());
    openWindow(1);
    selectDevice("1");
    QTreeWidget* list = window_->listView_properties;
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("MAC"));
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("02:00:00:00:00:0a"));

    // Options 3 and 0x83 share one row: the current value in column 1, the configured one in
    // column 2, marked red.
    QTreeWidgetItem* address = propertyRow(list, "IP-address");
    QVERIFY(address);
    QCOMPARE(address->text(1), QStringLiteral("192.0.2.10"));
    QCOMPARE(address->text(2), QStringLiteral("192.0.2.20"));
    QCOMPARE(address->foreground(2).color(), QColor(Qt::red));

    QTreeWidgetItem* firmware = propertyRow(list, "Firmware version");
    QVERIFY(firmware);
    QCOMPARE(firmware->text(1), QStringLiteral("7 (0x00000007)"));
    QCOMPARE(firmware->foreground(1).color(), QColor(Qt::gray));
    click(list, firmware);
    QVERIFY(!window_->pushButton_modify->isEnabled());

    QTreeWidgetItem* extended = propertyRow(list, "Extended Properties");
    QVERIFY(extended);
    QCOMPARE(extended->childCount(), 1);
    QCOMPARE(extended->child(0)->text(0), QStringLiteral("Speed"));
    QCOMPARE(extended->child(0)->text(1), QStringLiteral("5 (0x00000005)"));

    // Emptying "Configured Value" leaves the row unchanged.
    editConfigured("Devicename", "");
    QCOMPARE(propertyRow(list, "Devicename")->text(2), QString());
    // The address the device reported as configured does not count as a change, so Apply stays off
    // until a value is typed.
    QVERIFY(!window_->pushButton_apply->isEnabled());
    editConfigured("Devicename", "Renamed");
    QVERIFY(window_->pushButton_apply->isEnabled());
    QVERIFY(window_->pushButton_restore->isEnabled());

    // Restoring (the question's default is yes) empties every configured value.
    QTest::mouseClick(window_->pushButton_restore, Qt::LeftButton);
    // The text is there right after the click, because the box goes to standard error and takes
    // its default answer without waiting.
    QVERIFY(stderr_->text().contains("Restore original values?: Do you really want to restore"));
    QCOMPARE(propertyRow(list, "Devicename")->text(2), QString());
    QCOMPARE(propertyRow(list, "IP-address")->text(2), QString());
    QVERIFY(!window_->pushButton_restore->isEnabled());
    QVERIFY(!window_->pushButton_apply->isEnabled());
}

void WindowTest::resetAloneWithAnEmptyPassword()
{
    simulator_ =
        std::make_unique<nodixtest::SimulatorProcess>("device 02:00:00:00:00:0c\npassword\noption 1 0 1 Gamma\n");
    openWindow(1);
    selectDevice("1");
    QVERIFY(!window_->pushButton_apply->isEnabled());
    window_->checkBox_reset->setChecked(true);
    QVERIFY(window_->pushButton_apply->isEnabled());
    applyWith("");
    QTRY_VERIFY(stderr_->text().contains("Success: Device sucessfully configured."));
    const QString shown = stderr_->text();
    QVERIFY(shown.contains("No password given!: Do you really want to proceed using an empty password?"));
    QVERIFY(shown.contains("Device will be restarted: The device will be restarted after configuration."));

    // Three datagrams: the first discovery, the configuration request and the discovery that
    // follows a success.
    const auto received = simulator_->waitForReceived(3);
    QCOMPARE(countOfType(received, 4), 1u);
    const auto request =
        std::find_if(received.begin(), received.end(), [](const auto& datagram) { return datagram.bytes[19] == 4; });
    // The options are two zero bytes of padding, then id 9 with subid, length and type zero. The
    // padding moves the description from offset 54 to 56, a multiple of four.
    QCOMPARE(hexOf(request->bytes),
             hexOf(expectedConfigRequest({0x02, 0, 0, 0, 0, 0x0C}, {0, 0, 9, 0, 0, 0}, std::string())));

    // The discovery after the success finds the device again.
    auto* device = static_cast<nodixIndian*>(window_->listView_indians->topLevelItem(0));
    // Waits for the mark to clear before the script is replaced: the new one leaves discoveries
    // unanswered, so the mark would stay.
    QTRY_VERIFY(!device->resetMark());

    // A device told to restart that has not answered since cannot be edited.
    simulator_->reload("device 02:00:00:00:00:0c\npassword\nconfig silent\ndiscover silent\noption 1 0 1 Gamma\n");
    selectDevice("1");
    window_->checkBox_reset->setChecked(true);
    applyWith("");
    QTRY_VERIFY_WITH_TIMEOUT(stderr_->text().contains("Error: No response from device."), 5000);
    click(window_->listView_indians, window_->listView_indians->topLevelItem(0));
    QVERIFY(stderr_->text().contains("Warning: Device was reset, please wait until it was discovered again."));
    QCOMPARE(window_->listView_properties->topLevelItemCount(), 0);
}

void WindowTest::applyWithPasswordSendsTheEditedValueAndRunsADiscovery()
{
    simulator_ = std::make_unique<nodixtest::SimulatorProcess>(alpha());
    openWindow(1);
    selectDevice("1");
    editConfigured("Devicename", "Beta");
    editConfigured("Speed", "0x10");
    applyWith("secret");
    QTRY_VERIFY(stderr_->text().contains("Success: Device sucessfully configured."));
    QCOMPARE(window_->listView_properties->topLevelItemCount(), 0);  // the edit session ended
    QTRY_COMPARE(countOfType(simulator_->received(), 1), 2u);  // one discovery more

    const auto received = simulator_->received();
    const auto request = std::find_if(received.begin(), received.end(), [](const auto& datagram) {
        return datagram.bytes.size() >= 54 && datagram.bytes[19] == 4;
    });
    QVERIFY(request != received.end());
    // Name, the configured address the device reported, then the extended
    // property's description and value.
    const std::vector<uint8_t> options = {0,   0,   1, 0, 4,    1,    'B', 'e', 't', 'a', 3,   0,   4,
                                          2,   192, 0, 2, 20,   0x41, 1,   5,   1,   'S', 'p', 'e', 'e',
                                          'd', 0,   0, 0, 0x40, 1,    4,   4,   0,   0,   0,   0x10};
    // Padding brings each description to a multiple of four in the packet. Two zeros lead from 54
    // to 56; the name fills up to 64 and the address to 72, needing none; "Speed" ends at 81, so
    // three zeros lead to 84. The typed 0x10 is sent as 00 00 00 10.
    QCOMPARE(hexOf(request->bytes), hexOf(expectedConfigRequest(kAlphaMac, options, std::string("secret"))));
    // The password goes into the digest and must not turn up in a message.
    QVERIFY(!stderr_->text().contains("secret"));
}

void WindowTest::rejectionSilenceAndLateAnswers()
{
    simulator_ = std::make_unique<nodixtest::SimulatorProcess>(alpha());
    openWindow(1);
    selectDevice("1");
    editConfigured("Devicename", "Beta");
    applyWith("wrong");
    QTRY_VERIFY(stderr_->text().contains("Error: Configuration request rejected by device."));

    // A rejection keeps the edit session, so the next apply needs no new selection or edit.
    simulator_->reload(alpha("config silent\n"));
    applyWith("secret");
    QTRY_VERIFY_WITH_TIMEOUT(stderr_->text().contains("Error: No response from device."), 5000);

    // An acknowledgement after the two seconds is ignored.
    simulator_->reload(alpha("config late\ndelay 2600\n"));
    // The capture is not emptied and already holds this message from the silent device, so the
    // count must grow by one; a plain search would succeed at once.
    const int errorsBefore = stderr_->text().count("Error: No response from device.");
    applyWith("secret");
    QTRY_COMPARE_WITH_TIMEOUT(stderr_->text().count("Error: No response from device."), errorsBefore + 1, 5000);
    // The error comes at about 2000 ms and the late answer at 2600; waiting 1200 ms more reaches
    // 3200, well after it.
    QTest::qWait(1200);
    QVERIFY(!stderr_->text().contains("Success"));
    QVERIFY(window_->listView_properties->topLevelItemCount() > 0);  // still editing
}

void WindowTest::refusedAddressSendsNothing()
{
    simulator_ = std::make_unique<nodixtest::SimulatorProcess>(alpha());
    openWindow(1);
    selectDevice("1");
    editConfigured("IP-address", "192.0.2.256");
    applyWith("secret");
    QTRY_VERIFY(stderr_->text().contains("Error: Invalid value \"192.0.2.256\" for IP-address."));
    // Gives a request sent by mistake time to arrive, as a count of zero would otherwise prove
    // little.
    QTest::qWait(300);
    QCOMPARE(countOfType(simulator_->received(), 4), 0u);
}

void WindowTest::hostileRepliesLeaveTheWindowWorking()
{
    // Order matters in the first device: the unknown id 20 precedes the 255-letter name, so it is
    // read before the walk stops there, and the address with unknown type 9 comes after. The other
    // two devices send a spoilt and a cut reply.
    const std::string hostile = "device 02:00:00:00:00:0c\noption 20 0 1 odd id\noption 1 0 1 " +
                                std::string(255, 'h') +
                                "\noption 3 0 9 01 02\noption 2 0 1 SN-H\n"
                                "device 02:00:00:00:00:0d\ndiscover garbage\noption 1 0 1 spoilt\n"
                                "device 02:00:00:00:00:0e\ndiscover truncated\noption 1 0 1 cut\n"
                                "option 2 0 1 SN-CUT\n";
    simulator_ = std::make_unique<nodixtest::SimulatorProcess>(hostile);
    // Three devices are scripted but two rows expected. The wait that follows gives a third time
    // to appear, so the second count can catch it.
    openWindow(2);
    QTest::qWait(300);
    QCOMPARE(window_->listView_indians->topLevelItemCount(), 2);

    for (int i = 0; i < 2; ++i) {
        QTreeWidgetItem* device = window_->listView_indians->topLevelItem(i);
        click(window_->listView_indians, device);
        QVERIFY(window_->listView_properties->topLevelItemCount() >= 1);
    }
    QTreeWidgetItem* longName = nullptr;
    for (int i = 0; i < 2; ++i) {
        // Column 2 ends with the MAC in capitals, and "0C" appears in that of the first device
        // alone.
        if (window_->listView_indians->topLevelItem(i)->text(2).contains("0C"))
            longName = window_->listView_indians->topLevelItem(i);
    }
    QVERIFY(longName);
    QCOMPARE(longName->text(1), QStringLiteral("unknown"));  // too long to be read with room 255
    click(window_->listView_indians, longName);
    QTreeWidgetItem* unknown = propertyRow(window_->listView_properties, "!!!NODIX_OPT_UNKNOWN!!!");
    QVERIFY(unknown);
    QCOMPARE(unknown->text(1), QStringLiteral("odd id"));
    QVERIFY(!propertyRow(window_->listView_properties, "Devicename"));  // the walk ended there

    // Still answering.
    QTest::mouseClick(window_->pushButton_about, Qt::LeftButton);
    QTRY_VERIFY(stderr_->text().contains("About qnodix: qnodix - Device Configuration Tool"));
}

QTEST_MAIN(WindowTest)
#include "window_test.moc"
