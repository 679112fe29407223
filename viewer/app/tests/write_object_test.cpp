// Writes from the Write Object dialog to a node of our own, byte by byte,
// and what the main dialog's row shows afterwards.

#include "dictora_dlg.h"
#include "node_suite.h"
#include "write_object.h"
#include "write_object_dlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace dictora::test {
namespace {

constexpr int kNode = 11;

// Drives the real dialog against the node. write() notes how many lines the node had logged, and
// lastNodeLine() uses that count to find the line the write caused, so call them in that order.
class WriteObject : public EngineOnNode {
protected:
    // Runs once for the suite, so the tests share one node and what it has stored.
    static void SetUpTestSuite() { startNode(kNode); }
    // Writes value as type to subindex sub of index; the result text.
    QString write(uint32_t index, int sub, const QString& type, const QString& value, bool readBack = true)
    {
        // Taken before the write: this count is also the position at which the next line will
        // stand.
        served_ = node_->lines().size();
        engine.setIndex(index);
        bool back = readBack;
        CWriteObjectDlg dialog(engine, sub, write_object::Prepared{}, back, {});
        dialog.findChild<QComboBox*>(QStringLiteral("control1014"))->setCurrentText(type);
        dialog.findChild<QLineEdit*>(QStringLiteral("control1026"))->setText(value);
        // The handler is called directly, without showing the dialog, and the result text is read
        // as soon as it returns.
        dialog.OnWrite();
        return dialog.resultText();
    }
    // The node's line of the last write.
    std::string lastNodeLine() const
    {
        // Waits for the one new line. If it does not come, the empty string makes the comparison
        // fail instead of indexing past the end.
        const auto lines = node_->linesOnceThere(served_ + 1);
        return lines.size() > served_ ? lines[served_] : std::string();
    }
    size_t served_ = 0;
};

TEST_F(WriteObject, EachTypeSendsItsBytes)
{
    struct Case {
        uint32_t index;
        const char* type;
        const char* value;
        const char* frame;  // what the node took
    };
    // Values go out lowest byte first: 1000 is 0x03E8 and is sent as E8 03. A value too wide for
    // its type is cut to its low bytes, so 0x1234 as UNSIGNED8 sends 34. FLOAT takes a number or,
    // with 0x, the bit pattern itself: 1.5 sends 0x3FC00000, while 0x3F800000 is sent as it
    // stands. The type "(gen)" sends 7 as a single byte.
    const Case cases[] = {
        {0x1017, "UNSIGNED16", "1000", "download 1017 00 E8 03 0"},
        {0x2000, "UNSIGNED8", "0x1234", "download 2000 00 34 0"},
        {0x2000, "INTEGER16", "-2", "download 2000 00 FE FF 0"},
        {0x2000, "UNSIGNED32", "0x12345678", "download 2000 00 78 56 34 12 0"},
        {0x2000, "INTEGER32", "-1", "download 2000 00 FF FF FF FF 0"},
        {0x2001, "UNSIGNED64", "0x0102030405060708", "download 2001 00 08 07 06 05 04 03 02 01 0"},
        {0x2000, "FLOAT", "1.5", "download 2000 00 00 00 C0 3F 0"},
        {0x2000, "FLOAT", "0x3F800000", "download 2000 00 00 00 80 3F 0"},
        {0x2003, "Visible String", "Hello, node", "download 2003 00 48 65 6C 6C 6F 2C 20 6E 6F 64 65 0"},
        {0x2000, "(gen)", "7", "download 2000 00 07 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(write(c.index, 0, QString::fromLatin1(c.type), QString::fromLatin1(c.value)),
                  QStringLiteral("SUCCESS"));
        EXPECT_EQ(lastNodeLine(), c.frame);
    }
}

TEST_F(WriteObject, AbortsAndRefusals)
{
    // The node logs a refused write a moment after it answered: each write
    // waits for its line, so that the next one counts it.
    EXPECT_EQ(write(0x2007, 0, QStringLiteral("UNSIGNED16"), QStringLiteral("1")),
              QStringLiteral("ABORT $(0601.0002) - Attempt to write a read only object."));
    // Without this wait a late line of the first write would be taken for that of the second.
    ASSERT_EQ(node_->linesOnceThere(served_ + 1).size(), served_ + 1);
    EXPECT_EQ(write(0x2000, 9, QStringLiteral("UNSIGNED8"), QStringLiteral("1")),
              QStringLiteral("ABORT $(0609.0011) - Sub-index does not exist."));
    // The baseline for the end of the test: the two refused inputs below must not add a line.
    const size_t lines = node_->linesOnceThere(served_ + 1).size();
    ASSERT_EQ(lines, served_ + 1);
    // A subindex beyond 255 and a text beyond the buffer send nothing.
    engine.setIndex(0x2000);
    bool back = true;
    // Built by hand because write() passes the subindex as a number and leaves its field alone;
    // here 300 is typed into that field.
    CWriteObjectDlg dialog(engine, 0, write_object::Prepared{}, back, {});
    dialog.findChild<QLineEdit*>(QStringLiteral("control1025"))->setText(QStringLiteral("300"));
    dialog.OnWrite();
    EXPECT_EQ(dialog.resultText(), QStringLiteral("?"));
    // 1025 characters are one more than the transfer buffer of kSdoBufferSize holds.
    EXPECT_EQ(write(0x2003, 0, QStringLiteral("Visible String"), QString(1025, QLatin1Char('x'))), QStringLiteral("?"));
    EXPECT_EQ(node_->lines().size(), lines);
}

TEST_F(WriteObject, TheSignatureOfStoreParametersIsOffered)
{
    // The row was shown as UNSIGNED32 and its text is "save all", yet for 0x1010 the dialog is
    // offered the string "save", the signature that CiA 301 asks for to store parameters.
    const write_object::Prepared prepared =
        write_object::prepare(QStringLiteral("00000003"), QStringLiteral("save all"), 0x1010, 1, kTypeUnsigned32);
    EXPECT_EQ(prepared.type, kTypeVisibleString);
    EXPECT_EQ(write_object::valueFor(prepared, prepared.type), QStringLiteral("save"));
    EXPECT_EQ(write(0x1010, 1, QStringLiteral("Visible String"), QStringLiteral("save")), QStringLiteral("SUCCESS"));
    EXPECT_EQ(lastNodeLine(), "download 1010 01 73 61 76 65 0");

    // An ordinary row keeps its value in both readings: the bits 3FC00000 are offered as
    // hexadecimal and as the float 1.5.
    const write_object::Prepared floating =
        write_object::prepare(QStringLiteral("3FC00000"), QStringLiteral("...?"), 0x2004, 0, kTypeUnsigned32);
    EXPECT_EQ(floating.hexText, QStringLiteral("0x3FC00000"));
    EXPECT_EQ(floating.floatText, QStringLiteral("1.500000"));
    // A failure row offers nothing.
    EXPECT_EQ(write_object::prepare(QStringLiteral("..............."), QStringLiteral("ABORT"), 0x2000, 0, 0).hexText,
              QString());
}

TEST_F(WriteObject, TheMainDialogShowsTheRowReadBackOrAsWritten)
{
    CommandLineSettings settings;
    CDictoraDlg dialog(settings, kNet, kNode);
    dialog.engine().setIndex(0x1017);
    // Fills the list first, so that row 0 exists for the refreshes below.
    dialog.engine().ReadIndex(kReadStopAtFailure);

    // This record is only shown, not sent: the bytes 10 27 are 0x2710, or 10000, while the node
    // keeps its own value. In the text column 0x10 is not printable and becomes a dot, and 0x27 is
    // the apostrophe.
    WrittenSubindexRecord written;
    written.length = 2;
    written.data[0] = 0x10;
    written.data[1] = 0x27;
    dialog.OnRefreshSubindex(0, &written);
    EXPECT_EQ(dialog.engine().list().text(0, kColLongUnsigned), QStringLiteral("      10000 "));
    EXPECT_EQ(dialog.engine().list().text(0, kColText), QStringLiteral("[WRITE] .'"));

    // Without a record the row is read from the node again: 0x3E8 is the node's 1000, so the 10000
    // shown before is gone.
    dialog.OnRefreshSubindex(0, nullptr);
    EXPECT_EQ(dialog.engine().list().text(0, kColHex), QStringLiteral("000003E8"));
}

}  // namespace
}  // namespace dictora::test
