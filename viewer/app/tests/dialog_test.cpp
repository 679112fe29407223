// The main dialog and its small dialogs over a node of our own, headless.

#include "about_dlg.h"
#include "bitrate_dlg.h"
#include "dictora_app.h"
#include "dictora_dlg.h"
#include "node_suite.h"
#include "qt_environment.h"
#include "recent_indexes.h"
#include "registry/registry.h"
#include "testsupport/test_folders.h"
#include "widgets/static_link.h"
#include "write_object_dlg.h"

#include <QAbstractButton>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace dictora::test {
namespace {

// Registered during static initialisation, before the tests run. GoogleTest takes over the object
// and deletes it, so the pointer serves only to make the call.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
constexpr int kNode = 5;

// The node is started once for the suite, while each test gets a new dialog and so starts with an
// empty list and no recent indexes.
class MainDialog : public NodeSuite {
protected:
    static void SetUpTestSuite() { startNode(kNode); }
    template <typename Widget>
    Widget* control(int id)
    {
        // Gives null when the id is unknown or the widget has another type, so the template
        // argument has to match the real control.
        return dialog.findChild<Widget*>(QStringLiteral("control%1").arg(id));
    }
    void readIndex(const QString& index)
    {
        // Goes through the index edit, as a user would, and then calls the command directly
        // instead of sending Enter.
        control<QLineEdit>(1013)->setText(index);
        dialog.OnRead();
    }
    // Has to stand before dialog: members are built in this order, and the dialog's constructor
    // receives the settings.
    CommandLineSettings settings;
    CDictoraDlg dialog{settings, kNet, kNode};
};

// Checks what the dialog shows right after it is built, then how its number fields react to values
// out of range.
TEST_F(MainDialog, ControlsTitleAndBitrate)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Dictora - CANopen Object Viewer"));
    for (int id : {3,    4,    1002, 1003, 1004, 1005, 1006, 1007, 1008, 1010, 1012, 1013, 1014,
                   1017, 1018, 1021, 1022, 1024, 1033, 1035, 1039, 1044, 1045, 1046, 1049}) {
        // Runs for each id before the next line uses the pointer, so a missing control is named in
        // the output.
        EXPECT_NE(dialog.Control(id), nullptr) << id;
        EXPECT_EQ(dialog.Control(id)->objectName(), QStringLiteral("control%1").arg(id));
    }
    EXPECT_EQ(control<QPushButton>(1033)->text(), QStringLiteral("500.0"));
    EXPECT_EQ(control<QLabel>(1035)->text(), QStringLiteral("kbit/s"));
    EXPECT_GE(dialog.minimumWidth(), 701);
    EXPECT_GE(dialog.minimumHeight(), 285);
    // Red numbers out of range.
    const QColor normal = control<QLineEdit>(1002)->palette().color(QPalette::Text);
    // setText alone has to change the colour; no Enter is sent. Both 300 and 0 are out of range
    // for the net, and 5 brings the normal colour back.
    control<QLineEdit>(1002)->setText(QStringLiteral("300"));
    EXPECT_EQ(control<QLineEdit>(1002)->palette().color(QPalette::Text), QColor(Qt::red));
    control<QLineEdit>(1002)->setText(QStringLiteral("0"));
    EXPECT_EQ(control<QLineEdit>(1002)->palette().color(QPalette::Text), QColor(Qt::red));
    control<QLineEdit>(1002)->setText(QStringLiteral("5"));
    EXPECT_EQ(control<QLineEdit>(1002)->palette().color(QPalette::Text), normal);
    // 255 is the highest byte value, so 256 is the first number too large for the node field.
    control<QLineEdit>(1006)->setText(QStringLiteral("256"));
    EXPECT_EQ(control<QLineEdit>(1006)->palette().color(QPalette::Text), QColor(Qt::red));
}

// Follows one object from the read to the saved file: the row count, the name on the button, the
// type in the combo, then the text of one line.
TEST_F(MainDialog, ReadShownAndSavedAsText)
{
    readIndex(QStringLiteral("1018"));
    // An assertion that ends the test, because the file checks below rely on these six rows.
    ASSERT_EQ(dialog.engine().list().rowCount(), 6);
    EXPECT_EQ(control<QPushButton>(1046)->text(), QStringLiteral("1018 Identity object"));
    EXPECT_EQ(control<QComboBox>(1014)->currentText(), QStringLiteral("UNSIGNED8"));

    const QString path = QString::fromStdString((orvek::test::makeScratchFolder("save") / "list.txt").string());
    dialog.SaveList(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 7);  // six lines and the end of the last
    // lines[1] is the second row, subindex 1. Ten TABs divide it into eleven fields.
    const QList<QByteArray> fields = lines[1].split('\t');
    ASSERT_EQ(fields.size(), 11);
    // The first column is written without padding, the others are filled up to 20 characters. The
    // value 000004D2 is 1234.
    EXPECT_EQ(fields[0], QByteArray(" 1:"));
    EXPECT_EQ(fields[1], QByteArray("4").leftJustified(20));
    EXPECT_EQ(fields[2], QByteArray("000004D2").leftJustified(20));
    EXPECT_EQ(fields[10], QByteArray("....").leftJustified(20));
}

// Reads eleven different indexes for ten places, so exactly one has to give way.
TEST_F(MainDialog, TenRecentIndexesInTheGotoMenuAndSort)
{
    for (const char* index : {"1000", "1001", "1008", "1010", "1017", "1018", "1400", "1600", "1800", "1A00", "2000"}) {
        readIndex(QString::fromLatin1(index));
    }
    QMenu* menu = dialog.BuildGotoMenu();
    // The first action has a submenu only when there are recent indexes; otherwise it is a
    // disabled entry and this is null.
    QMenu* recent = menu->actions().first()->menu();
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Jump to index\tRecent"));
    QStringList texts;
    for (QAction* action : recent->actions()) {
        texts << action->text();
    }
    // The oldest (1000) made room for 2000, which took its place.
    EXPECT_EQ(texts.first(), QStringLiteral("2000 Manufacturer-specific profile"));
    // Actions 0 to 9 are the indexes. After them come the separator, which has an empty text, and
    // the two commands.
    EXPECT_EQ(texts.mid(10), (QStringList{QString(), QStringLiteral("Sort"), QStringLiteral("Clear")}));
    // The menu was never shown, so it cannot be deleted by closing; the test frees it itself.
    delete menu;

    // Sorts the list directly instead of through the menu action. As 1000 was replaced, 1001 is
    // now the lowest.
    dialog.recent().sort();
    const std::vector<uint32_t> sorted = dialog.recent().indexes();
    EXPECT_EQ(sorted.front(), 0x1001u);
    EXPECT_EQ(sorted.back(), 0x2000u);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
}

// ScanIndexRange returns only when the scan is over but handles events meanwhile, so a timer is
// what lets the test press a key in the middle of it.
TEST_F(MainDialog, EscapeStopsAScanAndLeavesTheDialogOpen)
{
    dialog.show();
    // A full scan from 0x2000 runs up to FFFF, which leaves time for the first tick after 50 ms.
    dialog.engine().setIndex(0x2000);
    int escapes = 0;
    QTimer escape;
    QObject::connect(&escape, &QTimer::timeout, [&] {
        ++escapes;
        // The key goes to a control inside the dialog, not to the dialog itself, so this also
        // covers Escape pressed in a child.
        QTest::keyClick(dialog.Control(1039), Qt::Key_Escape);
    });
    escape.start(50);
    dialog.ScanIndexRange(true);
    // Stopped at once, so that no further Escape arrives during the checks below.
    escape.stop();
    EXPECT_GE(escapes, 1);
    EXPECT_TRUE(control<QPushButton>(1046)->text().endsWith(QStringLiteral("aborted!")))
        << control<QPushButton>(1046)->text().toStdString();
    EXPECT_TRUE(dialog.isVisible());
    // The controls have to be usable again after an aborted scan.
    EXPECT_TRUE(dialog.Control(3)->isEnabled());

    // Escape without a scan: the dialog stays.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
}

// Tries a button, the Enter key and closing while a scan runs. The two ticks keep the order: first
// the input to be ignored, then the close that ends the scan.
TEST_F(MainDialog, DuringAScanOnlyStopAndCloseAct)
{
    dialog.show();
    dialog.engine().setIndex(0x2000);
    int ticks = 0;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (++ticks == 1) {
            // Ignored: the scan goes on.
            QTest::mouseClick(control<QPushButton>(1017), Qt::LeftButton);
            QTest::keyClick(control<QLineEdit>(1013), Qt::Key_Return);
        } else if (ticks == 2) {
            // Asks "Abort index scan?"; the unattended answer is Yes.
            dialog.close();
        }
    });
    during.start(30);
    dialog.ScanIndexRange(true);
    during.stop();
    EXPECT_TRUE(control<QPushButton>(1046)->text().endsWith(QStringLiteral("aborted!")));
    // The list still shows the scan, so Enter in the index edit did not replace it by a read.
    EXPECT_EQ(dialog.engine().list().text(0, kColHex), QStringLiteral("S C A N"));
    // Checked after the scan has returned: the close asked for during the scan has taken effect by
    // then.
    EXPECT_FALSE(dialog.isVisible());
}

// Tells the dialog's own updates of its combos apart from a user's choice, and checks that a
// choice of type reaches the selected row only.
TEST_F(MainDialog, CombosActOnUserChangesOnly)
{
    readIndex(QStringLiteral("1018"));  // the dialog's own update shows UNSIGNED8 for row 0
    EXPECT_EQ(dialog.engine().list().DisplayType(0), kTypeUnsigned8);
    // Choosing RECORD changes the engine's structure and leaves row 1 without a type.
    control<QComboBox>(1012)->setCurrentText(QStringLiteral("RECORD"));
    EXPECT_EQ(dialog.engine().structure(), Structure::Record);
    EXPECT_EQ(dialog.engine().list().DisplayType(1), kTypeNone);
    // Gives row 1 a type of its own first, so that the last check can show that FLOAT did not
    // reach it.
    dialog.engine().list().setDisplayType(1, kTypeUnsigned32);
    control<QComboBox>(1014)->setCurrentText(QStringLiteral("FLOAT"));  // row 0 is selected
    EXPECT_EQ(dialog.engine().list().DisplayType(0), kTypeFloat);
    EXPECT_EQ(dialog.engine().list().DisplayType(1), kTypeUnsigned32);
}

// Puts in a launcher that only records, so no process is started, and checks the command line a
// further copy would get.
TEST_F(MainDialog, DoubleClickOnAnIndexRowStartsACopy)
{
    settings.find255 = false;
    QStringList launched;
    dialog.setLauncher([&](const QString& program, const QStringList& arguments) {
        launched << program << arguments;
        return false;  // a failure stays silent
    });
    dialog.engine().setIndex(0x1000);
    dialog.ScanIndexRange(false);
    // Column 0 is enough: on an index row the column plays no part.
    dialog.OnListDoubleClick(9, 0);  // the row of 0x1018
    // Seven texts are the program path and six arguments. The path depends on where the test runs,
    // so only the rest is compared; 4120 is 0x1018 in decimal.
    ASSERT_EQ(launched.size(), 7);
    EXPECT_EQ(launched.mid(1), (QStringList{QStringLiteral("/n"), QStringLiteral("42"), QStringLiteral("/m"),
                                            QStringLiteral("5"), QStringLiteral("/o"), QStringLiteral("4120")}));
}

// Closes a visible dialog and reads the stored size straight from the registry, without the
// viewer's own functions.
TEST_F(MainDialog, ClosingStoresThePlacement)
{
    dialog.show();
    // Larger than the minimum, so the stored size cannot match by being the smallest one.
    dialog.resize(dialog.minimumWidth() + 50, dialog.minimumHeight() + 40);
    const QSize size = dialog.size();
    dialog.close();
    const auto key = reg::Key::open(reg::Root::CurrentUser, "Software\\Orvek\\Dictora");
    ASSERT_TRUE(key.ok());
    // A missing value counts as 0, which no visible window has as its width, so it fails the
    // comparison.
    EXPECT_EQ(key.value.queryDword("cx").valueOr(0), uint32_t(size.width()));
    EXPECT_EQ(key.value.queryDword("cy").valueOr(0), uint32_t(size.height()));
    EXPECT_EQ(key.value.queryDword("show").valueOr(0), 1u);
}

// Without arguments the stored 7 and 9 apply. With them, "-n 0" gives net 0 and not 7, so a given
// 0 counts as a value and not as absent.
TEST(StartValues, NetAndNodeFromTheCommandLineElseFromTheRegistry)
{
    const auto key = reg::Key::create(reg::Root::CurrentUser, "Software\\Orvek\\Dictora");
    key.value.setDword("net", 7);
    key.value.setDword("module", 9);
    EXPECT_EQ(startNetAndNode(CDictoraCommandLineInfo({})), std::make_pair(7, 9));
    EXPECT_EQ(startNetAndNode(CDictoraCommandLineInfo(
                  {QStringLiteral("-n"), QStringLiteral("0"), QStringLiteral("-m"), QStringLiteral("3")})),
              std::make_pair(0, 3));
}

TEST(RecentIndexes, TheOldestMakesRoom)
{
    RecentIndexes recent;
    // Eleven adds for ten places: 0x200A replaces 0x2000, which leaves 0x2001 as the oldest.
    for (uint32_t index = 0x2000; index < 0x200B; ++index) {
        recent.add(index);
    }
    // 0x2005 is already in the list, so this takes no place from another entry.
    recent.add(0x2005);  // refreshes its stamp
    recent.add(0x3000);  // replaces 0x2001, now the oldest
    const std::vector<uint32_t> indexes = recent.indexes();
    EXPECT_EQ(std::count(indexes.begin(), indexes.end(), 0x2001u), 0);
    EXPECT_EQ(std::count(indexes.begin(), indexes.end(), 0x3000u), 1);
    recent.clear();
    EXPECT_TRUE(recent.indexes().empty());
    EXPECT_EQ(recent.counter(), 0u);
}

// Replaces the call that sets the rate by a lambda that records the table index and succeeds for
// 16 only, so success and failure are tested without a bus.
TEST(BitrateDialog, ATableRateIsSetAndAFailureShowsMinusOne)
{
    std::vector<uint32_t> set;
    CBitrateDlg dialog(kNet, 1000, nullptr, [&](int32_t, uint32_t index) {
        set.push_back(index);
        return int32_t(index == 16 ? 0 : -1);
    });
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Initialize Bitrate"));
    EXPECT_EQ(dialog.text(), QStringLiteral("1000"));
    // 83.3 is found in the table at index 16, the one the lambda accepts.
    dialog.setText(QStringLiteral("83.3"));
    dialog.accept();
    EXPECT_EQ(set, std::vector<uint32_t>{16});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // This rate is in the table too, so the lambda is called a second time, but it returns -1 and
    // the field shows that.
    dialog.setText(QStringLiteral("125.0"));
    dialog.accept();
    EXPECT_EQ(dialog.text(), QStringLiteral("-1"));
    // The result is still Accepted from the first call. Without this reset the last check could
    // not show that the dialog stayed open.
    dialog.setResult(QDialog::Rejected);
    dialog.setText(QStringLiteral("77"));
    dialog.accept();  // selects no rate: the dialog stays open
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // A start value of 100 is shown as "100." with a closing point, while 1000 above is shown
    // without one.
    EXPECT_EQ(CBitrateDlg(kNet, 100, nullptr).text(), QStringLiteral("100."));
}

// The version text joins the second and third number after the point and drops the fourth: 2,1,5,7
// becomes 2.15. Spaces after the commas make no difference.
TEST(AboutDialog, VersionAndLinks)
{
    EXPECT_EQ(versionText(QStringLiteral("1, 0, 3, 0")), QStringLiteral("Version 1.03"));
    EXPECT_EQ(versionText(QStringLiteral("2,1,5,7")), QStringLiteral("Version 2.15"));
    CDictoraAboutDlg about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Information about Dictora"));
    // These end the test on null, because the last line uses the link.
    ASSERT_NE(about.link(1050), nullptr);
    ASSERT_NE(about.link(1051), nullptr);
    EXPECT_FALSE(about.link(1050)->visited());
}

}  // namespace
}  // namespace dictora::test

namespace dictora::test {
namespace {

// Every window at its opening size shows its controls whole; with
// DICTORA_SCREENSHOT_DIR set the windows are also saved there as pictures.
TEST(Windows, OpenWithRoomForTheirControls)
{
    // This test has no fixture, so it sets up the bus itself before the dialog is built.
    setUpBus();
    CommandLineSettings settings;
    CDictoraDlg main(settings, kNet, 5);
    main.engine().setIndex(0x1018);
    bool readBack = true;
    // 3FC00000 is 1.5 as a float. 0x2004 is neither 0x1010 nor 0x1011, so the given type and texts
    // are kept.
    write_object::Prepared prepared =
        write_object::prepare(QStringLiteral("3FC00000"), QStringLiteral("...?"), 0x2004, 0, kTypeFloat);
    // Empty callbacks are enough: nothing is written here, and OnWrite would skip them.
    CWriteObjectDlg write(main.engine(), 0, prepared, readBack, {});
    CBitrateDlg bitrate(kNet, 125);
    CDictoraAboutDlg about;
    const std::pair<QWidget*, const char*> windows[] = {
        {&main, "main"}, {&write, "write_object"}, {&bitrate, "bitrate"}, {&about, "about"}};
    const QString folder = qEnvironmentVariable("DICTORA_SCREENSHOT_DIR");
    for (const auto& [window, name] : windows) {
        window->show();
        // Lets the pending show and layout events run, so that the widths measured below are
        // final.
        QCoreApplication::processEvents();
        for (QWidget* child : window->findChildren<QWidget*>()) {
            // Hidden children may not have been laid out, so their size says nothing.
            if (!child->isVisible()) {
                continue;
            }
            if (auto* button = qobject_cast<QPushButton*>(child)) {
                // An ampersand marks the shortcut key and is not drawn as a character, so it must
                // not count towards the width.
                const QString text = button->text().remove(QLatin1Char('&'));
                EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(text) + 8)
                    << name << " " << button->objectName().toStdString();
            } else if (qobject_cast<QLabel*>(child) || qobject_cast<QAbstractButton*>(child)) {
                // Push buttons were handled above; what is left here are labels and other buttons
                // such as check boxes.
                EXPECT_GE(child->width(), child->minimumSizeHint().width())
                    << name << " " << child->objectName().toStdString();
            }
        }
        // Without the variable the folder is empty and no pictures are written.
        if (!folder.isEmpty()) {
            window->grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
        }
        window->hide();
    }
}

}  // namespace
}  // namespace dictora::test
