/*
 * Runs the command line parser over a table of command lines and checks both what it selects and
 * what it tells the user. For each row, parseCapturingMessages fills a fresh info object and
 * returns the text printed meanwhile, and selection() turns the object into one line of text, so
 * that a row needs only two expected strings. A second test reads the geometry values directly,
 * since selection() leaves them out when they are incomplete.
 */
#include "shell/command_line.h"

#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Runs the parser with the process's standard error going to a file: with
// no GUI the message boxes print "caption: text" there.
std::string parseCapturingMessages(CMonitorCommandLineInfo& info, std::vector<const char*> args)
{
    const auto file = orvek::test::makeScratchFolder("stderr") / "messages";
    // Flushed before the switch, so that text still buffered goes to the old target and not into
    // the file.
    std::fflush(stderr);
    // The duplicate keeps the real standard error open; it is put back after the parse, or all
    // later output of the test program would land in the file.
    const int saved = ::dup(STDERR_FILENO);
    const int target = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(target, STDERR_FILENO);
    ::close(target);
    // The vector holds no null pointer after the last argument, so the parser has to go by the
    // count, unlike with the argv of main().
    info.ParseCommandLine(int(args.size()), args.data());
    // Whatever the parser left in the buffer must reach the file before the descriptor is switched
    // back and the file is read.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The brackets keep an empty list visible as "[]". An empty item at the end still shows by its
// comma, as in "[a.dbc,]", but one at the front leaves no trace, since a comma is set only after
// some text.
std::string joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const auto& item : items)
        text += (text.empty() ? "" : ",") + item;
    return "[" + text + "]";
}

// What the command line selected, leaving out what stayed at its default.
std::string selection(const CMonitorCommandLineInfo& info)
{
    // The parts follow the order of the checks below and not that of the arguments: "--convert
    // a.qrmlog logs --start" reads "start convert=[a.qrmlog,logs]". A new option needs its check
    // here, or the table cannot see it.
    std::vector<std::string> parts;
    const auto flag = [&](bool on, const char* name) {
        if (on)
            parts.emplace_back(name);
    };
    flag(info.lin, "lin");
    flag(info.start, "start");
    flag(info.log, "log");
    flag(info.trigger, "trigger");
    flag(info.remote, "remote");
    flag(info.timePeriodRun, "jxtimeperiod");
    if (info.geometryComplete) {
        const auto& g = info.geometry;
        parts.push_back("geometry=" + std::to_string(g[0]) + "," + std::to_string(g[1]) + "," + std::to_string(g[2]) +
                        "," + std::to_string(g[3]));
    }
    if (info.port != 0)
        parts.push_back("port=" + std::to_string(info.port));
    if (!info.interfaceAddress.empty())
        parts.push_back("interface=" + info.interfaceAddress);
    // -1 stands for not given, because 0 is a real result: "--prio" without a number gives
    // "prio=0".
    if (info.priority != -1)
        parts.push_back("prio=" + std::to_string(info.priority));
    if (info.sortColumn != -1)
        parts.push_back("sortcol=" + std::to_string(info.sortColumn));
    if (!info.idDescriptionFile.empty())
        parts.push_back("id2description=" + info.idDescriptionFile);
    if (!info.pluginName.empty())
        parts.push_back("plugin=" + info.pluginName);
    if (info.convertHasFiles)
        parts.push_back("convert=" + joined(info.convertFiles));
    // Both names are always listed, so a missing second file shows as an empty item.
    if (info.dbconvert)
        parts.push_back("dbconvert=" + joined({info.dbconvertFiles[0], info.dbconvertFiles[1]}));
    if (!info.queuedFiles.empty())
        parts.push_back("queued=" + joined(info.queuedFiles));
    if (!info.fileName.empty())
        parts.push_back("profile=" + info.fileName);
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : " ") + part;
    return text;
}

struct Case {
    std::vector<const char*> args;  // argv, program first
    // The text expected from selection(); empty when everything stays at its default.
    const char* selects;
    // All message boxes in the order they appear, each as caption, colon, text and a newline. The
    // caption is the program's name without its folder.
    const char* messages;
};

const Case kCases[] = {
    {{"Lumora", "--lin", "--start"}, "lin start", ""},
    {{"Lumora", "--start", "--lin"},
     "lin start",
     "Lumora: \"--lin\" must be at the first place of the command line options!\n"},
    {{"Lumora", "--START", "--Log", "--trigger", "--Remote"}, "start log trigger remote", ""},
    {{"Lumora", "--geometry", "10", "20", "300", "400"}, "geometry=10,20,300,400", ""},
    {{"Lumora", "--geometry", "10", "20", "--start"}, "start", ""},
    {{"Lumora", "--port", "--start"}, "start", ""},
    {{"Lumora", "--port", "5000", "x.qrmlog"}, "port=5000 queued=[x.qrmlog]", ""},
    {{"Lumora", "--remote", "--port", "6000", "--interface", "127.0.0.1"}, "remote port=6000 interface=127.0.0.1", ""},
    {{"Lumora", "--prio"}, "prio=0", ""},
    {{"Lumora", "--prio", "2", "--sortcol", "3", "--plugin", "dbc"}, "prio=2 sortcol=3 plugin=dbc", ""},
    {{"Lumora", "--id2description", "ids.txt", "more.txt"}, "id2description=ids.txt queued=[more.txt]", ""},
    {{"Lumora", "--jxtimeperiod"}, "jxtimeperiod", ""},
    {{"Lumora", "--dbconvert", "a.dbc"}, "dbconvert=[a.dbc,]", ""},
    {{"Lumora", "--dbconvert", "a.dbc", "b.csv", "c"}, "dbconvert=[a.dbc,b.csv]", ""},
    {{"Lumora", "--convert"}, "", ""},
    {{"Lumora", "--convert", "a.qrmlog", "logs", "--start"}, "start convert=[a.qrmlog,logs]", ""},
    // An option after collected values drops an earlier complete geometry.
    {{"Lumora", "--geometry", "1", "2", "3", "4", "--convert", "a.qrmlog", "--start"}, "start convert=[a.qrmlog]", ""},
    {{"Lumora", "/home/user/logs/run.qrmlog", "b.QRMSL", "n.txt"},
     "queued=[/home/user/logs/run.qrmlog,b.QRMSL,n.txt]",
     ""},
    {{"Lumora", "a.qrmini", "b.qrmini"},
     "profile=a.qrmini",
     "Lumora: More than one profile file name (.qrmini / .linini) given on command line.\n"},
    {{"Lumora", "x.linlog", "p.linini", "data.bin"},
     "",
     "Lumora: File on command line ignored:\n\nx.linlog\n"
     "Lumora: File on command line ignored:\n\np.linini\n"
     "Lumora: File on command line ignored:\n\ndata.bin\n"},
    {{"Lumora", "--lin", "x.linlog", "y.qrmlog", "n.txt", "p.linini"},
     "lin queued=[x.linlog,n.txt] profile=p.linini",
     "Lumora: File on command line ignored:\n\ny.qrmlog\n"},
    // The program name alone does not make queued LIN logs acceptable.
    {{"/opt/orvek/lumora_lin", "x.linlog"}, "", "lumora_lin: File on command line ignored:\n\nx.linlog\n"},
    {{"Lumora", "--frob", "-start"},
     "",
     "Lumora: Unknown command line option --frob\nLumora: Unknown command line option -start\n"},
};

TEST(CommandLine, SelectsWhatEachCommandLineAsksFor)
{
    // EXPECT is used throughout, so a failing row does not stop the rest; the joined arguments
    // tell which row it was.
    for (const Case& c : kCases) {
        std::string line;
        for (const char* arg : c.args)
            line += std::string(arg) + " ";
        CMonitorCommandLineInfo info;
        const std::string messages = parseCapturingMessages(info, c.args);
        EXPECT_EQ(selection(info), c.selects) << line;
        EXPECT_EQ(messages, c.messages) << line;
    }
}

TEST(CommandLine, GeometryValuesKeepTheirOrderEvenWhenIncomplete)
{
    CMonitorCommandLineInfo info;
    parseCapturingMessages(info, {"Lumora", "--geometry", "10", "20", "--start"});
    EXPECT_FALSE(info.geometryComplete);
    // Values read before the next option stay in their places although the geometry as a whole
    // does not count.
    EXPECT_EQ(info.geometry[0], 10);
    EXPECT_EQ(info.geometry[1], 20);
}

}  // namespace
