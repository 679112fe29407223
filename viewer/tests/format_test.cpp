// The viewer's name tables and bit-rate texts.

#include "dictora/bitrate.h"
#include "bus_fixture.h"
#include "dictora/names.h"

#include <gtest/gtest.h>

namespace dictora::test {
namespace {

// Each table is checked with a known key and, for several, an unknown one. The fallbacks differ: a
// fixed "ERROR", a text with the number such as "obj 3", or an empty string.
TEST(Names, TablesAndTheirFallbacks)
{
    EXPECT_EQ(CalResultName(196), QStringLiteral("ABORT"));
    EXPECT_EQ(CalResultName(-1), QStringLiteral("MCAL_SYS_ERROR"));
    EXPECT_EQ(CalResultName(201), QStringLiteral("MCAL_NODE_NOT_EXISTEND"));
    EXPECT_EQ(CalResultName(999), QStringLiteral("ERROR"));
    EXPECT_EQ(SdoAbortText(0x06090011), QStringLiteral("Sub-index does not exist."));
    EXPECT_EQ(SdoAbortText(0x12345678), QString());
    EXPECT_EQ(AbortCodeField(0x06010002), QStringLiteral(" $(0601.0002) "));
    EXPECT_EQ(ObjectCodeName(9), QStringLiteral("RECORD"));
    EXPECT_EQ(ObjectCodeName(3), QStringLiteral("obj 3"));
    EXPECT_EQ(DataTypeName(23), QString());
    EXPECT_EQ(StandardObjectName(0x1011), QStringLiteral("Restore default parameters"));
    EXPECT_EQ(StandardObjectName(0x1250), QStringLiteral("Server SDO parameter"));
    // 0x1BFF still belongs to a range of indices sharing one name, while 0x1C00 just behind it has
    // none, so this pair pins the range's end.
    EXPECT_EQ(StandardObjectName(0x1BFF), QStringLiteral("Transmit PDO mapping parameter"));
    EXPECT_EQ(StandardObjectName(0x0007), QStringLiteral("UNSIGNED32"));
    EXPECT_EQ(StandardObjectName(0x1C00), QString());
    EXPECT_EQ(ShowDescription(0xA000), QStringLiteral("A000 Standardized interface profile"));
    // The combo's names and their codes, which are not each other's inverse.
    EXPECT_EQ(TypeNameTable(16), QStringLiteral("UNSIGNED64"));
    EXPECT_EQ(TypeNameTable(11), QStringLiteral("(gen)"));
    EXPECT_EQ(TypeNameTable(-1), QStringLiteral("(gen)"));
    EXPECT_EQ(TypeCodeFromName(QStringLiteral("BOOLEAN")), 2);
    // The short spelling INT64 has a code; the long INTEGER64 is not recognised and gives 0.
    EXPECT_EQ(TypeCodeFromName(QStringLiteral("INT64")), 17);
    EXPECT_EQ(TypeCodeFromName(QStringLiteral("INTEGER64")), 0);
    EXPECT_EQ(TypeCodeFromName(QStringLiteral("Bit String")), 100);
}

TEST(Bitrate, ButtonAndUnitOfEveryKindOfWord)
{
    struct Case {
        std::optional<uint32_t> word;
        const char* button;
        const char* unit;
        bool known;
        int kbit;
    };
    // The word's form picks the text. A small number is a table index: 16 gives 83.3, with kbit
    // cut to 83. 0x20000000 + 125000 carries the rate in bit/s, hence 125.0. 0x8000001C shows its
    // low 16 bits as four hex digits. Where no rate can be derived, kbit is 1000.
    const Case cases[] = {
        {2, "500.0", "kbit/s", true, 500},
        {0x40000000 | 16, "83.3", "kbit/s", true, 83},  // listen-only bit ignored
        {0x20000000 + 125000, "125.0", "kbit/s", true, 125},
        {15, "15", "Index", true, 1000},
        {0x8000001C, "001C", "BTR01", true, 1000},
        {0x00FFFFFD, "CAN FD", "", true, 1000},
        {VYLAN_NO_BAUDRATE, "Set...", "kbit/s", false, 1000},
        {std::nullopt, "Set...", "kbit/s", false, 1000},
    };
    for (const Case& c : cases) {
        const BitrateView view = bitrateViewOf(c.word, BitrateView{});
        // Names the case in a failure message; the last two share "Set..." and are told apart only
        // by their order.
        SCOPED_TRACE(c.button);
        EXPECT_EQ(view.buttonText, QString::fromLatin1(c.button));
        EXPECT_EQ(view.unitText, QString::fromLatin1(c.unit));
        EXPECT_EQ(view.known, c.known);
        EXPECT_EQ(view.unitEnabled, c.known);
        // Holds even for the case without a word: probed says that the rate was asked for, known
        // that there is one.
        EXPECT_TRUE(view.probed);
        EXPECT_EQ(view.kbit, c.kbit);
    }
}

// Goes the opposite way to the button texts: "83.3" leads back to index 16. A number outside the
// table, such as 77, and a text that is no number both give no index, which stays distinct from
// the valid index 0 of "1000".
TEST(Bitrate, DialogTextsSelectTableIndices)
{
    EXPECT_EQ(bitrateIndexFromText(QStringLiteral("83.3")), 16u);
    EXPECT_EQ(bitrateIndexFromText(QStringLiteral("1000")), 0u);
    EXPECT_EQ(bitrateIndexFromText(QStringLiteral("12.5")), 12u);
    EXPECT_EQ(bitrateIndexFromText(QStringLiteral("800.0")), 14u);
    EXPECT_EQ(bitrateIndexFromText(QStringLiteral("77")), std::nullopt);
    EXPECT_EQ(bitrateIndexFromText(QStringLiteral("fast")), std::nullopt);
    EXPECT_EQ(bitrateDialogText(125), QStringLiteral("125"));
    // The dialog's text for 100 ends in a dot, unlike the one for 125.
    EXPECT_EQ(bitrateDialogText(100), QStringLiteral("100."));
    EXPECT_EQ(bitrateChoices().size(), 16);
}

}  // namespace
}  // namespace dictora::test
