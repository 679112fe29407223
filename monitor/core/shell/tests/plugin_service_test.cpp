// The active plug-in's columns in the main window's frame list (offscreen).
#include "framelist/frame_list.h"
#include "plugin_host/plugin_names.h"
#include "services/plugin_service.h"
#include "shell/lin_mode.h"
#include "testsupport/test_folders.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include <gtest/gtest.h>

#include <vector>

namespace {

// One CAN FD frame of 64 bytes and one classic frame.
class TwoFrameStore final : public CFrameStore {
public:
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
    void Lock() override { }
    void Unlock() override { }
    uint32_t GetCount() override { return 2; }
    void GetFrames(uint32_t firstRow, bool, CapturedFrame* outFrames, FrameTimeRecord* outTimes, uint8_t*,
                   StaticRowInfo*, uint32_t& count, uint32_t* fdCount) override
    {
        count = std::min<uint32_t>(count, 2 - firstRow);
        std::copy_n(frames + firstRow, count, outFrames);
        std::copy_n(times + firstRow, count, outTimes);
        if (fdCount)
            *fdCount = 0;
    }
    void Clear() override { }

    CapturedFrame frames[2]{};
    FrameTimeRecord times[2]{};
};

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
    void SetUp() override
    {
        SetLinMode(false);
        cache_.SetStore(&store_);
        list_.setModel(&model_);
    }

    QString cell(int row, int column)
    {
        model_.SetItemCount(2);
        cache_.Prefetch(0, 1, 0);
        return model_.data(model_.index(row, column), Qt::DisplayRole).toString();
    }
    QString heading(int column) { return model_.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(); }

    QApplication& application_ = application();
    TwoFrameStore store_;
    framelist::CFrameRowCache cache_;
    framelist::FrameListModel model_{cache_};
    QTableView list_;
};

TEST_F(PluginServiceTest, CanFdColumnOfA64ByteFrame)
{
    PluginService service(orvek::test::makeScratchFolder().string());
    service.AttachFrameList(cache_, model_, list_, nullptr);
    EXPECT_EQ(model_.columnCount(), 17);
    service.ActivatePluginByName(plugins::kCanFdPluginFileName);
    ASSERT_NE(service.Active(), nullptr);
    ASSERT_EQ(model_.columnCount(), 18);
    EXPECT_EQ(heading(17), "FD Data");
    EXPECT_EQ(list_.horizontalHeader()->sectionSize(17), 300);
    EXPECT_EQ(cell(0, 17), "0001020304050607 08090A0B0C0D0E0F 1011121314151617 18191A1B1C1D1E1F  "
                           "2021222324252627 28292A2B2C2D2E2F 3031323334353637 38393A3B3C3D3E3F  [len:64]");
    EXPECT_EQ(cell(1, 17), "");

    service.UnloadPlugin();
    EXPECT_EQ(model_.columnCount(), 17);
    EXPECT_EQ(heading(4), "Description");
}

TEST_F(PluginServiceTest, CanopenColumnsAndRetitledHeadings)
{
    const auto folder = orvek::test::makeScratchFolder();
    const std::string profile = (folder / "profile.qrmini").string();
    {
        std::FILE* file = std::fopen(profile.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("[Lumora::Orvek::CLS_CDBCPlugin]\nCANopen=1\n", file);
        std::fclose(file);
    }
    PluginService service(folder.string());
    service.SetSettingsFile(profile);
    service.ActivatePluginByName(plugins::kDbcPluginFileName);
    service.AttachFrameList(cache_, model_, list_, nullptr);
    ASSERT_EQ(model_.columnCount(), 23);
    EXPECT_EQ(heading(17), "Co:Node");
    EXPECT_EQ(heading(19), "Co:Mux | State | Err");
    EXPECT_EQ(cell(1, 17), "001");
    EXPECT_EQ(cell(1, 18), "TX-PDO1");
    EXPECT_EQ(cell(1, 1), "S") << "the standard columns keep the trigger mark";
}

TEST_F(PluginServiceTest, PathNamesAreRefusedAndNothingLoads)
{
    PluginService service(orvek::test::makeScratchFolder().string());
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
    auto* page = dynamic_cast<dialogs::CPluginsPage*>(tab->CreatePage(&parent, true));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->Model().IsLocked());
    EXPECT_EQ(page->Model().Rows().size(), 2u) << "the two built-in plug-ins";
    EXPECT_TRUE(tab->ApplySelection());
}

}  // namespace
