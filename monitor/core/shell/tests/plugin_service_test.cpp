// The active plug-in's columns in the main window's frame list (offscreen).
#include "core/capture_buffer.h"
#include "framelist/frame_list.h"
#include "plugin_host/plugin_names.h"
#include "services/plugin_service.h"
#include "shell/lin_mode.h"
#include "testsupport/test_folders.h"
#include "win/profile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMessageBox>
#include <QTimer>

#include "framelist/virtual_list_ctrl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// One CAN FD frame of 64 bytes and one classic frame.
class TwoFrameStore final : public CFrameStore {
public:
    // Row 0 carries its length twice: 0x0F is the CAN FD length code for 64 bytes, and the time
    // record's flags hold the plain byte count. Each data byte equals its index, so a misplaced
    // byte shows in the formatted text.
    TwoFrameStore()
    {
        frames[0].id = 0x123;
        frames[0].len = 0x0F;
        for (int i = 0; i < 64; ++i)
            frames[0].data[i] = std::uint8_t(i);
        times[0].flags = kTimeFd | 64;
        times[0].frameNumber = 1;
        frames[1].id = 0x181;
        frames[1].len = 0x20 | 2;  // a trigger mark the plug-in must not see
        times[1].flags = 2;
        times[1].frameNumber = 2;
    }
    uint32_t GetKind() override { return kStoreRowPerFrame; }
    // Locking can stay empty because the frames are set once in the constructor and only read
    // afterwards.
    void Lock() override { }
    void Unlock() override { }
    uint32_t GetCount() override { return 2; }
    void GetFrames(uint32_t firstRow, bool, CapturedFrame* outFrames, FrameTimeRecord* outTimes, uint8_t*,
                   StaticRowInfo*, uint32_t& count, uint32_t* fdCount) override
    {
        // The count goes in as the number of rows wanted and comes out as the number delivered:
        // from row 1 with 5 wanted, 1 is returned. The subtraction is unsigned, so firstRow must
        // not exceed 2.
        count = std::min<uint32_t>(count, 2 - firstRow);
        std::copy_n(frames + firstRow, count, outFrames);
        std::copy_n(times + firstRow, count, outTimes);
        // The pointer is optional. The private memory and static row outputs are left untouched.
        if (fdCount)
            *fdCount = 0;
    }
    void Clear() override { }

    // Public so that tests can hand a stored frame and its time record straight to the service.
    CapturedFrame frames[2]{};
    FrameTimeRecord times[2]{};
};

// Background conversions that stay busy until stopped.
class BusyConversions final : public ConversionQueues {
public:
    bool IsBusy() const override { return busy; }
    bool HasExactlyOnePending() const override { return false; }
    // Clears the flag at once instead of waiting, so a test can tell from busy whether the service
    // asked for the stop.
    void Stop(std::chrono::milliseconds) override { busy = false; }
    bool busy = true;
};

// Answers the next message box with the button, as a user would.
void answerNextBox(QMessageBox::StandardButton button)
{
    // Has to be called before the code that opens the box, because that code blocks until the box
    // is answered. The timer fires inside the box's own event loop, where the box is the active
    // modal widget.
    QTimer::singleShot(0, [button] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(button)->click();
    });
}

// Qt allows one application object per process, so the tests share this one, made on first use.
// QApplication keeps references to argc and argv, which is why those are static too.
QApplication& application()
{
    static int argc = 1;
    static char name[] = "plugin_service_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

class PluginServiceTest : public ::testing::Test {
protected:
    // The LIN mode is not part of the fixture, so it is set anew for each test. The cache then
    // reads from the two-frame store and the list shows the model.
    void SetUp() override
    {
        SetLinMode(false);
        cache_.SetStore(&store_);
        list_.setModel(&model_);
    }

    // The model needs its row count and the cache needs rows 0 and 1 loaded before a cell can be
    // read, so both steps are repeated on each call. That also picks up a store or plug-in changed
    // in between.
    QString cell(int row, int column)
    {
        model_.SetItemCount(2);
        cache_.Prefetch(0, 1, 0);
        return model_.data(model_.index(row, column), Qt::DisplayRole).toString();
    }
    QString heading(int column) { return model_.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(); }

    // Must stay the first member: list_ is a widget and needs the application object to exist.
    // Destruction runs in reverse, so the list goes before the model, and the model before the
    // cache and store it reads from.
    QApplication& application_ = application();
    TwoFrameStore store_;
    framelist::CFrameRowCache cache_;
    framelist::FrameListModel model_{cache_};
    CVirtualListCtrl list_;
};

TEST_F(PluginServiceTest, CanFdColumnOfA64ByteFrame)
{
    // The scratch folder holds no plug-in file, so the plug-in activated below has to be a
    // built-in one.
    PluginService service(orvek::test::makeScratchFolder().string());
    service.AttachFrameList(cache_, model_, list_, nullptr);
    // The list has 17 columns of its own, numbered 0 to 16. The first plug-in column is therefore
    // 17 throughout these tests.
    EXPECT_EQ(model_.columnCount(), 17);
    service.ActivatePluginByName(plugins::kCanFdPluginFileName);
    ASSERT_NE(service.Active(), nullptr);
    ASSERT_EQ(model_.columnCount(), 18);
    EXPECT_EQ(heading(17), "FD Data");
    EXPECT_EQ(list_.horizontalHeader()->sectionSize(17), 300);
    // Bytes are grouped by eight, with a wider gap after each 32, and the length follows in
    // brackets.
    EXPECT_EQ(cell(0, 17), "0001020304050607 08090A0B0C0D0E0F 1011121314151617 18191A1B1C1D1E1F  "
                           "2021222324252627 28292A2B2C2D2E2F 3031323334353637 38393A3B3C3D3E3F  [len:64]");
    // The second frame is a classic one, so the FD column stays blank for it.
    EXPECT_EQ(cell(1, 17), "");

    EXPECT_TRUE(service.UnloadActivePlugin());
    EXPECT_EQ(model_.columnCount(), 17);
    EXPECT_EQ(heading(4), "Description");
}

TEST_F(PluginServiceTest, CanopenColumnsAndRetitledHeadings)
{
    const auto folder = orvek::test::makeScratchFolder();
    const std::string profile = (folder / "profile.qrmini").string();
    {
        // The inner block ensures the file is closed, and so written out, before the service reads
        // it.
        std::FILE* file = std::fopen(profile.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("[Lumora::Orvek::CLS_CDBCPlugin]\nCANopen=1\n", file);
        std::fclose(file);
    }
    PluginService service(folder.string());
    service.SetSettingsFile(profile);
    // Here the plug-in is activated before the list is attached, the other way round from the test
    // above. Attaching must then add the columns of the plug-in already active.
    service.ActivatePluginByName(plugins::kDbcPluginFileName);
    service.AttachFrameList(cache_, model_, list_, nullptr);
    // 17 standard columns and 6 from the plug-in.
    ASSERT_EQ(model_.columnCount(), 23);
    EXPECT_EQ(heading(17), "Co:Node");
    EXPECT_EQ(heading(19), "Co:Mux | State | Err");
    // By the CANopen identifier scheme the first transmit PDO of a node is 0x180 plus the node
    // number, so 0x181 is node 1.
    EXPECT_EQ(cell(1, 17), "001");
    EXPECT_EQ(cell(1, 18), "TX-PDO1");
    EXPECT_EQ(cell(1, 1), "S") << "the standard columns keep the trigger mark";
}

TEST_F(PluginServiceTest, IconsAndFixedPitchCellsOfALibraryPlugin)
{
    const auto folder = orvek::test::makeScratchFolder();
    // The library and the two images go into the same folder, the one given to the service.
    std::filesystem::copy_file(std::filesystem::path(TEST_PLUGINS) / "tp_icons.so", folder / "tp_icons.so");
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 0, 255)};
    for (int i = 0; i < 2; ++i) {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(colours[i]);
        ASSERT_TRUE(
            image.save(QString::fromStdString((folder / ("tp_icon_" + std::to_string(i + 1) + ".png")).string())));
    }
    PluginService service(folder.string());
    service.AttachFrameList(cache_, model_, list_, nullptr);
    service.ActivatePluginByName("tp_icons.so");
    ASSERT_NE(service.Active(), nullptr) << service.Active();
    // Bit n of the mask stands for column n, so only bit 17 may be set, although the plug-in also
    // has column 18.
    EXPECT_EQ(list_.m_fixedFontColumns, std::uint64_t(1) << 17) << "only the first column asks for it";
    // The text is not needed. The call fills the cache and sets the row count, which the icon
    // lookups below depend on.
    cell(1, 17);
    for (int column = 17; column < 19; ++column) {
        const auto icon = qvariant_cast<QIcon>(model_.data(model_.index(1, column), Qt::DecorationRole));
        ASSERT_FALSE(icon.isNull()) << column;
        // Column 17 has to show the first image, red, and column 18 the second, blue. The pixel is
        // taken from the middle of the icon.
        EXPECT_EQ(icon.pixmap(16, 16).toImage().pixel(8, 8), colours[column - 17]) << column;
    }
    EXPECT_FALSE(model_.data(model_.index(1, 5), Qt::DecorationRole).isValid());

    EXPECT_TRUE(service.UnloadActivePlugin());
    // Unloading has to clear the mask and the icons too, or they would apply to columns that no
    // longer exist.
    EXPECT_EQ(list_.m_fixedFontColumns, 0u);
    EXPECT_FALSE(model_.data(model_.index(1, 17), Qt::DecorationRole).isValid());
}

TEST_F(PluginServiceTest, UnloadDuringABackgroundConversionAsksFirst)
{
    BusyConversions conversions;
    PluginService service(orvek::test::makeScratchFolder().string(), {}, &conversions);
    service.ActivatePluginByName(plugins::kCanFdPluginFileName);
    ASSERT_NE(service.Active(), nullptr);
    // The question needs a real box to answer.
    const char* boxes = std::getenv("ORVEK_MESSAGEBOX");
    // Copied because the text getenv returns may not survive unsetenv. Later on, the pointer only
    // tells whether the variable was set.
    const std::string saved = boxes ? boxes : "";
    unsetenv("ORVEK_MESSAGEBOX");
    answerNextBox(QMessageBox::Cancel);
    EXPECT_FALSE(service.UnloadActivePlugin());
    EXPECT_NE(service.Active(), nullptr) << "Cancel keeps the plug-in";
    EXPECT_TRUE(conversions.busy) << "and the conversion";

    // Cancel changed nothing, so the second attempt starts from the same state: plug-in loaded,
    // conversion busy.
    answerNextBox(QMessageBox::Ok);
    EXPECT_TRUE(service.UnloadActivePlugin());
    EXPECT_EQ(service.Active(), nullptr);
    EXPECT_FALSE(conversions.busy) << "the conversion is aborted";
    // Puts the variable back for the tests that follow, and leaves it unset if it was unset
    // before.
    if (boxes)
        setenv("ORVEK_MESSAGEBOX", saved.c_str(), 1);
}

TEST_F(PluginServiceTest, SignalDetailsAndWhatTheWindowShowsOfThePlugin)
{
    const auto folder = orvek::test::makeScratchFolder();
    const std::string profile = (folder / "profile.qrmini").string();
    std::ofstream(profile) << "[Lumora::Orvek::CLS_CDBCPlugin]\nCANopen=1\n";
    PluginService service(folder.string());
    int changes = 0;
    // Counts the notifications: one for the activation and one for the unload. Setting the
    // settings file does not add to it.
    service.SetChangeHandler([&changes] { ++changes; });
    // With no plug-in active the details are empty rather than filled with blank fields.
    EXPECT_FALSE(service.ActivePluginDetails());
    service.SetSettingsFile(profile);
    service.ActivatePluginByName(plugins::kDbcPluginFileName);
    const std::optional<ActivePluginInfo> info = service.ActivePluginDetails();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->profileName, plugins::kDbcPluginFileName);
    EXPECT_EQ(info->name, "DBC+CANopen");
    EXPECT_EQ(info->displayName, "DBC+CANopen (Orvek)");
    EXPECT_TRUE(info->signalView);
    EXPECT_EQ(changes, 1);

    // Asks about the second frame, 0x181, without any private memory. The returned pointer is
    // checked level by level before the first text is read.
    const PluginDetailInfo* detail = service.SignalDetail(store_.times[1], store_.frames[1], nullptr, 1);
    ASSERT_NE(detail, nullptr);
    ASSERT_GE(detail->columnCount, 1u);
    ASSERT_NE(detail->columns[0], nullptr);
    ASSERT_GE(detail->columns[0]->rowCount, 1u);
    EXPECT_STREQ(detail->columns[0]->rows[0], "[Node 1/TX-PDO1]");

    // The plug-in writes its section into a profile.
    const std::string written = (folder / "written.qrmini").string();
    service.SaveSettings(written);
    // The settings go to a new file, and the default is empty, so "1" can only come from what the
    // plug-in wrote.
    EXPECT_EQ(win::GetPrivateProfileString("Lumora::Orvek::CLS_CDBCPlugin", "CANopen", "", written), "1");

    EXPECT_TRUE(service.UnloadActivePlugin());
    EXPECT_EQ(changes, 2);
    // After the unload the same question has no answer, since there is no plug-in left to give
    // one.
    EXPECT_EQ(service.SignalDetail(store_.times[1], store_.frames[1], nullptr, 1), nullptr);
}

// The private memory a plug-in's analysis leaves with a frame is what its
// cells are formatted from; the acquisition and the log view learn of the
// plug-in once it is active and let go of it before it is unloaded.
TEST_F(PluginServiceTest, ThePluginsCellsShowTheMemoryItsAnalysisLeftWithTheFrame)
{
    std::vector<std::string> handled;
    PluginService service(TEST_PLUGINS);
    // The handler gets a null pointer when the plug-in is let go. Noting whether the service still
    // has an active plug-in at that moment proves the order: first the notice, then the unload.
    service.SetAnalysisHandler([&handled, &service](const processing::AnalysisPlugin* plugin) {
        handled.push_back(!plugin ? std::string(service.Active() ? "none, still loaded" : "none, unloaded")
                                  : std::to_string(plugin->privateMemorySize) +
                                        (plugin->analyzePresent ? " analyses" : ""));
    });
    CCaptureBuffer capture;
    // The 16 is the private memory size per frame. It matches the rows of the array below and the
    // size the plug-in reports.
    capture.Resize(100, 16);
    // The first row holds the letters PM, the length 8, the identifier 0x123 with its low byte
    // first, and the number 7. The plug-in formats that as "pm 123 #7 len 08". The second row is
    // all zero and gives "none".
    std::uint8_t memory[2][16] = {{'P', 'M', 8, 0, 0x23, 0x01, 0, 0, 7}, {}};
    CMSG frames[2]{};
    frames[0].id = 0x123;
    frames[0].len = 8;
    frames[1].id = 0x124;
    FrameTimeRecord times[2]{};
    times[0].flags = times[1].flags = 8;
    FrameTimeRecord batch{};
    batch.frameNumber = 1;
    // The memory is passed as one continuous block, 16 bytes for each of the two frames.
    capture.InsertFrames(frames, batch, times, memory[0], nullptr, 2);
    cache_.SetStore(&capture);
    service.AttachFrameList(cache_, model_, list_, nullptr);
    service.ActivatePluginByName("tp_analysis.so");
    ASSERT_NE(service.Active(), nullptr);
    ASSERT_EQ(model_.columnCount(), 18);
    EXPECT_EQ(cell(0, 17), "pm 123 #7 len 08");
    EXPECT_EQ(cell(1, 17), "none");
    EXPECT_TRUE(service.UnloadActivePlugin());
    EXPECT_EQ(handled, (std::vector<std::string>{"16 analyses", "none, still loaded"}));
    // The capture buffer is local and ends with this function while the cache lives on, so the
    // cache is pointed back at the fixture's store.
    cache_.SetStore(&store_);

    // The built-in plug-ins analyse nothing: the receive thread never calls them.
    handled.clear();
    service.ActivatePluginByName(plugins::kCanFdPluginFileName);
    // No private memory and no analysis function, so the entry is a bare "0".
    EXPECT_EQ(handled, (std::vector<std::string>{"0"}));
    EXPECT_TRUE(service.UnloadActivePlugin());
}

TEST_F(PluginServiceTest, PathNamesAreRefusedAndNothingLoads)
{
    PluginService service(orvek::test::makeScratchFolder().string());
    // An absolute path, a step up to the parent folder, and a step up hidden behind a subfolder.
    // Each is tried both for the active plug-in and for a conversion.
    for (const char* name : {"/tmp/evil.so", "../evil.so", "x/../../evil.so"}) {
        service.ActivatePluginByName(name);
        EXPECT_EQ(service.Active(), nullptr) << name;
        EXPECT_EQ(service.LoadConversionPlugin(name, ""), nullptr) << name;
    }
}

}  // namespace

namespace {

TEST_F(PluginServiceTest, PluginsTabOfTheAdvancedSettings)
{
    PluginService service(orvek::test::makeScratchFolder().string());
    AdvancedPluginsPage* tab = service.PluginsSettingsPage();
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE(tab->IsChangePending());
    EXPECT_TRUE(tab->ApplySelection()) << "nothing to apply before the page exists";
    QWidget parent;
    // The tab returns a general page. The cast checks that it is the plug-ins page and gives
    // access to its model.
    auto* page = dynamic_cast<dialogs::CPluginsPage*>(tab->CreatePage(&parent, true));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->Model().IsLocked());
    // The scratch folder is empty, so no library adds a row.
    EXPECT_EQ(page->Model().Rows().size(), 2u) << "the two built-in plug-ins";
    // Now the page exists but nothing has been changed on it, and applying still succeeds.
    EXPECT_TRUE(tab->ApplySelection());
}

}  // namespace
