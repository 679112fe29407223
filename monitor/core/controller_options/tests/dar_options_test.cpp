// The retransmission options against a provider of our own: what it is
// asked, what it is told, the messages and the bit-rate record.
#include "controller_options/dar_options.h"

using processing::DarOptions;

#include <gtest/gtest.h>

#include <vector>

namespace {

// State behind the fake driver. It is global because the entry points are plain function pointers
// that carry no context of their own.
struct Provider {
    std::uint32_t features = 0;
    std::uint32_t mode = 0;
    std::uint16_t recordFlags = 0;
    // Affects the mode word only; the info query still succeeds, so the features remain known.
    bool readFails = false;
    bool writeFails = false;
    // Every mode word the code tried to write, including refused ones.
    std::vector<std::uint32_t> written;
    int opened = 0;
    int closed = 0;
};
Provider provider;

VYLAN_RESULT fakeIoctl(VYLAN_HANDLE, std::uint32_t command, void* argument)
{
    switch (command) {
    case VYLAN_IOCTL_GET_INFO:
        static_cast<CAN_IF_INFO*>(argument)->features = provider.features;
        return VYLAN_SUCCESS;
    case VYLAN_IOCTL_GET_DAR_MODE:
        if (provider.readFails)
            return VYLAN_NOT_SUPPORTED;
        *static_cast<std::uint32_t*>(argument) = provider.mode;
        return VYLAN_SUCCESS;
    case VYLAN_IOCTL_SET_DAR_MODE:
        // Recorded before the failure check, so a test can see which value a refused write
        // carried.
        provider.written.push_back(*static_cast<std::uint32_t*>(argument));
        if (provider.writeFails)
            return VYLAN_NOT_SUPPORTED;
        // A successful write changes what the next read returns, as on a real interface.
        provider.mode = *static_cast<std::uint32_t*>(argument);
        return VYLAN_SUCCESS;
    default:
        return VYLAN_NOT_SUPPORTED;
    }
}

VYLAN_RESULT fakeGetBaudrateX(VYLAN_HANDLE, BitrateSettingRecord* record)
{
    record->flags = provider.recordFlags;
    return VYLAN_SUCCESS;
}

VYLAN_RESULT fakeOpen(std::int32_t, std::uint32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      VYLAN_HANDLE* handle)
{
    // Counted together with closed, so a test can tell that a handle was given back.
    ++provider.opened;
    *handle = 300;
    return VYLAN_SUCCESS;
}

VYLAN_RESULT fakeClose(VYLAN_HANDLE)
{
    ++provider.closed;
    return VYLAN_SUCCESS;
}

// Builds a new table on each call, so a test may clear one pointer without affecting the others.
NetEntryPoints entryPoints()
{
    NetEntryPoints vylan;
    vylan.canIoctl = &fakeIoctl;
    vylan.canGetBaudrateX = &fakeGetBaudrateX;
    vylan.canOpen = &fakeOpen;
    vylan.canClose = &fakeClose;
    return vylan;
}

constexpr std::uint32_t kDar = VYLAN_INFO_FEATURE_DAR;
constexpr std::uint32_t kFrameDar = VYLAN_INFO_FEATURE_FRAME_DAR;

// Leaves the capability fields alone: ApplyDarOptions takes the features from the interface, not
// from the options.
DarOptions disabling(bool frameBased, bool arbitration, bool errorFrame)
{
    DarOptions options;
    options.modify = options.disableRetransmission = 1;
    options.frameBased = frameBased;
    options.noRetryOnArbitration = arbitration;
    options.noRetryOnError = errorFrame;
    return options;
}

class DarOptionsTest : public ::testing::Test {
protected:
    // Both the provider and the remembered mode word outlive a test, so both are reset here. Tests
    // also call this directly to start afresh between cases.
    void SetUp() override
    {
        provider = Provider();
        RememberedDarMode() = kDarModeUnknown;
    }
};

TEST_F(DarOptionsTest, UnmodifiedOptionsOnlyInheritAGlobalDarAlreadySet)
{
    provider.features = kDar | kFrameDar;
    DarOptions untouched;
    BitrateSettingRecord record{};
    // Old text shows that the call clears message even when it has nothing to report.
    std::string message = "old";
    EXPECT_TRUE(ApplyDarOptions(entryPoints(), 300, &untouched, &record, message, nullptr));
    EXPECT_EQ(record.flags, 0);
    EXPECT_EQ(message, "");
    // The FD flag is added to show that only the DAR flag is copied into the record.
    provider.recordFlags = kGlobalDarFlag | VYLAN_BITRATE_FLAG_FD;
    EXPECT_TRUE(ApplyDarOptions(entryPoints(), 300, &untouched, &record, message, nullptr));
    EXPECT_EQ(record.flags, kGlobalDarFlag);
    EXPECT_TRUE(provider.written.empty());
    // Missing options are the one case here that returns false.
    EXPECT_FALSE(ApplyDarOptions(entryPoints(), 300, nullptr, &record, message, nullptr));
}

TEST_F(DarOptionsTest, DisablingFollowsWhatTheInterfaceCan)
{
    struct Case {
        std::uint32_t features;
        DarOptions options;
        bool result;
        std::uint16_t flags;
        const char* message;
    };
    // In order: no DAR at all, frame-based wanted but only global available, frame-based
    // available, and global chosen although frame-based is available. The flag is expected only
    // where global DAR ends up in use.
    const Case cases[] = {
        {0, disabling(false, false, false), false, 0, "Enable DAR failed: Interface has no DAR support"},
        {kDar, disabling(true, true, false), true, kGlobalDarFlag,
         "Global DAR instead of unavailable frame-based DAR enabled.\n"},
        {kDar | kFrameDar, disabling(true, true, false), true, 0, ""},
        {kDar | kFrameDar, disabling(false, false, false), true, kGlobalDarFlag, ""},
    };
    for (const Case& c : cases) {
        // Also empties written, so the check after the loop sees the last case alone.
        SetUp();
        provider.features = c.features;
        provider.mode = 0x100;  // a bit beyond the two it is told is kept
        BitrateSettingRecord record{};
        // Set beforehand to prove that flags other than the DAR one survive, on the failing path
        // too.
        record.flags = VYLAN_BITRATE_FLAG_FD;
        std::string message;
        EXPECT_EQ(ApplyDarOptions(entryPoints(), 300, &c.options, &record, message, nullptr), c.result);
        EXPECT_EQ(record.flags & kGlobalDarFlag, c.flags);
        EXPECT_TRUE(record.flags & VYLAN_BITRATE_FLAG_FD);
        EXPECT_EQ(message, c.message);
    }
    EXPECT_EQ(provider.written, std::vector<std::uint32_t>{});  // the last case wants neither bit: 0x100 stays
    SetUp();
    provider.features = kDar | kFrameDar;
    provider.mode = 0x100;
    std::string message;
    const DarOptions both = disabling(true, true, true);
    // A null record is allowed; the mode word is still written.
    EXPECT_TRUE(ApplyDarOptions(entryPoints(), 300, &both, nullptr, message, nullptr));
    // The present bits are 0 and 3 is wanted, so (0x100 & ~0x3) | 0x3 gives 0x103.
    EXPECT_EQ(provider.written, std::vector<std::uint32_t>{0x103});
    EXPECT_EQ(RememberedDarMode(), 0x103);
}

TEST_F(DarOptionsTest, FailedReadsAreNotWrittenBackAndFailedWritesAreTold)
{
    provider.features = kDar | kFrameDar;
    provider.readFails = true;
    std::string message;
    const DarOptions both = disabling(true, true, true);
    // An unreadable mode word skips the write but does not make the call fail.
    EXPECT_TRUE(ApplyDarOptions(entryPoints(), 300, &both, nullptr, message, nullptr));
    EXPECT_TRUE(provider.written.empty());

    provider.readFails = false;
    provider.writeFails = true;
    // The mode is still 0 and both bits are wanted, so a write is attempted and refused.
    EXPECT_TRUE(ApplyDarOptions(entryPoints(), 300, &both, nullptr, message, nullptr));
    // Both choices are on, and the error-frame text is assigned last, replacing the arbitration
    // text.
    EXPECT_EQ(message, "\"No DAR on error frame\" setting failed.\n(Nuvicore only)\n");
    const DarOptions arbitration = disabling(true, true, false);
    EXPECT_TRUE(ApplyDarOptions(entryPoints(), 300, &arbitration, nullptr, message, nullptr));
    EXPECT_EQ(message, "\"No DAR on arbitration\" setting failed.\n(Nuvicore only)\n");

    // Retransmission wanted again: frame-based DAR is switched off by both bits.
    DarOptions wanted;
    // disableRetransmission is left at its default, which takes the branch that restores
    // retransmission. Writes still fail here.
    wanted.modify = 1;
    EXPECT_TRUE(ApplyDarOptions(entryPoints(), 300, &wanted, nullptr, message, nullptr));
    EXPECT_EQ(message, "Disable DAR frame-based failed\n");
    // Mode 0 with both bits added is 0x3, recorded although the provider refused it.
    EXPECT_EQ(provider.written.back(), 0x3u);
}

TEST_F(DarOptionsTest, CapabilitiesAndThePresentStateAreReadBack)
{
    provider.features = kDar | kFrameDar;
    // One bit alone is a choice within frame-based DAR; only 0x3 would report it as off.
    provider.mode = 0x1;
    DarOptions options;
    ReadDarCapabilities(entryPoints(), 42, options);
    EXPECT_EQ(provider.opened, 1);
    EXPECT_EQ(provider.closed, 1);
    EXPECT_EQ(options.supportsDar, 1);
    EXPECT_EQ(options.supportsFrameDar, 1);
    EXPECT_EQ(options.frameBased, 1);
    EXPECT_EQ(options.noRetryOnArbitration, 1);
    EXPECT_EQ(options.noRetryOnError, 0);
    // Follows from frameBased, as the record's global flag is clear.
    EXPECT_EQ(options.disableRetransmission, 1);

    provider.features = 0;
    // modify is still unset, so the state is read again and replaces the values from the first
    // call.
    ReadDarCapabilities(entryPoints(), 42, options);
    EXPECT_EQ(options.supportsDar, 0);
    // Without the DAR feature the code presets frameBased to 1 while disableRetransmission goes to
    // 0.
    EXPECT_EQ(options.frameBased, 1);
    EXPECT_EQ(options.disableRetransmission, 0);

    NetEntryPoints withoutExtendedRates = entryPoints();
    withoutExtendedRates.canGetBaudrateX = nullptr;
    DarOptions none;
    ReadDarCapabilities(withoutExtendedRates, 42, none);
    EXPECT_EQ(none.supportsDar, 0);
    // Still 2 from the earlier calls: without canGetBaudrateX the function returns before opening
    // the net.
    EXPECT_EQ(provider.opened, 2);
}

TEST_F(DarOptionsTest, MenuCheckFollowsTheRunState)
{
    DarOptions options = disabling(false, false, false);
    // Not running, so the options alone decide, and disabling() sets both modify and
    // disableRetransmission.
    EXPECT_TRUE(DarChecked(entryPoints(), {}, options));
    // The first member is linMode, which wins over options that would otherwise give a check mark.
    EXPECT_FALSE(DarChecked(entryPoints(), {true, false, nullptr, VYLAN_NO_HANDLE}, options));
    BitrateSettingRecord record{};
    record.flags = kGlobalDarFlag;
    provider.mode = 0x3;
    // The remembered mode is unknown, so it is read through handle 300; 0x3 has both bits set,
    // which clears the check mark despite the global flag.
    EXPECT_FALSE(DarChecked(entryPoints(), {false, true, &record, 300}, options));
    RememberedDarMode() = 0x1;
    // The provider still holds 0x3, so a true result shows that the remembered 0x1 was used
    // without asking again.
    EXPECT_TRUE(DarChecked(entryPoints(), {false, true, &record, 300}, options));
    // While running, a missing record gives no check mark, whatever the options say.
    EXPECT_FALSE(DarChecked(entryPoints(), {false, true, nullptr, 300}, options));
}

}  // namespace
