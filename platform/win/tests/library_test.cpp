/*
 * Loads a test module by bare name and by path, calls a function from it, and checks how failures
 * are reported.
 */
#include "win/library.h"

#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

TEST(Library, LoadsByBareNameBesideTheProgramAndFindsSymbols)
{
    const win::HMODULE module = win::LoadLibrary("win_test_module.so");
    ASSERT_NE(module, nullptr) << win::LibraryErrorText();
    // The cast has to match the function's real signature, since neither compiler nor loader
    // checks it.
    auto* answer = reinterpret_cast<int (*)()>(win::GetProcAddress(module, "winTestModuleAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);

    EXPECT_EQ(win::GetProcAddress(module, "noSuchSymbol"), nullptr);
    // Read right after the failed lookup, the error text has to name the symbol that was asked
    // for.
    EXPECT_NE(win::LibraryErrorText().find("noSuchSymbol"), std::string::npos) << win::LibraryErrorText();
    EXPECT_TRUE(win::FreeLibrary(module));
}

TEST(Library, LoadsByPathAndReportsMissingLibraries)
{
    const auto path = orvek::test::binPath("win_test_module.so").string();
    const win::HMODULE module = win::LoadLibrary(path);
    ASSERT_NE(module, nullptr) << win::LibraryErrorText();
    EXPECT_TRUE(win::FreeLibrary(module));

    EXPECT_EQ(win::LoadLibrary("no_such_library.so"), nullptr);
    EXPECT_NE(win::LibraryErrorText().find("no_such_library.so"), std::string::npos) << win::LibraryErrorText();
    // A null handle, as a failed load returns it, is refused with false.
    EXPECT_FALSE(win::FreeLibrary(nullptr));
}
