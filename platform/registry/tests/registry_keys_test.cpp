/*
 * Checks the tree of keys: the order in which names are listed, the removal of single keys and of
 * whole trees, and how open and create treat missing or malformed paths. The fixture removes both
 * registry files before each test, so a test finds only the keys it has made itself. Failures are
 * compared by result code, because a missing key, a deleted key and a bad path have to stay
 * distinguishable to callers.
 */
#include "registry_test_files.h"

namespace {

using reg::Key;
using reg::Root;
using Names = std::vector<std::string>;

TEST_F(RegistryTest, EnumeratesSubkeysSortedAndValuesInCreationOrder)
{
    const auto key = createKey(Root::Machine, "Software\\Orvek\\VYLAN");
    // Creating "beta\\deep" makes "beta" on the way, so the listing shows "beta" but not "deep".
    // The order ignores case: by plain byte values "Zeta" would come before "beta".
    for (const char* sub : {"plugins", "Alpha", "beta\\deep", "Zeta"})
        createKey(Root::Machine, std::string("Software\\Orvek\\VYLAN\\") + sub);
    for (const char* name : {"z", "A", "m"})
        ASSERT_TRUE(key.setDword(name, 1).ok());
    ASSERT_TRUE(key.setDword("Z", 2).ok());  // an update keeps the value's place

    EXPECT_EQ(key.subKeyNames().value, (Names{"Alpha", "beta", "plugins", "Zeta"}));
    EXPECT_EQ(key.valueNames().value, (Names{"z", "A", "m"}));
    ASSERT_TRUE(key.deleteValue("a").ok());
    EXPECT_EQ(key.valueNames().value, (Names{"z", "m"}));
    EXPECT_EQ(key.deleteValue("a").code, reg::kFileNotFound);
}

TEST_F(RegistryTest, DeletesKeysAndWholeTrees)
{
    const auto top = createKey(Root::Machine, "Software\\Orvek");
    const auto deep = createKey(Root::Machine, "Software\\Orvek\\CanInterfaces\\Ethernet\\Deep");
    ASSERT_TRUE(deep.setDword("x", 1).ok());

    EXPECT_EQ(top.deleteKey("CanInterfaces").code, reg::kAccessDenied);  // it has subkeys
    EXPECT_EQ(top.deleteKey("Missing").code, reg::kFileNotFound);
    EXPECT_EQ(top.deleteKeyTree("Missing\\Deeper").code, reg::kFileNotFound);
    ASSERT_TRUE(top.deleteKey("caninterfaces\\ethernet\\deep").ok());
    // Puts a nested key with a value back, so that the tree deletion below has several levels to
    // remove.
    ASSERT_TRUE(createKey(Root::Machine, "Software\\Orvek\\CanInterfaces\\Ethernet\\Deep").setDword("x", 1).ok());

    ASSERT_TRUE(top.deleteKeyTree("CANINTERFACES").ok());
    EXPECT_EQ(Key::open(Root::Machine, "Software\\Orvek\\CanInterfaces").code, reg::kFileNotFound);
    EXPECT_EQ(top.subKeyNames().value, Names{});
    // A key opened before it was deleted says so, and is not brought back by a write.
    EXPECT_EQ(deep.queryDword("x").code, reg::kKeyDeleted);
    EXPECT_EQ(deep.setDword("x", 2).code, reg::kKeyDeleted);
    EXPECT_EQ(deep.create("Child").code, reg::kKeyDeleted);
    // Opens the path once more to show that the refused write and create above did not bring it
    // back.
    EXPECT_EQ(Key::open(Root::Machine, "Software\\Orvek\\CanInterfaces").code, reg::kFileNotFound);

    ASSERT_TRUE(top.setDword("kept", 1).ok());
    createKey(Root::Machine, "Software\\Orvek\\Sub");
    ASSERT_TRUE(top.deleteKeyTree("").ok());  // empties the key itself
    EXPECT_TRUE(Key::open(Root::Machine, "Software\\Orvek").ok());
    EXPECT_EQ(top.valueNames().value, Names{});
    EXPECT_EQ(top.subKeyNames().value, Names{});
}

TEST_F(RegistryTest, OpenFindsOnlyExistingKeysAndCreateMakesParents)
{
    EXPECT_EQ(Key::open(Root::Machine, "Software\\Orvek\\CanInterfaces\\Ethernet").code, reg::kFileNotFound);
    EXPECT_FALSE(std::filesystem::exists(reg::registryFile(Root::Machine)));  // opening wrote nothing

    const auto parent = createKey(Root::Machine, "Software");
    const auto child = parent.create("Orvek\\CanInterfaces");
    ASSERT_TRUE(child.ok()) << child.message;
    EXPECT_EQ(child.value.path(), "Software\\Orvek\\CanInterfaces");
    EXPECT_TRUE(parent.open("orvek").ok());
    EXPECT_TRUE(Key::open(Root::Machine, "").ok());

    // The empty component stands in the middle, at the start and at the end; a wholly empty path,
    // as above, is valid and means the root.
    for (const char* bad : {"a\\\\b", "\\a", "a\\"}) {
        EXPECT_EQ(Key::create(Root::Machine, bad).code, reg::kBadPathname) << bad;
        EXPECT_EQ(Key::open(Root::Machine, bad).code, reg::kBadPathname) << bad;
    }
}

}  // namespace
