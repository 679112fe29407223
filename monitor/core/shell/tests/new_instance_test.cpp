// Starting another monitor: its argument vector and the process itself.
#include "shell/help_file.h"
#include "shell/new_instance.h"
#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using Arguments = std::vector<std::string>;

// The values after "--geometry" are top, left, height and width, in that order. Each axis is
// worked out on its own, so reaching one screen edge resets only that coordinate.
TEST(NewInstance, PlacesTheCopyAfterTheWindowOrAtTheScreenEdge)
{
    NewInstanceRequest request;
    request.screen = QSize(1600, 1000);
    request.window = QRect(100, 50, 800, 600);
    // The copy is shifted by 25 pixels both ways: top 50 + 25 = 75 and left 100 + 25 = 125. The
    // size stays the same.
    EXPECT_EQ(NewInstanceArguments(request), (Arguments{"--geometry", "75", "125", "600", "800"}));
    // 750 + 800 = 1550 leaves 50 of 1600 pixels, which is too little: left goes back to 0 while
    // top is still 75.
    request.window = QRect(750, 50, 800, 600);  // 50 pixels left of the right edge
    EXPECT_EQ(NewInstanceArguments(request), (Arguments{"--geometry", "75", "0", "600", "800"}));
    // 350 + 600 = 950 leaves 50 of 1000 pixels, so now top goes back to 0 and left keeps its
    // shift.
    request.window = QRect(100, 350, 800, 600);  // 50 pixels above the bottom
    EXPECT_EQ(NewInstanceArguments(request), (Arguments{"--geometry", "0", "125", "600", "800"}));
    // Shifted by 25, the corner would still be at -5 and -15. Negative positions become 0.
    request.window = QRect(-30, -40, 800, 600);
    EXPECT_EQ(NewInstanceArguments(request), (Arguments{"--geometry", "0", "0", "600", "800"}));

    // Without a window there is no "--geometry" group at all, and the list begins with the mode
    // switch or the first file.
    request.window.reset();
    request.mode = 2;
    request.arguments = {"/my logs/a.qrmlog", "b.qrmlog"};
    EXPECT_EQ(NewInstanceArguments(request), (Arguments{"--lin", "/my logs/a.qrmlog", "b.qrmlog"}));
    // Mode 0 follows the mode the running monitor is in, here LIN.
    request.mode = 0;
    request.linModeNow = true;
    EXPECT_EQ(NewInstanceArguments(request).front(), "--lin");
    // Mode 1 leaves out "--lin" although linModeNow is still true, so an explicit mode outranks
    // the current one.
    request.mode = 1;
    EXPECT_EQ(NewInstanceArguments(request).front(), "/my logs/a.qrmlog");
}

TEST(NewInstance, TheStartedProcessGetsEachArgumentAsOneEntry)
{
    const auto folder = orvek::test::makeScratchFolder("instance");
    const auto program = folder / "copy";
    const auto output = folder / "arguments";
    // The script writes to a ".part" file and renames it when done. The output name therefore
    // appears only with its full contents, which the polling loop below relies on.
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << output.string()
                           << ".part'\nmv '" << output.string() << ".part' '" << output.string() << "'\n";
    // A newly written file has no execute permission, and without it the script could not be
    // started.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);

    NewInstanceRequest request;
    request.screen = QSize(1600, 1000);
    request.window = QRect(100, 50, 800, 600);
    request.arguments = {"/my logs/a.qrmlog"};
    ASSERT_TRUE(StartProgram(program.string(), NewInstanceArguments(request)));
    // The started process runs on its own, so the test polls for up to 1000 * 10 ms, about ten
    // seconds.
    for (int i = 0; i < 1000 && !std::filesystem::exists(output); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ostringstream text;
    text << std::ifstream(output).rdbuf();
    // The script prints one line per argument, so a path split at its space would show up as two
    // lines.
    EXPECT_EQ(text.str(), "--geometry\n75\n125\n600\n800\n/my logs/a.qrmlog\n");
    EXPECT_FALSE(StartProgram((folder / "missing").string(), {}));
}

TEST(Help, TakesTheFirstHelpFileAndOpensAPdf)
{
    const auto first = orvek::test::makeScratchFolder("help1");
    const auto second = orvek::test::makeScratchFolder("help2");
    const std::vector<std::string> folders = {first.string(), second.string()};
    std::vector<QUrl> opened;
    // Stands in for the desktop's URL handler and records each address, so no viewer is started.
    const UrlOpener open = [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    // Both folders are still empty, so there is nothing to show and the opener is not called.
    EXPECT_FALSE(ShowHelp(nullptr, true, folders, open));
    std::ofstream(second / "Lumora_manual_en.pdf") << "%PDF";
    EXPECT_TRUE(ShowHelp(nullptr, false, folders, open));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), (second / "Lumora_manual_en.pdf").string());
    // With both manuals in the same folder the German one is taken, although the English one was
    // there first.
    std::ofstream(second / "Lumora_manual_de.pdf") << "%PDF";
    EXPECT_EQ(FindHelpFile(folders), (second / "Lumora_manual_de.pdf").string());
    // A compiled HTML help file comes first, but nothing here can show it.
    std::ofstream(second / "Hexmir_online_help.chm") << "ITSF";
    EXPECT_TRUE(ShowHelp(nullptr, false, folders, open));
    EXPECT_EQ(opened.size(), 1u);
}

TEST(Help, FindsTheObjectViewerOnlyAsAnExecutable)
{
    const auto folder = orvek::test::makeScratchFolder("viewer");
    std::ofstream(folder / "Dictora") << "#!/bin/sh\n";
    // The file exists, but without execute permission it does not count as a program and the
    // result is empty.
    EXPECT_EQ(FindProgram("Dictora", {folder.string()}), "");
    std::filesystem::permissions(folder / "Dictora", std::filesystem::perms::owner_all);
    // A folder that does not exist is passed over and the search goes on with the next one.
    EXPECT_EQ(FindProgram("Dictora", {"/nonexistent", folder.string()}), (folder / "Dictora").string());
}

}  // namespace
