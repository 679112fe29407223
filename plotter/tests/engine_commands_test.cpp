/*
 * Checks the bitrate and choices commands of grafon-engine by comparing their printed text
 * exactly. Each call starts a new process, so a changed ini file takes effect with the next call.
 * The ini file in the application data folder is the state shared between the choices calls, and
 * it is put in place before each of them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"
#include "win/folders.h"

namespace {

orvek::test::RunResult engine(const std::vector<std::string>& args)
{
    return orvek::test::runProgram(orvek::test::binPath("grafon-engine").string(), args);
}

TEST(EngineCommands, BitrateTextsAndRecords)
{
    // Numbers in the record are stored low byte first: the 31 of the first text shows up as 1F00.
    // In the second text, -2147483620 is 0x8000001C as a 32-bit word, and its low part 001C is the
    // register value in the description. Text that cannot be read falls back to mode 0 and
    // 0x7FFFFFFF, which is 2147483647.
    const struct {
        const char* text;
        const char* output;
    } cases[] = {
        {"Btv:FD:2,31,8,8:1,7,2,2:*,0,0",
         "mode\t3\nflags\t1\nrecord\t030001000000000002001F00080008000100070002000200\nword\t0x00FFFFFD\n"
         "text\tBtv:FD:2,31,8,8:1,7,2,2:*,0,0\ndescription\tPre/Ts1/Ts2/Sjw NOM:2,31,8,8 FD:1,7,2,2\n"},
        {"-2147483620",
         "mode\t2\nflags\t0\nrecord\t02000000000000001C000000000000000000000000000000\nword\t0x8000001C\n"
         "text\t-2147483620\ndescription\tBtr $001C\n"},
        {"Idx:FD:4:17:*,0,0",
         "mode\t1\nflags\t1\nrecord\t010001000000000004000000000000001100000000000000\nword\t0x00FFFFFD\n"
         "text\tIdx:FD:4:17:*,0,0\ndescription\tIndex NOM:4 FD:17\n"},
        {"nonsense", "mode\t0\nflags\t0\nrecord\t000000000000000000000000000000000000000000000000\nword\t0x7FFFFFFF\n"
                     "text\t2147483647\ndescription\t\n"},
    };
    for (const auto& c : cases) {
        const auto result = engine({"bitrate", "name", c.text});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, c.output) << c.text;
    }
    // The text argument is missing, so no command matches and the usage error must give a failing
    // exit code.
    EXPECT_NE(engine({"bitrate", "only-name"}).exitCode, 0);
}

std::vector<std::string> choicesWith(const char* fixture)
{
    const auto ini = win::appDataFolder() / "Lumora.ini";
    // The old file has to go first: copy_file without options fails when the target exists, and a
    // null fixture stands for having no ini file.
    std::filesystem::remove(ini);
    if (fixture)
        std::filesystem::copy_file(std::filesystem::path(GRAFON_FIXTURES) / fixture, ini);
    const auto result = engine({"choices"});
    EXPECT_EQ(result.exitCode, 0);
    std::vector<std::string> names;
    // Splits at line ends; text after the last line end would be dropped, but the command ends its
    // list with one.
    for (std::size_t at = 0, end; (end = result.out.find('\n', at)) != std::string::npos; at = end + 1)
        names.push_back(result.out.substr(at, end - at));
    return names;
}

TEST(EngineCommands, ChoiceListsFromTheMonitorsIniFile)
{
    const std::vector<std::string> builtIn = {
        "DEFAULT", "1000.0", "666.6", "800.0", "500.0", "333.3", "250.0", "166.6", "125.0", "100.0",
        "83.3",    "66.6",   "50.0",  "33.3",  "20.0",  "12.5",  "10.0",  "1600",  "BTR01", "Numeric",
    };
    std::vector<std::string> withFd = builtIn;
    for (const char* fd : {"FD Numeric", "FD 250-2000", "FD 250-4000", "FD 250-5000", "FD 500-2000", "FD 500-4000",
                           "FD 500-5000", "FD 1000-4000", "FD 1000-5000", "FD 1000-8000"})
        withFd.push_back(fd);
    // A missing ini file and one that was not edited must give the same list. With user entries,
    // the user's names take the place of the whole FD group, while the built-in names stay in
    // front.
    EXPECT_EQ(choicesWith(nullptr), withFd);
    EXPECT_EQ(choicesWith("Lumora-not-edited.ini"), withFd);
    std::vector<std::string> user = builtIn;
    user.push_back("Lab FD");
    user.push_back("Old BTR");
    EXPECT_EQ(choicesWith("Lumora-user-bitrates.ini"), user);
}

}  // namespace
