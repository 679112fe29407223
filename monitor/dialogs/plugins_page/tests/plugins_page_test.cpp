// The plug-ins page over the real plug-in list, with a main window that
// carries out its change requests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>

#include <cstdlib>
#include <filesystem>

#include "dialogs/plugins_page.h"
#include "plugin_builtins/plugin_factory.h"
#include "testsupport/test_folders.h"

namespace dialogs {
namespace {

namespace fs = std::filesystem;

// With LUMORA_SCREENSHOTS set, the widget is saved there for a look at it
// (run under Xvfb with QT_QPA_PLATFORM=xcb).
void saveScreenshot(QWidget& widget, const char* name)
{
    if (const char* folder = std::getenv("LUMORA_SCREENSHOTS")) {
        widget.show();
        // Lets the window be laid out and painted before it is grabbed.
        QApplication::processEvents();
        widget.grab().save(QString::fromLatin1(folder) + "/" + name + ".png");
    }
}

// Plays the main window: it owns one active plug-in, apart from the list, and counts the requests,
// so that a test can compare what the page shows with what was done.
class MainWindow final : public PluginChanger {
public:
    explicit MainWindow(const std::string& folder) : list_(plugins::MakePluginList(folder)) { }
    const plugins::CPlugin* ActivePlugin() const override { return active_.get(); }
    plugins::PluginList& AvailablePlugins() override { return *list_; }
    void ChangePlugins(plugins::PluginChangeRequest& request) override
    {
        ++requests;
        // Unloading comes first, so a Load that fails afterwards leaves no plug-in and activeAfter
        // is null.
        if (request.unload)
            active_.reset();
        if (request.activate) {
            // The list keeps its own object and the active one is a clone. The page therefore
            // cannot match them by pointer and compares class identifiers.
            auto copy = request.activate->Clone();
            request.activateSucceeded = copy->Load({});
            if (request.activateSucceeded)
                active_ = std::move(copy);
        }
        request.activeAfter = active_.get();
    }
    int requests = 0;

private:
    std::unique_ptr<plugins::PluginList> list_;
    std::unique_ptr<plugins::CPlugin> active_;
};

class PluginsPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt allows one application object per process and keeps a reference to argc, so these are
        // static and shared by the tests.
        static int argc = 1;
        static char name[] = "plugins_page_test";
        static char* argv[] = {name, nullptr};
        static QApplication application(argc, argv);
        folder_ = orvek::test::makeScratchFolder();
        for (const char* file : {"tp_sig_view.so", "tp_no_version.so", "tp_lin.so"})
            fs::copy_file(fs::path(TEST_PLUGINS) / file, folder_ / file);
    }

    static QString text(CPluginsPage& page, int row, int column)
    {
        return page.findChild<QTableWidget*>("control1250")->item(row, column)->text();
    }
    static void check(CPluginsPage& page, int row, bool on)
    {
        // Emits itemChanged as a click does, so the page's own handler runs. Unlike a click, it
        // also works while the table is disabled.
        page.findChild<QTableWidget*>("control1250")->item(row, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    static bool enabled(CPluginsPage& page, const char* name) { return page.findChild<QWidget*>(name)->isEnabled(); }

    fs::path folder_;
};

TEST_F(PluginsPageTest, RowsOfTheAvailablePlugins)
{
    MainWindow window(folder_.string());
    CPluginsPage page(window);
    ASSERT_EQ(page.Model().Rows().size(), 4u);
    EXPECT_EQ(text(page, 0, 0), "CAN FD (Orvek)");
    EXPECT_EQ(text(page, 0, 1), "no");
    // A built-in plug-in shows no file name.
    EXPECT_EQ(text(page, 0, 4), "");
    EXPECT_EQ(text(page, 1, 0), "DBC+CANopen (Orvek)");
    EXPECT_EQ(text(page, 2, 1), "error");
    // The error text stands in angle brackets before the description, which is empty here, hence
    // the space at the end.
    EXPECT_EQ(text(page, 2, 3), "<No\"Version function\" exported> ");
    EXPECT_EQ(text(page, 2, 4), "tp_no_version.so");
    EXPECT_EQ(text(page, 3, 0), "Sig View (Test Lab)");
    // Nothing is active and nothing is checked, so both indices are -1 and no change is pending.
    EXPECT_FALSE(enabled(page, "control1252"));
    page.resize(560, 260);
    saveScreenshot(page, "plugins_page");
}

TEST_F(PluginsPageTest, ChangingAndUncheckingThePlugin)
{
    MainWindow window(folder_.string());
    CPluginsPage page(window);
    check(page, 3, true);
    check(page, 0, true);
    EXPECT_EQ(page.Model().SelectedIndex(), 0);
    EXPECT_FALSE(page.Model().Rows()[3].checked) << "one plug-in at a time";
    EXPECT_TRUE(enabled(page, "control1252"));
    // Checking row 0 also highlighted it, so the details button follows that row.
    EXPECT_FALSE(enabled(page, "control1253")) << "no details of a built-in plug-in";

    ASSERT_TRUE(page.ApplySelection());
    ASSERT_NE(window.ActivePlugin(), nullptr);
    EXPECT_EQ(window.ActivePlugin()->Name(), "CAN FD");
    EXPECT_EQ(text(page, 0, 1), "yes");
    EXPECT_FALSE(page.IsChangePending());
    EXPECT_FALSE(enabled(page, "control1251")) << "the CAN FD plug-in has no setup dialog";

    // Now -1 is selected and 0 is active, so the pending change is an unload with nothing to
    // activate.
    check(page, 0, false);
    EXPECT_TRUE(page.IsChangePending());
    ASSERT_TRUE(page.Change());
    EXPECT_EQ(window.ActivePlugin(), nullptr);
    // Row 2 is left out because it still reads "error".
    for (int row : {0, 1, 3})
        EXPECT_EQ(text(page, row, 1), "no");

    // A page opened while a plug-in is active shows it checked.
    check(page, 3, true);
    ASSERT_TRUE(page.Change());
    CPluginsPage again(window);
    EXPECT_EQ(again.Model().ActiveIndex(), 3);
    EXPECT_TRUE(again.Model().Rows()[3].checked);
}

TEST_F(PluginsPageTest, LockedWhileReceptionRuns)
{
    MainWindow window(folder_.string());
    CPluginsPage page(window);
    page.SetLocked(true);
    // The check reaches the model, giving selected 1 and active -1, but the lock keeps the
    // difference from counting as a change.
    check(page, 1, true);
    EXPECT_FALSE(page.IsChangePending());
    EXPECT_FALSE(enabled(page, "control1250"));
    EXPECT_FALSE(enabled(page, "control1252"));
    EXPECT_TRUE(page.ApplySelection());
    EXPECT_EQ(window.requests, 0);
}

}  // namespace
}  // namespace dialogs
