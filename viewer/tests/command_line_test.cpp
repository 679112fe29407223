// The command line, the arguments of a further copy and the batch download,
// through dictora-engine against a node of our own.

#include "dictora/sdo_session.h"
#include "node_suite.h"
#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

#include <fstream>

namespace dictora::test {
namespace {

// The argument lists below spell this node as "5" and net 42 as "42", so they have to change
// together.
constexpr int kNode = 5;

// Joins fields with "=" and lines with blanks, so a line of "rx", TAB and "1424" becomes
// "rx=1424". One comparison then covers names, values and order.
QString settingsOf(const EngineRun& run)
{
    QStringList lines;
    for (const QStringList& line : run.lines) {
        lines << line.join(QLatin1Char('='));
    }
    return lines.join(QLatin1Char(' '));
}

TEST(CommandLine, SettingsAndTheArgumentsOfACopy)
{
    struct Case {
        std::vector<std::string> args;
        const char* settings;
    };
    // Flags work with "/" or "-" and in either case, and values may be decimal, hexadecimal or
    // octal: 0x590 is 1424 and 010 is 8. The copy's arguments name the bases only where they
    // differ from 1408 and 1536, and leave out the subindex and the file. Of two file names the
    // first one counts.
    const Case cases[] = {
        {{"/RX", "0x590", "/Tx", "1552", "-n", "1", "-m", "5"},
         "usage=0 rx=1424 tx=1552 xfind=0 net=1 node=5 index=-1 sub=0 txdom=0 file= copy=/n 1 /m 5 /o -1 /Rx 1424 "
         "/Tx 1552"},
        // An unknown flag asks for the usage text and changes nothing else.
        {{"-q", "-o", "0x1018"},
         "usage=1 rx=1408 tx=1536 xfind=0 net=-1 node=-1 index=4120 sub=0 txdom=0 file= copy=/n -1 /m -1 /o 4120"},
        // A flag while another waits for its value: the waiting one is dropped.
        {{"/rx", "-n", "2"},
         "usage=1 rx=1408 tx=1536 xfind=0 net=2 node=-1 index=-1 sub=0 txdom=0 file= copy=/n 2 /m -1 /o -1"},
        {{"-txdom", "-n", "0", "-m", "3", "-o", "0x1F50", "-s", "1", "image.bin", "other.bin"},
         "usage=0 rx=1408 tx=1536 xfind=0 net=0 node=3 index=8016 sub=1 txdom=1 file=image.bin copy=/n 0 /m 3 /o "
         "8016"},
        // Octal values, /xfind, and the default bases named again.
        {{"/XFIND", "-M", "010", "/tx", "0x600", "/rx", "0x580"},
         "usage=0 rx=1408 tx=1536 xfind=1 net=-1 node=8 index=-1 sub=0 txdom=0 file= copy=/n -1 /m 8 /o -1 /xfind"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"cmdline"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const EngineRun run = runEngine(args);
        // Bad flags do not change the exit code here; they show up as usage=1 in the output.
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(settingsOf(run), QString::fromLatin1(c.settings));
    }
}

class BatchDownload : public NodeSuite {
protected:
    // Called once by the test framework before the first test, so all tests of the suite share
    // what it starts.
    static void SetUpTestSuite() { startNode(kNode); }
    std::string fileOf(const std::vector<uint8_t>& bytes)
    {
        const auto path = orvek::test::makeScratchFolder("txdom") / "image.bin";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the engine opens it. Binary mode keeps bytes such as 0x0A unchanged.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        return path.string();
    }
    static EngineRun txdom(std::vector<std::string> args)
    {
        // The first word picks the engine's command, the second is the viewer's own flag. The
        // arguments are taken by value, so the caller's list is not altered.
        args.insert(args.begin(), {"txdom", "-txdom"});
        return runEngine(args);
    }
    static QString messageOf(const EngineRun& run)
    {
        const auto messages = run.linesOf(QStringLiteral("message"));
        // No message and several messages both give an empty string, which fails the comparisons
        // below.
        return messages.size() == 1 ? messages[0].join(QLatin1Char('\t')) : QString();
    }
};

TEST_F(BatchDownload, TheWholeFileLandsInTheObject)
{
    // 300 bytes exceed what a one-byte length could express. The pattern wraps at 256 (byte 36 is
    // 255, byte 37 is 6) and repeats only after 256 bytes, so a lost or shifted byte shows up.
    std::vector<uint8_t> image(300);
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = uint8_t(i * 7 + 3);
    }
    const EngineRun run = txdom({"-n", "42", "-m", "5", "-o", "0x2003", "-s", "0", fileOf(image)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Success is silent; only failures print a message.
    EXPECT_TRUE(run.lines.empty());

    // Reads the object back from this process with a session of its own, so the check does not
    // depend on the engine's report.
    SdoSession session;
    uint8_t buffer[kSdoBufferSize] = {};
    // Goes in as the room in the buffer and comes back as the number of bytes received.
    int32_t length = sizeof buffer;
    uint32_t abortCode = 0;
    ASSERT_EQ(session.SdoUpload(kNet, kNode, 0x2003, 0, buffer, &length, &abortCode), MCAL_OK);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + length), image);
}

TEST_F(BatchDownload, AnAbortEndsWithItsCodeAndText)
{
    const std::string file = fileOf({1, 2});
    const EngineRun run = txdom({"-n", "42", "-m", "5", "-o", "0x2007", file});
    EXPECT_EQ(run.exitCode, 1);
    // Line breaks inside a message are printed as a backslash and an n, which keeps the message on
    // one output line. Subindex 0 appears although no -s was given.
    EXPECT_EQ(messageOf(run), QStringLiteral("txdom for:\\n\\nnet 42, mod 5, obj $2007, sub 0\\nfile \"") +
                                  QString::fromStdString(file) +
                                  QStringLiteral("\"\\n\\nfailed: 196/ABORT  $(0601.0002) Attempt to write a read "
                                                 "only object."));
}

TEST_F(BatchDownload, MissingOrBadValuesAreRefusedWithNothingSent)
{
    const std::string file = fileOf({1, 2, 3});
    // Each list spoils the target in one way. Net 256, index 0x10000 and subindex 256 would turn
    // into 0 if cut to their field widths, and so reach a wrong target. In the last list 0x7FF + 1
    // is 0x800, beyond the 11-bit identifiers.
    const std::vector<std::vector<std::string>> refused{
        {"-n", "42", "-m", "5"},  // no object
        {"-m", "5", "-o", "0x2000"},  // no net: would be net 255
        {"-n", "42", "-o", "0x2000"},  // no node
        {"-n", "42", "-m", "0", "-o", "0x2000"},  //
        {"-n", "256", "-m", "5", "-o", "0x2000"},  //
        {"-n", "42", "-m", "5", "-o", "0x10000"},  //
        {"-n", "42", "-m", "5", "-o", "0x2000", "-s", "256"},  //
        {"-n", "42", "-m", "128", "-o", "0x2000", "/tx", "0x701"},  // 0x701 + 255 is no identifier
        {"-n", "42", "-m", "1", "-o", "0x2000", "/rx", "0x7FF"},  //
    };
    // Opened before the first run, since frames sent earlier would be missed; the single look
    // after the loop covers all runs.
    BusListener bus;
    for (std::vector<std::string> args : refused) {
        // The file exists and is readable, so a refusal can only come from the other values.
        args.push_back(file);
        const EngineRun run = txdom(args);
        EXPECT_EQ(run.exitCode, 1);
        const QString message = messageOf(run);
        EXPECT_TRUE(message.startsWith(QStringLiteral("txdom for:\\n\\nnet "))) << message.toStdString();
        EXPECT_TRUE(message.endsWith(QStringLiteral("\\n\\nfailed: -1/MCAL_SYS_ERROR"))) << message.toStdString();
    }
    EXPECT_TRUE(bus.frames(200).empty());

    // The unset index is -1 and appears as an unsigned 32-bit number, hence $FFFFFFFF.
    const EngineRun noObject = txdom({"-n", "42", "-m", "5", file});
    EXPECT_EQ(messageOf(noObject), QStringLiteral("txdom for:\\n\\nnet 42, mod 5, obj $FFFFFFFF, sub 0\\nfile \"") +
                                       QString::fromStdString(file) +
                                       QStringLiteral("\"\\n\\nfailed: -1/MCAL_SYS_ERROR"));
}

TEST_F(BatchDownload, AFileThatCannotBeRead)
{
    const EngineRun missing = txdom({"-n", "42", "-m", "5", "-o", "0x2000", "/nonexistent/image.bin"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(messageOf(missing), QStringLiteral("Cannot access the file specified on the command line:\\n\""
                                                 "/nonexistent/image.bin\"\\nNo such file or directory"));
    // A folder passes the access check that stops the missing file and is refused for its size
    // instead, so the two messages differ.
    const EngineRun folder = txdom({"-n", "42", "-m", "5", "-o", "0x2000", "/"});
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_EQ(messageOf(folder), QStringLiteral("The file specified on the command line has invalid size!"));
}

TEST(Nmt, ResetOfAllNodesGoesOutOnIdentifierZero)
{
    // This test has no fixture class, so it sets up the net itself. The listener must exist before
    // the command is sent.
    setUpBus();
    BusListener bus;
    EXPECT_EQ(runEngine({"nmt", "42", "0", "0x81"}).exitCode, 0);
    const std::vector<CMSG> frames = bus.frames();
    // Stops the test if the count is wrong, as the lines below need the first frame.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 0);
    EXPECT_EQ(frames[0].len, 2);
    EXPECT_EQ(frames[0].data[0], 0x81);
    EXPECT_EQ(frames[0].data[1], 0x00);
}

}  // namespace
}  // namespace dictora::test
