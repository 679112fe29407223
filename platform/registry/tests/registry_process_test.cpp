/*
 * Lets several writers change one key at the same time and then counts what is left. One test runs
 * two registry_hammer processes beside this one, the other two threads with a handle each. Each
 * writer has its own name prefix, so no write replaces another's value, and a lost change shows up
 * as a missing name.
 */
#include "registry_test_files.h"

#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"

#include <thread>

namespace {

using reg::Key;
using reg::Root;

TEST_F(RegistryTest, TwoProcessesWritingOneKeyAtOnceLoseNothing)
{
    constexpr int kCount = 150;
    const auto hammer = orvek::test::binPath("registry_hammer").string();
    const auto keyPath = "Software\\Orvek\\Shared";
    orvek::test::ChildProcess first(hammer, {keyPath, "First", std::to_string(kCount)});
    orvek::test::ChildProcess second(hammer, {keyPath, "Second", std::to_string(kCount)});
    // This process writes the same key meanwhile.
    const auto key = createKey(Root::Machine, keyPath);
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(key.setDword("Third" + std::to_string(i), std::uint32_t(i)).ok());

    // Both children must have ended before the names are counted. Exit code 0 also means that each
    // value a child wrote read back correctly.
    EXPECT_EQ(first.waitForExit(std::chrono::seconds(60)), 0);
    EXPECT_EQ(second.waitForExit(std::chrono::seconds(60)), 0);
    const auto names = key.valueNames();
    ASSERT_TRUE(names.ok()) << names.message;
    // Three writers with 150 names each make 450 values.
    EXPECT_EQ(names.value.size(), std::size_t(3 * kCount));
    for (const char* prefix : {"First", "Second", "Third"}) {
        for (int i = 0; i < kCount; ++i) {
            const auto name = prefix + std::to_string(i);
            // The fallback ~0u lies outside 0 to 149, so a failed query cannot pass for a stored
            // number.
            EXPECT_EQ(key.queryDword(name).valueOr(~0u), std::uint32_t(i)) << name;
        }
    }
}

TEST_F(RegistryTest, ThreadsWritingAndReadingAtOnceLoseNothing)
{
    constexpr int kCount = 60;
    const auto work = [](const std::string& prefix) {
        // Each thread opens its own handle, as separate parts of a program do.
        const auto key = Key::create(Root::CurrentUser, "Software\\Orvek\\lumora").value;
        for (int i = 0; i < kCount; ++i) {
            const auto name = prefix + std::to_string(i);
            EXPECT_TRUE(key.setDword(name, std::uint32_t(i)).ok());
            EXPECT_EQ(key.queryDword(name).valueOr(~0u), std::uint32_t(i));
            EXPECT_TRUE(key.valueNames().ok());
        }
    };
    std::thread first(work, "a");
    std::thread second(work, "b");
    first.join();
    second.join();
    // Counted only after both joins: 2 * 60 = 120 names.
    EXPECT_EQ(Key::open(Root::CurrentUser, "Software\\Orvek\\lumora").value.valueNames().value.size(),
              std::size_t(2 * kCount));
}

}  // namespace
