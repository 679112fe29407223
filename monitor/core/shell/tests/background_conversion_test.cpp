// The background conversion of the logs being written, with the active
// plug-in: the main logs' texts get its columns from calls with its own
// context, the pre-trigger files none, and the worker's calls never meet
// the GUI thread's calls of a built-in plug-in's static buffers.
#include "plugin_host/plugin_names.h"
#include "processing/log_to_text.h"
#include "processing/log_writer.h"
#include "processing/trigger_settings.h"
#include "services/log_conversion_queues.h"
#include "services/plugin_service.h"
#include "shell/lin_mode.h"
#include "testsupport/caught_stderr.h"
#include "testsupport/file_text.h"
#include "testsupport/test_folders.h"
#include "testsupport/wait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Every frame line of a text log shows identifier 0x181 in decimal.
constexpr const char* kFrameLine = "\t       385\t";

int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A run with text conversion on the queues: frames to the main file (the
// first data byte counts) and to the pre-trigger file, then closed. Each
// batch gives the test a turn while the worker converts what was written.
class LoggedRun {
public:
    explicit LoggedRun(LogConversionQueues& queues)
        : writer_(queues.MainQueue().get(), queues.PreTriggerQueue().get(), &trigger_)
    { }

    bool Open(const fs::path& path)
    {
        processing::LogWriterSettings settings;
        settings.path = path.string();
        settings.convert = true;
        settings.overwrite = true;
        settings.preTrigger = true;
        settings.runInfo.programVersion = {8, 73};
        if (!writer_.Open(settings))
            return false;
        mainText_ = processing::TextPathOfLog(writer_.MainFileName());
        preTriggerText_ = processing::TextPathOfLog(writer_.PreTriggerFileName());
        return true;
    }

    void Write(std::uint32_t batches, bool toPreTrigger, const std::function<void()>& meanwhile)
    {
        constexpr std::uint32_t kBatch = 10;
        std::vector<CapturedFrame> frames(kBatch);
        std::vector<FrameTimeRecord> times(kBatch);
        std::vector<std::uint8_t> out(processing::kOutputBytesPerFrame * kBatch);
        for (std::uint32_t batch = 0; batch < batches; ++batch) {
            for (std::uint32_t i = 0; i < kBatch; ++i) {
                const std::uint32_t number = written_ + i;
                frames[i] = CapturedFrame{};
                frames[i].id = 0x181;
                frames[i].len = 2;
                frames[i].data[0] = static_cast<std::uint8_t>(number);
                times[i] = FrameTimeRecord{};
                times[i].seconds = 1700000000;
                times[i].flags = 2;
                times[i].frameNumber = number + 1;
            }
            ASSERT_TRUE(writer_.WriteFrames(frames.data(), processing::FrameRecordMode::OwnTime, sizeof(CapturedFrame),
                                            out.data(), out.size(), 0, times.data(), kBatch, toPreTrigger));
            written_ += kBatch;
            if (meanwhile)
                meanwhile();
        }
    }

    bool Close() { return writer_.Close(false); }
    const std::string& MainText() const { return mainText_; }
    const std::string& PreTriggerText() const { return preTriggerText_; }

private:
    processing::CTriggerSettings trigger_;
    processing::CLogFileWriter writer_;
    std::uint32_t written_ = 0;
    std::string mainText_;
    std::string preTriggerText_;
};

class BackgroundConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLinMode(false);
        processing::LogToTextOptions defaults;
        defaults.followPause = std::chrono::milliseconds(5);
        queues_.MainQueue()->SetConversionDefaults(defaults);
        queues_.PreTriggerQueue()->SetConversionDefaults(defaults);
        service_.SetSendListHandler([this](const processing::ConversionPlugin* plugin) { sendList_ = plugin; });
    }
    void TearDown() override { queues_.Stop(std::chrono::milliseconds(0)); }

    // The cell texts the send list gets from the active plug-in for a frame.
    std::vector<std::string> sendListCells(const CapturedFrame& frame)
    {
        std::vector<std::string> texts;
        if (!sendList_)
            return texts;
        CapturedFrame copy = frame;
        FrameTimeRecord time{};
        time.flags = frame.len;
        CPluginContext context{};
        context.size = sizeof context;
        context.contextValue = sendList_->contextValues[LUMORA_CONTEXT_INDEX_SEND_LIST];
        context.flags = LUMORA_CONTEXT_SEND_LIST | LUMORA_CONTEXT_CELLS;
        context.frame = &copy;
        context.timeRecord = &time;
        std::uint32_t count = 0;
        PluginColumnValue* values = nullptr;
        if (sendList_->entries.getDisplay(&context, &count, &values) && values)
            for (std::uint32_t i = 0; i < count && i < sendList_->columns.display.size(); ++i)
                texts.emplace_back(values[i].text ? values[i].text : "");
        return texts;
    }

    fs::path folder_ = orvek::test::makeScratchFolder();
    LogConversionQueues queues_;
    PluginService service_{PROGRAM_PLUGINS, {}, &queues_};
    const processing::ConversionPlugin* sendList_ = nullptr;
};

TEST_F(BackgroundConversionTest, MainLogTextsGetThePluginColumnsFromItsBackgroundContext)
{
    service_.ActivatePluginByName("tp_context.so");
    ASSERT_NE(sendList_, nullptr);
    CapturedFrame frame{};
    frame.len = 1;
    frame.data[0] = 7;
    LoggedRun run(queues_);
    ASSERT_TRUE(run.Open(folder_ / "run.qrmlog"));
    // The send list asks on the GUI thread while the worker converts.
    const std::function<void()> askSendList = [&] {
        EXPECT_EQ(sendListCells(frame), (std::vector<std::string>{"ctx 13", "7"}));
    };
    run.Write(3, true, askSendList);
    run.Write(20, false, askSendList);
    ASSERT_TRUE(run.Close());
    ASSERT_TRUE(orvek::test::waitUntil([this] { return !queues_.IsBusy(); }));

    const std::string text = orvek::test::readFile(run.MainText());
    EXPECT_EQ(occurrences(text, kFrameLine), 200);
    EXPECT_EQ(occurrences(text, "\tctx 11    \t"), 200) << "context value of index 1 in every frame line";
    EXPECT_EQ(occurrences(text, "ctx 1"), 200) << "no other context";
    EXPECT_NE(text.find("\t       229\t\r\n"), std::string::npos) << "the second column follows the frame";
    const std::string preTrigger = orvek::test::readFile(run.PreTriggerText());
    EXPECT_EQ(occurrences(preTrigger, kFrameLine), 30);
    EXPECT_EQ(preTrigger.find("ctx"), std::string::npos) << "the pre-trigger files are converted without plug-in";

    // Unloaded, the plug-in is called no more: the next run's text has no columns.
    EXPECT_TRUE(service_.UnloadActivePlugin());
    EXPECT_EQ(sendList_, nullptr);
    LoggedRun after(queues_);
    ASSERT_TRUE(after.Open(folder_ / "after.qrmlog"));
    after.Write(2, false, {});
    ASSERT_TRUE(after.Close());
    ASSERT_TRUE(orvek::test::waitUntil([this] { return !queues_.IsBusy(); }));
    const std::string plain = orvek::test::readFile(after.MainText());
    EXPECT_EQ(occurrences(plain, kFrameLine), 20);
    EXPECT_EQ(plain.find("ctx"), std::string::npos);
}

// A conversion still following a log is aborted once the user agrees
// (the box answers OK in tests); the plug-in goes only after it ended.
TEST_F(BackgroundConversionTest, UnloadDuringAConversionAsksAndAbortsIt)
{
    service_.ActivatePluginByName("tp_context.so");
    LoggedRun run(queues_);
    ASSERT_TRUE(run.Open(folder_ / "open.qrmlog"));
    run.Write(5, false, {});
    ASSERT_TRUE(queues_.IsBusy()) << "the log is still being written";
    orvek::test::CaughtStderr caught;
    EXPECT_TRUE(service_.UnloadActivePlugin());
    EXPECT_NE(caught.text().find("Unload Plugin...: On-the-fly Conversion is still in progress and must be aborted!"),
              std::string::npos);
    EXPECT_FALSE(queues_.IsBusy());
    EXPECT_EQ(service_.Active(), nullptr);
    EXPECT_TRUE(run.Close());
}

// The built-in plug-ins keep their texts in static buffers and are called
// from the GUI thread; the worker's calls must leave them alone (the
// thread sanitizer watches this test).
TEST_F(BackgroundConversionTest, BuiltInPluginsBuffersAreLeftToTheGuiThread)
{
    const std::string profile = (folder_ / "profile.qrmini").string();
    std::ofstream(profile) << "[Lumora::Orvek::CLS_CDBCPlugin]\nCANopen=1\n";
    service_.SetSettingsFile(profile);
    service_.ActivatePluginByName(plugins::kDbcPluginFileName);
    ASSERT_NE(sendList_, nullptr);
    CapturedFrame frame{};
    frame.id = 0x181;
    frame.len = 2;
    FrameTimeRecord time{};
    time.flags = 2;
    LoggedRun run(queues_);
    ASSERT_TRUE(run.Open(folder_ / "run.qrmlog"));
    run.Write(20, false, [&] {
        EXPECT_FALSE(sendListCells(frame).empty());
        EXPECT_NE(service_.SignalDetail(time, frame, nullptr, 1), nullptr);
    });
    ASSERT_TRUE(run.Close());
    ASSERT_TRUE(orvek::test::waitUntil([this] { return !queues_.IsBusy(); }));
    const std::string text = orvek::test::readFile(run.MainText());
    EXPECT_EQ(occurrences(text, kFrameLine), 200) << "every frame converted";
    EXPECT_EQ(text.find("TX-PDO1"), std::string::npos) << "the built-in refused the worker";
}

}  // namespace
