// The Net box's list, filled by the enumeration worker from the driver
// host's two boards, and without any net.
#include "services/net_enumerator.h"
#include "shell/drop_down_combo_box.h"
#include "profiles/profile_file.h"
#include "shell/services/monitor_net.h"

#include "registry/registry.h"
#include "testsupport/test_folders.h"

#include <QDialog>
#include <QtTest>

#include <fstream>

namespace {

// The entry points are bound by position, so this order has to match the one LinkedVylan declares.
// Tests that need the driver host's boards use this. LinkedVylan{} instead leaves the entry points
// empty, and the list then shows "no driver".
LinkedVylan linkedLibrary()
{
    return {&canOpen,  &canClose,       &canIdAdd,       &canIdDelete, &canStatus,
            &canIoctl, &canSetBaudrate, &canGetBaudrate, &canRead,     &canTake};
}

// Takes the texts in box order, so one comparison checks number, order and wording of the entries
// together.
QStringList entries(const QComboBox& box)
{
    QStringList list;
    for (int i = 0; i < box.count(); ++i)
        list << box.itemText(i);
    return list;
}

}  // namespace

class NetListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots. The two instance keys stand for the two boards that the
    // later tests expect as nets 42 and 43.
    void initTestCase()
    {
        const std::string boards = "System\\CurrentControlSet\\Enum\\ROOT\\PHANTBUS";
        QVERIFY(reg::Key::create(reg::Root::Machine, boards + "\\0000").ok());
        QVERIFY(reg::Key::create(reg::Root::Machine, boards + "\\0001").ok());
    }

    void withoutNetsOnlyNoDriverIsListed()
    {
        auto net = std::make_shared<MonitorNet>(LinkedVylan{});
        NetEnumerator enumerator(net);
        DropDownComboBox box;
        box.setEditable(true);
        enumerator.StartNetEnum(&box);
        // The entries arrive from a worker, so the check has to be retried while the event loop
        // runs. A plain compare right after StartNetEnum could still see an empty box.
        QTRY_COMPARE(entries(box), QStringList{"no driver"});
        // The box is declared last and destroyed first, so the scan has to be over before the
        // function returns.
        QVERIFY(enumerator.WaitForEnd(std::chrono::seconds(5)));
    }

    void listsEachBoardUnderItsNameOrTheProfilesName()
    {
        const auto profile = orvek::test::makeScratchFolder("profile") / "names.qrmini";
        // Only net 43 gets a name here. Net 42 has no entry and keeps the name its board reports.
        std::ofstream(profile) << "[NetNames]\r\nnet43=Bench rig\r\n";
        auto net = std::make_shared<MonitorNet>(linkedLibrary());
        profiles::MonitorProfile read = profiles::ReadMonitorProfile(profile.string(), false);
        net->ApplyProfile(read);
        NetEnumerator enumerator(net);
        DropDownComboBox box;
        box.setEditable(true);
        // The bare number is what the scan has to find again: "43" ends up selecting index 1 and
        // is replaced by that entry's full text.
        box.setEditText("43");
        // A second drop-down during the scan starts it over; it never
        // lists a net twice.
        enumerator.StartNetEnum(&box);
        enumerator.StartNetEnum(&box);
        const QStringList expected{"42 - ROZ_IVEZERUVA", "43 - Bench rig"};
        QTRY_COMPARE(entries(box), expected);
        QCOMPARE(box.currentIndex(), 1);
        QCOMPARE(box.currentText(), QStringLiteral("43 - Bench rig"));
        QVERIFY(enumerator.WaitForEnd(std::chrono::seconds(5)));

        // Net 44 is neither a board nor named in the profile. The number is kept and the old name
        // "gone" gives way to "(removed)".
        QCOMPARE(QString::fromStdString(*net::RefreshedNetText(net->entryPoints(), "44 - gone", false, net->netNames)),
                 QStringLiteral("44 - (removed)"));
    }

    void closingTheWindowDuringAScanDoesNotHang()
    {
        auto net = std::make_shared<MonitorNet>(linkedLibrary());
        auto enumerator = std::make_unique<NetEnumerator>(net);
        auto* window = new QDialog;
        auto* box = new DropDownComboBox(window);
        box->setEditable(true);
        enumerator->StartNetEnum(box);
        // Deletes the box along with its parent, possibly while the worker is still scanning for
        // it. From here on the box pointer must not be used.
        delete window;
        QVERIFY(enumerator->WaitForEnd(std::chrono::seconds(10)));
        enumerator.reset();
        // Runs whatever is still queued for this thread, now that both the box and the enumerator
        // are gone.
        QCoreApplication::processEvents();
    }
};

QTEST_MAIN(NetListTest)
#include "net_list_test.moc"
