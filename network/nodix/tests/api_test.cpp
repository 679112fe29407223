// The library as a caller links it, without a network.

#include "nodix/nodix.h"

#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

// Defined in a C source, hence the C linkage. It returns the library version, or -1 when one of
// its own calls gives an unexpected result.
extern "C" int nodixVersionFromC(void);

namespace {

TEST(NodixApi, CallableFromC)
{
    EXPECT_EQ(nodixVersionFromC(), 0x1605);
}

TEST(NodixApi, VersionsOfLibraryProtocolAndQorm)
{
    NodixVersion version{};
    ASSERT_EQ(nodixGetVersion(&version), NODIX_OK);
    EXPECT_EQ(version.library, 0x1605);
    EXPECT_EQ(version.protocol, 0x0200);
    EXPECT_EQ(version.qorm, 0x1601);
}

TEST(NodixApi, ExportsOnlyItsNineEntryPoints)
{
    // The dynamic symbols are what a linking program can see; --defined-only leaves out those the
    // library imports.
    const auto run = orvek::test::runProgram(
        "nm", {"-D", "--defined-only", "--format=just-symbols", orvek::test::binPath("libnodix.so").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::set<std::string> exported;
    std::istringstream lines(run.out);
    for (std::string symbol; std::getline(lines, symbol);) {
        if (symbol.find('@') == std::string::npos && symbol != "NODIX")  // the version node
            exported.insert(symbol);
    }
    const std::set<std::string> expected = {"nodixInit",          "nodixCleanup",   "nodixEnumerate",
                                            "nodixGetNumClients", "nodixGetOption", "nodixGetConfData",
                                            "nodixSetConfData",   "nodixConfigure", "nodixGetVersion"};
    // Comparing sets ignores the order of nm's output and fails on a missing name as well as on an
    // extra one.
    EXPECT_EQ(exported, expected);
}

TEST(NodixApi, CallsBeforeInitialisationAreRefused)
{
    int count = -1;
    // Id 1, sub-id 0, 10 bytes of room as in text, and type 1.
    NodixOptDesc desc{1, 0, 10, 1};
    char text[10];
    // No test in this program may initialise the library and leave it so, or these refusals would
    // not occur.
    EXPECT_EQ(nodixCleanup(), NODIX_NOT_INITIALISED);
    EXPECT_EQ(nodixEnumerate(0, 0), NODIX_NOT_INITIALISED);
    EXPECT_EQ(nodixGetNumClients(&count), NODIX_NOT_INITIALISED);
    EXPECT_EQ(nodixGetConfData(1, &desc, text), NODIX_NOT_INITIALISED);
    EXPECT_EQ(nodixConfigure(nullptr, 1, nullptr, 0), NODIX_NOT_INITIALISED);
}

}  // namespace
