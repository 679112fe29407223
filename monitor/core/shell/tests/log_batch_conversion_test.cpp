#include "shell/command_line.h"
#include "shell/log_batch_conversion.h"
#include "testsupport/test_folders.h"
#include "win/messagebox.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// Records what it is asked to do; files named "bad..." are invalid.
class RecordingConversion final : public LogTextConversion {
public:
    bool Available() const override { return true; }
    void LoadIdDescriptions(const std::string& path) override { idDescriptions = path; }
    bool LoadPlugin(const std::string& name, const std::string&) override
    {
        plugin = name;
        return true;
    }
    bool ConvertFile(const std::string& input, const std::string& output, HeaderId& lastHeaderId) override
    {
        // An entry such as "a.qrmlog>a.txt@1" holds the input name, the output name and the first
        // header identifier element as it was before this call.
        files.push_back(fs::path(input).filename().string() + ">" + fs::path(output).filename().string() + "@" +
                        std::to_string(lastHeaderId[0]));
        // The identifier is passed by reference, so the count carries over to the next file of a
        // group; an @0 in the record marks where the caller began afresh.
        ++lastHeaderId[0];
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. A "bad" file has already been recorded and counted when it is refused.
        return fs::path(input).filename().string().rfind("bad", 0) != 0;
    }

    std::string idDescriptions;
    std::string plugin;
    std::vector<std::string> files;
};

void touch(const fs::path& file)
{
    // An output stream does not create missing folders, so logs/sub must exist before deep.qrmlog
    // can be written.
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

CMonitorCommandLineInfo commandLine(std::vector<std::string> args)
{
    // The first entry is the program name. The others point into args, which lives until the
    // function returns and so outlasts the parsing.
    std::vector<const char*> argv{"Lumora"};
    for (const auto& arg : args)
        argv.push_back(arg.c_str());
    CMonitorCommandLineInfo info;
    info.ParseCommandLine(int(argv.size()), argv.data());
    return info;
}

TEST(LogBatchConversion, PreTriggerFilesComeFirstThenNameThenExtension)
{
    std::vector<std::string> files = {"/x/run.qrmlog", "/x/b.qrmlog", "/x/run-pretrig.qrmlog", "/x/a.linlog",
                                      "/x/a.bin", "/x/b-pretrig.qrmlog"};
    std::sort(files.begin(), files.end(), ConvertsBefore);
    const std::vector<std::string> expected = {"/x/b-pretrig.qrmlog", "/x/run-pretrig.qrmlog", "/x/a.bin",
                                               "/x/a.linlog", "/x/b.qrmlog", "/x/run.qrmlog"};
    EXPECT_EQ(files, expected);
}

TEST(LogBatchConversion, ConvertsEachFolderAndThenTheSingleFilesAsGroups)
{
    const fs::path root = orvek::test::makeScratchFolder("convert");
    // The names cover an upper-case extension, a subfolder, unsupported .txt files and a .linlog
    // that this run is expected to pass over.
    for (const char* name : {"logs/b.qrmlog", "logs/a.qrmlog", "logs/a-pretrig.qrmlog", "logs/bad.QRMLOG",
                             "logs/x.linlog", "logs/notes.txt", "logs/sub/deep.qrmlog", "z.qrmlog",
                             "y-pretrig.qrmlog", "k.txt", "w1.bin"})
        touch(root / name);
    const auto info = commandLine({"--convert", (root / "logs").string(), (root / "z.qrmlog").string(),
                                   (root / "y-pretrig.qrmlog").string(), (root / "k.txt").string(),
                                   (root / "w*.bin").string(), (root / "none*.qrmlog").string()});
    RecordingConversion conversion;
    const LogBatchReport report = ConvertLogFiles(info, "", false, conversion);

    // The folder's files count from @0 to @3, then the single files restart at @0. They are sorted
    // together, so y-pretrig comes before z although it was given after it.
    const std::vector<std::string> expected = {
        "a-pretrig.qrmlog>a-pretrig.txt@0", "a.qrmlog>a.txt@1", "b.qrmlog>b.txt@2", "bad.QRMLOG>bad.txt@3",
        "y-pretrig.qrmlog>y-pretrig.txt@0", "w1.bin>w1.txt@1", "z.qrmlog>z.txt@2",
    };
    EXPECT_EQ(conversion.files, expected) << "each group starts with a fresh header identifier";
    // This is not the sum of the two counts below: seven files reach the converter, six succeed
    // and one is invalid.
    EXPECT_EQ(report.found, 5);
    EXPECT_EQ(report.converted, 6);
    EXPECT_EQ(report.invalid, 1);
    EXPECT_EQ(report.text, "6 file(s) converted.\n1 invalid file(s) skipped!");
    EXPECT_EQ(report.icon, win::MB_ICONWARNING);
}

TEST(LogBatchConversion, ReportsWhenNothingMatches)
{
    const fs::path root = orvek::test::makeScratchFolder("empty");
    RecordingConversion conversion;
    const LogBatchReport none =
        ConvertLogFiles(commandLine({"--convert", (root / "*.qrmlog").string()}), "", false, conversion);
    EXPECT_EQ(none.text, "Option --convert\n\nNo files found.");
    EXPECT_EQ(none.icon, win::MB_ICONWARNING);

    touch(root / "one.linlog");
    // With the flag true the .linlog file is converted, unlike x.linlog in the test above.
    const LogBatchReport lin = ConvertLogFiles(commandLine({"--convert", root.string()}), "", true, conversion);
    EXPECT_EQ(lin.text, "1 file(s) converted.");
    EXPECT_EQ(lin.icon, 0u);
}

TEST(LogBatchConversion, TakesIdDescriptionsAndPluginFromTheProfileUnlessGiven)
{
    const fs::path profile = orvek::test::makeScratchFolder("profile") / "p.qrmini";
    std::ofstream(profile) << "[Hexmir Profile]\r\nPlugin=canfd\r\n[settings]\r\nid2description=/ids/names.txt\r\n";
    RecordingConversion fromProfile;
    // The path names no file made here, yet the descriptions and the plugin must still be loaded.
    ConvertLogFiles(commandLine({"--convert", "/nothing"}), profile.string(), false, fromProfile);
    EXPECT_EQ(fromProfile.idDescriptions, "/ids/names.txt");
    EXPECT_EQ(fromProfile.plugin, "canfd");

    // A fresh recorder keeps values of the first run from satisfying these checks.
    RecordingConversion given;
    ConvertLogFiles(commandLine({"--id2description", "mine.txt", "--plugin", "dbc", "--convert", "/nothing"}),
                    profile.string(), false, given);
    EXPECT_EQ(given.idDescriptions, "mine.txt");
    EXPECT_EQ(given.plugin, "dbc");
}

}  // namespace
