// The binding against stand-in libraries that lack some or all entries.

#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

using namespace faultor;

// Gives the state inside the copy of the stub library that a binding already has loaded. dlopen
// finds that copy and dlclose just drops the extra reference, so the pointer is valid as long as
// the binding keeps the library. Call it after LoadVylanLibrary for the same variant.
StubState* stateOf(const std::string& variant)
{
    void* module = dlopen(stubLibrary(variant).c_str(), RTLD_NOW | RTLD_LOCAL);
    StubState* state = reinterpret_cast<PFN_stubState>(dlsym(module, "stubState"))();
    dlclose(module);
    return state;
}

TEST(Binding, WrappersFailBeforeLoading)
{
    RecordingDialogs dialogs;
    VylanBinding binding(dialogs);
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    EXPECT_EQ(binding.BindCanOpen(5, 0, 1, 1, 0, 0, &handle), VYLAN_NOT_IMPLEMENTED);
    EXPECT_EQ(binding.BindCanIoctl(handle, TVX_START, nullptr), VYLAN_NOT_IMPLEMENTED);
    // Without a library even a code that the fixed table knows is given as a number.
    EXPECT_EQ(binding.VylanErrorName(VYLAN_CONTR_OFF_BUS, 1), "VYLAN_ERROR (0xE0000005)");
}

TEST(Binding, MissingLibraryAndEssentialEntriesEndTheStart)
{
    RecordingDialogs dialogs;
    VylanBinding missing(dialogs);
    EXPECT_EQ(missing.LoadVylanLibrary(0, "/nonexistent/libvylan.so"), 1);
    VylanBinding noSend(dialogs);
    EXPECT_EQ(noSend.LoadVylanLibrary(0, stubLibrary("no_send")), 1);
    VylanBinding empty(dialogs);
    // The third failed load asks for no boxes, which is why three failures leave two boxes below.
    EXPECT_EQ(empty.LoadVylanLibrary(VylanBinding::kNoErrorBoxes, stubLibrary("empty")), 1);
    EXPECT_EQ(dialogs.boxes,
              (QStringList{"Error: libvylan.so cannot be loaded ?!?!!!",
                           "Error: libvylan.so is missing some important functions:\n canSend\n\nCannot continue."}));
    // A failed load leaves the binding unloaded, and its wrappers go on answering as they do
    // before loading.
    EXPECT_FALSE(empty.loaded());
    EXPECT_EQ(empty.BindCanClose(300), VYLAN_NOT_IMPLEMENTED);
}

TEST(Binding, MissingOptionalEntriesAskAndAnswerNotImplemented)
{
    RecordingDialogs dialogs;
    // One answer for each binding: No makes the first load fail, Yes lets the second succeed with
    // the entries missing.
    dialogs.boxAnswers = {win::IDNO, win::IDYES};
    VylanBinding refused(dialogs);
    EXPECT_EQ(refused.LoadVylanLibrary(0, stubLibrary("no_format")), 1);
    VylanBinding accepted(dialogs);
    EXPECT_EQ(accepted.LoadVylanLibrary(0, stubLibrary("no_format")), 0);
    // A repeated load succeeds without asking again; the two recorded boxes below prove it, as a
    // third question would have added one.
    EXPECT_EQ(accepted.LoadVylanLibrary(0, stubLibrary("no_format")), 0) << "once loaded, loaded";
    const QString warning = "Warning: libvylan.so is missing some functions:\n canFormatEvent canFormatFrame\n\n"
                            "Continue anyway (functions will return VYLAN_NOT_IMPLEMENTED) ?";
    EXPECT_EQ(dialogs.boxes, (QStringList{warning, warning}));

    PatternRecord pattern;
    pattern.frame.id = 0x42;
    pattern.length = 4;
    pattern.bits[0] = 0x05;
    // The failed call must leave the pattern as it was, so length and bits are set beforehand to
    // values that would show a change.
    EXPECT_EQ(GenerateBitstream(pattern, accepted, false), VYLAN_NOT_IMPLEMENTED);
    EXPECT_EQ(pattern.length, 4u);
    EXPECT_EQ(pattern.bits[0], 0x05);
}

TEST(Binding, ErrorNamesFromTheLibraryOrTheTable)
{
    RecordingDialogs dialogs;
    VylanBinding real(dialogs);
    ASSERT_EQ(real.LoadVylanLibrary(0), 0);
    EXPECT_EQ(real.VylanErrorName(VYLAN_INVALID_DRIVER, 1), "VYLAN_INVALID_DRIVER");
    real.FormatVylanError(QStringLiteral("canOpen"), VYLAN_INVALID_DRIVER);
    EXPECT_EQ(dialogs.boxes.value(0), "Faultor: canOpen error (ret = 0xE0000012)\rVYLAN_INVALID_DRIVER");

    VylanBinding stub(dialogs);
    ASSERT_EQ(stub.LoadVylanLibrary(VylanBinding::kAcceptMissingOptional, stubLibrary("full")), 0);
    // The state is shared with the loaded library, so writing to it changes what the binding's
    // next call gets.
    StubState* state = stateOf("full");
    state->formatErrorResult = VYLAN_SUCCESS;
    state->formatErrorEmpty = 0;
    EXPECT_EQ(stub.VylanErrorName(VYLAN_CONTR_OFF_BUS, 1), "STUB_NAME");
    state->formatErrorResult = VYLAN_INVALID_PARAMETER;
    // When the library has canFormatError but the call fails, the table is not consulted, although
    // it knows this code, as the last binding shows.
    EXPECT_EQ(stub.VylanErrorName(VYLAN_CONTR_OFF_BUS, 1), "VYLAN_ERROR (0xE0000005)") << "no table then";
    state->formatErrorResult = VYLAN_SUCCESS;
    // A successful call that yields no text ends in the same numeric fallback.
    state->formatErrorEmpty = 1;
    EXPECT_EQ(stub.VylanErrorName(VYLAN_CONTR_OFF_BUS, 1), "VYLAN_ERROR (0xE0000005)");

    // Without canFormatError: the fixed table, else the fallback.
    VylanBinding table(dialogs);
    ASSERT_EQ(table.LoadVylanLibrary(VylanBinding::kAcceptMissingOptional, stubLibrary("no_error_names")), 0);
    EXPECT_EQ(table.VylanErrorName(VYLAN_CONTR_OFF_BUS, 1), "VYLAN_CONTR_OFF_BUS");
    EXPECT_EQ(table.VylanErrorName(0xE0000099, 1), "VYLAN_ERROR (0xE0000099)");
    // With 0 as the second argument the name is not looked up in the table, even for a code that
    // is in it.
    EXPECT_EQ(table.VylanErrorName(VYLAN_CONTR_OFF_BUS, 0), "VYLAN_ERROR (0xE0000005)");
}

}  // namespace
