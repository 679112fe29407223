/*
 * Checks which function pointers LookUpVylanExtensions fills for different pairs of library paths.
 * VYLAN entry points are bound one by one, those of chrona only as a complete group, and chrona
 * only if the VYLAN library was found. Small modules take the place of the real libraries, and
 * file names that do not exist take the place of missing ones.
 */
#include "shell/vylan_binding.h"

#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

namespace {

// Adds the ".so" ending and gives the full path in the folder of the test binaries.
std::string module(const char* name)
{
    return orvek::test::binPath(std::string(name) + ".so").string();
}

TEST(VylanBinding, KeepsEachVylanEntryPointThatExists)
{
    const auto bound = LookUpVylanExtensions(module("shell_test_vylan_extensions"), "no_such_chrona.so");
    EXPECT_NE(bound.canReadT, nullptr);
    EXPECT_NE(bound.canTakeT, nullptr);
    EXPECT_NE(bound.canIdRegionAdd, nullptr);
    EXPECT_EQ(bound.canSendT, nullptr) << "missing entry points stay null one by one";
    EXPECT_EQ(bound.canReadX, nullptr);
    EXPECT_EQ(bound.canIdRegionDelete, nullptr);
    EXPECT_EQ(bound.chronaOpen, nullptr);
}

TEST(VylanBinding, UsesChronaCompleteOrNotAtAll)
{
    const auto complete =
        LookUpVylanExtensions(module("shell_test_vylan_extensions"), module("shell_test_chrona_complete"));
    EXPECT_NE(complete.chronaOpen, nullptr);
    EXPECT_NE(complete.chronaClose, nullptr);
    EXPECT_NE(complete.chronaConfigGet, nullptr);
    EXPECT_NE(complete.chronaInfo, nullptr);
    EXPECT_NE(complete.chronaConfigTimeSet, nullptr);
    EXPECT_NE(complete.chronaTimeGet, nullptr);

    const auto incomplete =
        LookUpVylanExtensions(module("shell_test_vylan_extensions"), module("shell_test_chrona_incomplete"));
    EXPECT_EQ(incomplete.chronaOpen, nullptr) << "a chrona without chronaTimeGet is ignored as a whole";
    EXPECT_EQ(incomplete.chronaClose, nullptr);
    EXPECT_EQ(incomplete.chronaConfigGet, nullptr);
    EXPECT_EQ(incomplete.chronaInfo, nullptr);
    EXPECT_EQ(incomplete.chronaConfigTimeSet, nullptr);
    // Rejecting chrona must not undo what the VYLAN library has already supplied.
    EXPECT_NE(incomplete.canReadT, nullptr);
}

TEST(VylanBinding, WithoutVylanLibraryNothingIsBoundNotEvenChrona)
{
    // The chrona module is the complete one, so its null pointer can only come from the missing
    // VYLAN library.
    const auto bound = LookUpVylanExtensions("no_such_vylan.so", module("shell_test_chrona_complete"));
    EXPECT_EQ(bound.canReadT, nullptr);
    EXPECT_EQ(bound.chronaOpen, nullptr);
}

}  // namespace
