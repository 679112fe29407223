// Settings files: the factory file, round trips of every key, hostile
// files, and a file that cannot be created.

#include "engine_fixture.h"

#include "faultor/settings_file.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstring>
#include <random>
#include <unistd.h>

namespace {

using namespace faultor;

// A file that cannot be opened reads as an empty array, so a missing file and an empty one look
// the same here. A caller that compares two files has to check separately that at least one of
// them holds something.
QByteArray readFile(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An ASSERT ends only the function it stands in, and that function must return void. After a
// failed open the calling test therefore goes on, without the file. WriteOnly cuts an existing
// file to nothing first, and the QFile destructor flushes and closes it, so the bytes are on disk
// when the caller goes on.
void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(SettingsFiles, AFirstStartWritesTheFactoryDefaults)
{
    // Constructing the fixture is the first start: the defaults must already be on disk when the
    // next statement reads them.
    EngineOnStub tool;
    const QByteArray written = readFile(QStringLiteral("tvx_default.ini"));
    const QByteArray expected = readFile(QStringLiteral(FAULTOR_TEST_DATA "/factory_tvx_default.ini"));
    // Without this guard a wrong test data path would give an empty expectation, which an
    // unwritten settings file would match.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(written.toStdString(), expected.toStdString());
    EXPECT_FALSE(tool.engine->settingsModified());
    EXPECT_EQ(tool.engine->pattern(id::kTriggerBase).last, 5u);
    EXPECT_EQ(tool.engine->saveMenuText(), "Save...");
}

// Sets as many settings as possible to values other than the factory ones, saves them under a new
// name, opens that file in a second engine and saves it once more. A key that is written but not
// read, or read but not written, shows up as a factory value in the second engine or as a
// difference between the two files.
TEST(SettingsFiles, EveryKeyComesBack)
{
    // Carries the file's bytes from the first engine to the second, so it has to outlive the inner
    // scope.
    QByteArray saved;
    {
        EngineOnStub tool;
        tool.text(id::kTriggerBase + id::kFrameId, QStringLiteral("2000ABCD"));  // 29 bits
        tool.text(id::kTriggerBase + id::kFrameLen, QStringLiteral("3"));
        tool.text(id::kTriggerBase + id::kFrameData0, QStringLiteral("A5"));
        // Byte 1 is left blank between two filled ones: it must come back blank and not as 00,
        // while the single digit 7 comes back as two digits, 07.
        tool.text(id::kTriggerBase + id::kFrameData0 + 2, QStringLiteral("7"));
        tool.press(id::kTriggerBase + id::kGenerate);
        tool.control(id::kTriggerBase + id::kFirst, 4);
        tool.engine->doubleClickWaveform(id::TriggerWaveform, MouseButton::Right, 12, 30);  // don't care on bit 0
        tool.text(id::kTxBase + id::kFrameLen, QStringLiteral("10"));  // RTR, DLC 0
        tool.text(id::kTxBase + id::kFrameId, QStringLiteral("7FF"));
        tool.text(id::kTxBase + id::kFrameEcc, QStringLiteral("0B"));
        tool.press(id::kTxBase + id::kGenerate);
        tool.engine->doubleClickWaveform(id::TxWaveform, MouseButton::Right, 20, 30);  // force recessive
        tool.control(id::ModeManual, 1);
        tool.control(id::Offset, 2);
        tool.control(id::FromStart, 0);
        tool.control(id::FieldPosition, 5);
        tool.control(id::External0 + 2, 1);
        tool.control(id::ExternalInput, 0);
        tool.control(id::Repeat, 1);
        tool.control(id::RepeatCount, 9999);
        tool.control(id::ArmDelayed, 1);
        tool.control(id::ArmDelay, 17);
        tool.control(id::ActionDelayed, 1);
        tool.control(id::ActionDelay, 23);
        // Each item is dispatched once, which moves it off its factory state; the waveform
        // background, for one, starts checked and is expected unchecked after the reload.
        for (const int item : {menu::ShowIfs, menu::WaveformBackground, menu::ShowOverrun, menu::ShowRegisters,
                               menu::RelativeMicroseconds})
            tool.engine->MenuDispatch(item);
        tool.engine->LayoutWindow(120, 80, 1400, 0);
        // Maximising reports a width of 1920, but the file has to keep the normal width of 1400
        // next to the maximised state, or the window could not return to its old size.
        tool.engine->LayoutWindow(0, 0, 1920, kWindowMaximised);
        // The answer has no extension; the tool adds .ini, as the menu text and the file name
        // below show.
        tool.dialogs.answers = {QStringLiteral("scenario")};
        tool.engine->MenuDispatch(menu::SaveAs);
        EXPECT_EQ(tool.engine->saveMenuText(), "Save scenario.ini");
        saved = readFile(QStringLiteral("scenario.ini"));
    }
    EngineOnStub tool;
    writeFile(QStringLiteral("scenario.ini"), saved);
    tool.dialogs.answers = {QStringLiteral("scenario.ini")};
    tool.engine->MenuDispatch(menu::Open);
    const FaultorEngine& engine = *tool.engine;
    EXPECT_EQ(engine.control(id::kTriggerBase + id::kFrameId).text, "2000ABCD");
    EXPECT_EQ(engine.control(id::kTriggerBase + id::kFrameData0 + 1).text, "");
    EXPECT_EQ(engine.control(id::kTriggerBase + id::kFrameData0 + 2).text, "07");
    EXPECT_EQ(engine.control(id::kTxBase + id::kFrameLen).text, "10");
    EXPECT_EQ(engine.control(id::kTxBase + id::kFrameEcc).text, "0B");
    EXPECT_EQ(engine.control(id::kTriggerBase + id::kFirst).value, 4);
    EXPECT_TRUE(engine.control(id::ModeTimestamp).value) << "Manual is stored as timestamp mode";
    EXPECT_EQ(engine.control(id::FieldPosition).value, 5);
    // The count is usable only because the repeat setting came back as well; the number alone
    // would not enable it.
    EXPECT_TRUE(engine.control(id::RepeatCount).enabled);
    EXPECT_EQ(engine.control(id::RepeatCount).value, 9999);
    EXPECT_TRUE(engine.menuChecked(menu::RelativeMicroseconds));
    EXPECT_FALSE(engine.menuChecked(menu::WaveformBackground));
    EXPECT_EQ(engine.placement().state, kWindowMaximised);
    EXPECT_EQ(engine.placement().width, 1400);
    EXPECT_TRUE(bitOf(engine.pattern(id::kTriggerBase).dontCare.data(), 0));
    EXPECT_TRUE(bitOf(engine.pattern(id::kTxBase).forceRecessive.data(), 0));
    // Filling the controls from a file must not count as a change by the user.
    EXPECT_FALSE(engine.settingsModified());

    // Saved again, byte for byte the same file.
    tool.control(id::ModeManual, 1);
    // Manual was the mode at the first save but loads as timestamp mode, so it is chosen again
    // before this save.
    tool.engine->MenuDispatch(menu::Save);
    EXPECT_EQ(readFile(QStringLiteral("scenario.ini")).toStdString(), saved.toStdString());

    // The RTR frame generates the same bits again (saved without IFS bits).
    const PatternRecord before = engine.pattern(id::kTxBase);
    // The first engine switched this item after it had generated the TX frame, so the file holds
    // the switched state. Switching it again restores the state the frame was generated under;
    // otherwise the lengths would differ by the IFS bits.
    tool.engine->MenuDispatch(menu::ShowIfs);
    tool.press(id::kTxBase + id::kGenerate);
    EXPECT_EQ(engine.pattern(id::kTxBase).length, before.length);
    // 20 bytes hold all 160 bits a pattern can have, so the bits behind the frame's end are
    // compared too.
    EXPECT_EQ(std::memcmp(engine.pattern(id::kTxBase).layout.bits, before.layout.bits, 20), 0);
}

// One file breaks many rules at once: numbers too large, negative or beyond 64 bits, text where a
// number belongs, a window whose first bit lies behind its last, lines without a key, control
// bytes, a value of 100000 characters, both kinds of line end and a last line without any. Loading
// has to survive all of it and leave each setting in a usable state.
TEST(SettingsFiles, HostileFilesAreBroughtIntoRange)
{
    EngineOnStub tool;
    const QByteArray hostile = "[Frame Trigger]\r\nCAN_RAW_LEN = 999\r\nCAN_RAW_BIT_FIRST = 500\r\n"
                               "CAN_RAW_BIT_LAST = -3\r\nCAN_ORIG_LEN = 300\r\nCAN_ORIG_P_CRC = 250\r\n"
                               "CAN_RAW_BG_COL = 1\r\nCAN_ORIG_P_DATA_0 = 77\r\nCAN_CMSG_LEN = 8\r\n"
                               "CAN_RAW_BITS_AND_MASK_3 = 99999999999999999999\r\n"
                               "[Frame TX]\nCAN_RAW_LEN = 40\nCAN_RAW_BIT_FIRST = 30\nCAN_RAW_BIT_LAST = 20\n"
                               "CAN_ORIG_P_EOF = 41\nCAN_ORIG_LEN = 40\n= 3\n[\n==\n\x01\x02\xff\n"
                               "[Mode]\nTRIGGER_MODE = 99\nGAD_COMBO_FIELDPOS = 50\nGAD_COMBO_TIMESTAMP = -7\n"
                               "GAD_STR_TIMESTAMP = " +
                               QByteArray(100000, 'x') +
                               "\n[Options]\nGAD_SPIN_REPEAT = 123456\nGAD_SPIN_ARMDELAY = abc\n"
                               "[Window]\nWIN_SIZE_X = 99999\n[Menu]\nMEN_VIEW_EV_TS_MODE = 9";
    writeFile(QStringLiteral("hostile.ini"), hostile);
    tool.dialogs.answers = {QStringLiteral("hostile.ini")};
    tool.engine->MenuDispatch(menu::Open);
    const PatternRecord& trigger = tool.engine->pattern(id::kTriggerBase);
    // 999 is cut to the 160 bits of the array, so the highest index is 159. For the window of 500
    // to -3 only order and range are checked, not which bits it ends up with.
    EXPECT_EQ(trigger.length, 160u);
    EXPECT_LE(trigger.first, trigger.last);
    EXPECT_LE(trigger.last, 159u);
    EXPECT_EQ(trigger.layout.bit_count, 160);
    const PatternRecord& tx = tool.engine->pattern(id::kTxBase);
    EXPECT_LE(tx.first, tx.last);
    EXPECT_EQ(tx.layout.pos_eof, 0) << "beyond the bit count";
    // 50 and -7 lie outside their lists. Both become -1, no selection, and not the nearest entry.
    EXPECT_EQ(tool.engine->control(id::FieldPosition).value, -1);
    EXPECT_EQ(tool.engine->control(id::Offset).value, -1);
    // Mode 99 names no trigger mode, so the bit pattern mode is selected.
    EXPECT_TRUE(tool.engine->control(id::ModeBitpattern).value);
    // Numbers are cut to the limit, 123456 to 9999, while text such as abc reads as 0.
    EXPECT_EQ(tool.engine->control(id::RepeatCount).value, 9999);
    EXPECT_EQ(tool.engine->control(id::ArmDelay).value, 0);
    EXPECT_EQ(tool.engine->placement().width, kMaximumWidth);
    // What the tool does with them stays inside its arrays.
    for (int bit = 0; bit < 160; bit += 7)
        tool.engine->doubleClickWaveform(id::TriggerWaveform, MouseButton::Left, 10 + bit * 6, 30);
    // Configure only asks for a handle when none is open, so without this nothing would reach the
    // stub.
    tool.open();
    tool.press(id::Configure);
    tool.engine->MenuDispatch(menu::RelativeTicks);
    // The file asked for bits 30 to 20. The first bit is pulled down to the last, which leaves the
    // window 20..20 and a single bit to send.
    EXPECT_EQ(tool.stub->lastConfig.tx_bit_count, 1u) << "TX window 20..20 of 40 bits after the fix-up";
}

// Files of random lines over the tool's own keys and values from anywhere
// in the integer range: whatever they hold, the patterns stay inside their
// arrays and the tool keeps working with them.
TEST(SettingsFiles, RandomFilesKeepThePatternsInRange)
{
    EngineOnStub tool;
    const QByteArray factory = readFile(QStringLiteral("tvx_default.ini"));
    QList<QByteArray> keys;
    // Takes the text before " = " from each line of the factory file. Group headings and blank
    // lines have no such separator and drop out, and the carriage return left by the split goes
    // with the value.
    for (const QByteArray& line : factory.split('\n'))
        if (line.contains(" = "))
            keys.append(line.left(line.indexOf(" = ")));
    // A fixed seed gives the same sequence on each run, and the messages below print it with the
    // round, so a failing file can be built again.
    const unsigned seed = 20261218;
    std::mt19937 random(seed);
    // Values on both sides of the limits: 159 to 161 around the pattern size, then the ends of one
    // byte, two bytes and a signed 32-bit number, and one that needs more than 32 bits.
    const int64_t values[] = {0, 1, -1, 5, 159, 160, 161, 255, 256, 65535, 2147483647, -2147483648LL, 99999999999LL};
    for (int round = 0; round < 60; ++round) {
        QByteArray file;
        // Keys are drawn from the whole list for each group, so a file also holds keys under the
        // wrong heading and the same key several times.
        for (const char* group : {"Frame Trigger", "Frame TX", "Mode", "Options", "Menu", "Window"}) {
            file += QByteArray("[") + group + "]\r\n";
            for (int line = 0; line < 40; ++line) {
                // The remainder needs at least one key in the list, that is, a factory file that
                // was really read.
                const QByteArray& key = keys[int(random() % unsigned(keys.size()))];
                // About one value in three comes from the table; the others run from 0 to 199 and
                // so fall on both sides of 160.
                const int64_t value =
                    random() % 3 == 0 ? values[random() % std::size(values)] : int64_t(random() % 200);
                file += key + " = " + QByteArray::number(qint64(value)) + "\r\n";
            }
        }
        writeFile(QStringLiteral("random.ini"), file);
        tool.dialogs.answers = {QStringLiteral("random.ini")};
        // The same engine loads all 60 files, so what one round leaves behind is the starting
        // point of the next.
        tool.engine->MenuDispatch(menu::Open);
        for (const int base : {id::kTriggerBase, id::kTxBase}) {
            const PatternRecord& pattern = tool.engine->pattern(base);
            ASSERT_LE(pattern.length, 160u) << "seed " << seed << " round " << round;
            ASSERT_LE(pattern.first, pattern.last) << "seed " << seed << " round " << round;
            ASSERT_LE(pattern.last, 159u) << "seed " << seed << " round " << round;
            ASSERT_LE(pattern.layout.bit_count, 160) << "seed " << seed << " round " << round;
        }
        // From here on the loaded values are put to use: a click, an added bit, three examples, a
        // configuration, a swap and a save. Only the checks at the top of the next round look at
        // patterns again, after a new file.
        tool.engine->doubleClickWaveform(id::TriggerWaveform, MouseButton::Right, 500, 30);
        tool.press(id::kTxBase + id::kAddBit);
        tool.control(id::Presets, 4);
        tool.control(id::Presets, 6);
        tool.control(id::Presets, 8);
        tool.open();
        tool.press(id::Configure);
        tool.engine->MenuDispatch(menu::SwapWaveforms);
        tool.engine->MenuDispatch(menu::Save);
    }
}

// The default file exists since the first start. Opening it while the unit runs must send one stop
// and one close, and the button must offer Open again.
TEST(SettingsFiles, OpeningAFileStopsAndClosesARunningUnit)
{
    EngineOnStub tool;
    tool.open();
    tool.press(id::Start);
    tool.dialogs.answers = {QStringLiteral("tvx_default.ini")};
    tool.engine->MenuDispatch(menu::Open);
    EXPECT_EQ(tool.stub->stops, 1u);
    EXPECT_EQ(tool.stub->closes, 1u);
    EXPECT_EQ(tool.engine->control(id::Open).text, "Open");
    // The default file gets the menu text of a first start; its name is not shown as that of other
    // files is.
    EXPECT_EQ(tool.engine->saveMenuText(), "Save...");
}

TEST(SettingsFiles, AFileThatCannotBeCreatedIsReported)
{
    EngineOnStub tool;
    tool.control(id::Repeat, 1);
    // The rest relies on there being an unsaved change: it must survive the failed save, and
    // quitting has nothing to offer without it.
    ASSERT_TRUE(tool.engine->settingsModified());
    tool.dialogs.answers = {QStringLiteral("/nonexistent/folder/lost.ini")};
    tool.engine->MenuDispatch(menu::SaveAs);
    EXPECT_EQ(tool.dialogs.boxes, QStringList{"Error: Cannot create \"/nonexistent/folder/lost.ini\"."});
    EXPECT_TRUE(tool.engine->settingsModified());
    // Quitting offers to save again and stays when that fails too.
    tool.dialogs.boxes.clear();
    // Taking the write permission off the folder keeps new files from being created in it, while
    // the execute permission still lets paths through it resolve.
    std::filesystem::permissions(tool.folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const bool quit = tool.engine->QuitPrompt();
    // Restored before the result is looked at, so that whatever follows can write to the folder
    // again.
    std::filesystem::permissions(tool.folder, std::filesystem::perms::owner_all);
    if (::geteuid() != 0) {  // root writes anyway
        EXPECT_FALSE(quit);
        EXPECT_TRUE(tool.engine->running());
    }
}

TEST(SettingsFiles, TxPatternExport)
{
    EngineOnStub tool;
    // The window is bits 0 to 2, all set dominant next. One click each then turns bits 1 and 2
    // recessive, which gives 0 1 1.
    tool.control(id::kTxBase + id::kLast, 2);
    tool.press(id::kTxBase + id::kDominant);
    tool.engine->doubleClickWaveform(id::TxWaveform, MouseButton::Left,
                                     tool.engine->pattern(id::kTxBase).cells[1].x + 1, 30);
    tool.engine->doubleClickWaveform(id::TxWaveform, MouseButton::Left,
                                     tool.engine->pattern(id::kTxBase).cells[2].x + 1, 30);
    // The dialogs take the answers in order, first the tq per bit, then the file name. With 3 tq
    // each bit is written three times, so 0 1 1 becomes 000 111 111.
    tool.dialogs.answers = {QStringLiteral("3"), QStringLiteral("bits")};
    tool.engine->MenuDispatch(menu::ExportTx);
    EXPECT_EQ(readFile(QStringLiteral("bits.txp")), "000111111");
    for (const char* bad : {"0", "1001", "x"}) {
        // The second answer is there in case the tool asks for a name in spite of the bad tq;
        // other.txp would then exist, which is checked below.
        tool.dialogs.answers = {QLatin1String(bad), QStringLiteral("other")};
        tool.engine->MenuDispatch(menu::ExportTx);
    }
    // The text x reads as 0, so the third message names 0 and not what was typed.
    EXPECT_EQ(tool.dialogs.boxes,
              (QStringList{"Error: Invalid tq \"0\".", "Error: Invalid tq \"1001\".", "Error: Invalid tq \"0\"."}));
    EXPECT_FALSE(QFile::exists(QStringLiteral("other.txp")));
    tool.dialogs.answers = {QStringLiteral("1"), QStringLiteral("/nonexistent/x.txp")};
    tool.engine->MenuDispatch(menu::ExportTx);
    EXPECT_EQ(tool.dialogs.boxes.last(), "Error: Cannot create \"/nonexistent/x.txp\".");
}

}  // namespace
