/*
 * Checks the tree the parser builds from well-formed input: messages, signals, multiplexor groups,
 * senders and receivers, comments, value descriptions and pooled texts. Each test parses a corpus
 * file or a literal with the flags it is about, then compares fields or flattened lists against
 * expected values. Order is part of the expectation, since the same file is read in file order
 * without the sort flags and in a defined order with them. Texts pass through a helper that shows
 * null as "<null>", so an absent text differs from an empty one.
 */
#include "dbc_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace dbc_test;

namespace {

// One row of the signal table. The flags are compared as a whole, so an unexpected extra bit fails
// too, and receivers must match in order.
struct ExpectedSignal {
    uint32_t messageId;
    const char* name;
    uint32_t flags;
    uint32_t startBit;
    uint32_t length;
    double factor, offset, minimum, maximum;
    const char* unit;
    uint32_t valueType;
    std::vector<std::string> receivers;
};

TEST(DbcParserRecords, ReadsLayoutScalingAndValueTypesOfEverySignal)
{
    const Database db = parseFile(corpusPath("signals.dbc"), kDbcParseKeepNodes);
    ASSERT_TRUE(db);
    EXPECT_EQ(DbcGetErrorText(db.get()), nullptr);

    // A flag left out states the opposite property. The limits follow from length and scaling: Rpm
    // has 16 unsigned bits, so 65535 * 0.25 = 16383.75, while Torque has 12 signed bits, so -2048
    // * 0.5 = -1024 and 2047 * 0.5 = 1023.5.
    constexpr uint32_t intel = kDbcSignalIntel, unsig = kDbcSignalUnsigned;
    const ExpectedSignal expected[] = {
        {291, "Rpm", intel | unsig, 0, 16, 0.25, 0, 0, 16383.75, "rpm", 0, {"Gateway", "Dash"}},
        {291, "CoolantTemp", intel, 16, 8, 1, -40, -40, 87, "degC", 0, {"Dash"}},
        {291, "Torque", 0, 39, 12, 0.5, 0, -1024, 1023.5, "Nm", 0, {}},
        {291, "Status", unsig, 55, 4, 1, 0, 0, 15, "<null>", 0, {"Gateway"}},
        {0x98FEF100, "FloatValue", intel, 0, 32, 1, 0, 0, 0, "<null>", kDbcValueTypeFloat, {"Dash"}},
        {0x98FEF100, "Flag", intel | unsig, 32, 1, 1, 0, 0, 1, "<null>", 0, {"Dash"}},
        {1024, "DoubleValue", 0, 7, 64, 2, 1.5, -1e308, 1e308, "m", kDbcValueTypeDouble, {"Dash"}},
    };
    for (const ExpectedSignal& want : expected) {
        // Names the signal in each failure, as all rows share the same checks.
        SCOPED_TRACE(want.name);
        const DbcMessage* msg = message(*db, want.messageId);
        ASSERT_NE(msg, nullptr);
        const DbcSignal* sig = signal(*msg, want.name);
        ASSERT_NE(sig, nullptr);
        EXPECT_EQ(sig->flags, want.flags);
        EXPECT_EQ(sig->multiplexerValue, kDbcNotMultiplexed);
        EXPECT_EQ(sig->startBit, want.startBit);
        EXPECT_EQ(sig->length, want.length);
        EXPECT_DOUBLE_EQ(sig->factor, want.factor);
        EXPECT_DOUBLE_EQ(sig->offset, want.offset);
        EXPECT_DOUBLE_EQ(sig->minimum, want.minimum);
        EXPECT_DOUBLE_EQ(sig->maximum, want.maximum);
        EXPECT_EQ(text(sig->unit), want.unit);
        EXPECT_EQ(sig->valueType, want.valueType);
        // The receiver list holds plain strings, hence const char as the record type.
        std::vector<std::string> receivers;
        for (const char* receiver : items<const char>(sig->receivers))
            receivers.push_back(receiver);
        EXPECT_EQ(receivers, want.receivers);
    }

    // No sort flag was given, so the indexes below follow the file: 291, then 0x98FEF100, then
    // 1024.
    const std::vector<DbcMessage*> messages = items<DbcMessage>(db->messages);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(text(messages[0]->name), "EngineStatus");
    EXPECT_EQ(messages[0]->length, 8u);
    EXPECT_EQ(text(messages[0]->sender), "Engine");
    // 0x98FEF100 is 0x18FEF100 with bit 31 set; the parser leaves that bit in the stored
    // identifier.
    EXPECT_EQ(messages[1]->id, 0x98FEF100u) << "extended identifiers keep bit 31";
    EXPECT_EQ(text(messages[2]->sender), "<null>") << "Vector__XXX is no sender";
}

// Without kDbcParseKeepNodes both fields stay null, although the same file names senders and
// receivers, as the test above shows.
TEST(DbcParserRecords, SendersAndReceiversOnlyWhenAsked)
{
    const Database db = parseFile(corpusPath("signals.dbc"));
    ASSERT_TRUE(db);
    const DbcMessage* msg = message(*db, 291);
    EXPECT_EQ(msg->sender, nullptr);
    EXPECT_EQ(signal(*msg, "Rpm")->receivers, nullptr);
}

// Taken as a signed number, 0x98FEF100 would be negative and come first; as an unsigned one it
// belongs last.
TEST(DbcParserRecords, SortsMessagesByUnsignedIdentifier)
{
    const Database db = parseFile(corpusPath("signals.dbc"), kDbcParseSortMessages);
    std::vector<uint32_t> ids;
    for (const DbcMessage* msg : items<DbcMessage>(db->messages))
        ids.push_back(msg->id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{291, 1024, 0x98FEF100}));
}

// The multiplexor is listed in every group of its message, so a reader of a single group finds it
// there as well. Layouts give one entry per group and signal, which is why Page appears three
// times.
TEST(DbcParserRecords, MultiplexorJoinsEveryGroup)
{
    const Database plain = parseFile(corpusPath("multiplexed.dbc"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(DbcGetErrorText(plain.get()), nullptr);
    const DbcMessage* muxed = message(*plain, 512);
    ASSERT_NE(muxed->multiplexor, nullptr);
    EXPECT_EQ(text(muxed->multiplexor->name), "Page");
    EXPECT_EQ(muxed->multiplexor->flags & kDbcSignalMultiplexor, kDbcSignalMultiplexor);
    // Unsorted, the numbered groups come before the one that applies to all frames, and the
    // multiplexor closes each group.
    EXPECT_EQ(layout(*muxed), (std::vector<std::string>{"Voltage@1", "Level@1", "Page@1", "Current@2", "Page@2",
                                                        "Alive@always", "Page@always"}));
    EXPECT_EQ(signal(*muxed, "Voltage")->multiplexerValue, 1);

    // A message of nothing but its multiplexor still gets the group that holds it.
    EXPECT_EQ(layout(*message(*plain, 514)), (std::vector<std::string>{"Sel@always"}));

    // The deep sort moves the group for all frames to the front and orders the signals within each
    // group too.
    const Database sorted = parseFile(corpusPath("multiplexed.dbc"), kDbcParseSortDeep);
    EXPECT_EQ(layout(*message(*sorted, 512)),
              (std::vector<std::string>{"Page@always", "Alive@always", "Page@1", "Voltage@1", "Level@1", "Page@2",
                                        "Current@2"}));
}

// When a message declares two multiplexors, the later one wins. The earlier one loses its
// multiplexor flag but keeps its value descriptions and moves to the group for all frames.
TEST(DbcParserRecords, EarlierMultiplexorOfAMessageStaysAsPlainSignal)
{
    const Database db = parseFile(corpusPath("multiplexed.dbc"), kDbcParseSortDeep);
    const DbcMessage* msg = message(*db, 513);
    EXPECT_EQ(text(msg->multiplexor->name), "Second");
    const DbcSignal* first = signal(*msg, "First");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->flags & kDbcSignalMultiplexor, 0u);
    EXPECT_EQ(text(DbcFindValueText(first->valueDescs, 1, 0xF)), "one");
    EXPECT_EQ(layout(*msg), (std::vector<std::string>{"First@always", "Second@always", "Second@5", "Payload@5"}));
    // Freeing the database (and the leak checker at exit) proves both are owned once.
}

// Parsed with the deep sort, so the value lists below are expected in ascending order, not in that
// of the file.
TEST(DbcParserRecords, CommentsValueDescriptionsAndWindows1252Texts)
{
    const Database db = parseFile(corpusPath("annotations.dbc"), kDbcParseSortDeep);
    ASSERT_TRUE(db);
    EXPECT_EQ(DbcGetErrorText(db.get()), nullptr);
    const DbcMessage* lights = message(*db, 100);
    const DbcMessage* cabin = message(*db, 101);
    // Both messages are dereferenced from here on, so a missing one has to end the test first.
    ASSERT_TRUE(lights && cabin);

    // An escaped quote belongs to the text; a comment over two lines is kept whole.
    EXPECT_EQ(text(lights->comment), "Light control \"front\" unit");
    EXPECT_EQ(text(signal(*lights, "Headlight")->comment), "State of the headlight");
    EXPECT_EQ(text(signal(*lights, "Offset8")->comment), "first line\nsecond line");
    EXPECT_EQ(text(signal(*lights, "Raw32")->comment), "<null>") << "empty comments are dropped";

    // Texts keep their Windows-1252 bytes and are not converted to UTF-8: 0xFC is u with diaeresis
    // and 0x80 the euro sign.
    EXPECT_EQ(text(cabin->name), "K\xFChlung");
    EXPECT_EQ(text(cabin->comment), "Kosten \x80 f\xFCr K\xFChlung");
    const DbcSignal* temp = signal(*cabin, "Temp");
    // The literal is split because C is a hexadecimal digit: written in one piece, the compiler
    // would read it as part of the escape.
    EXPECT_EQ(text(temp->unit), "\xB0"
                                "C");
    EXPECT_EQ(text(temp->comment), "Innentemperatur in \xB0"
                                   "C");

    // Pairs each value with its text in list order, so a comparison checks order, values and texts
    // at once.
    auto values = [](const DbcSignal* sig) {
        std::vector<std::pair<uint32_t, std::string>> result;
        for (const DbcValueDesc* desc : items<DbcValueDesc>(sig->valueDescs))
            result.emplace_back(desc->value, text(desc->text));
        return result;
    };
    using Values = std::vector<std::pair<uint32_t, std::string>>;
    // Value 2 has no text but keeps its entry, unlike an empty comment, which leaves no trace.
    EXPECT_EQ(values(signal(*lights, "Headlight")),
              (Values{{0, "Off"}, {1, "Low beam"}, {2, "<null>"}, {3, "High beam"}}));
    // Values are held as unsigned numbers: -1 in eight bits is 255 and therefore sorts after 127.
    EXPECT_EQ(values(signal(*lights, "Offset8")), (Values{{127, "Max"}, {255, "Minus one"}}));
    EXPECT_EQ(values(signal(*lights, "Raw32")), (Values{{0xFFFFFFFF, "All ones"}}));
    EXPECT_EQ(values(temp), (Values{{0, "K\xE4lte"}}));
}

// The counterpart of the sorted check above: the same Headlight list comes out as 3, 0, 1, 2 when
// no flag asks for sorting.
TEST(DbcParserRecords, ValueDescriptionsKeepFileOrderWithoutSorting)
{
    const Database db = parseFile(corpusPath("annotations.dbc"));
    std::vector<uint32_t> order;
    for (const DbcValueDesc* desc : items<DbcValueDesc>(signal(*message(*db, 100), "Headlight")->valueDescs))
        order.push_back(desc->value);
    EXPECT_EQ(order, (std::vector<uint32_t>{3, 0, 1, 2}));
}

// The m3 after the name becomes multiplexer value 3, and the exact flag comparison shows that such
// a signal is not marked as a multiplexor itself.
TEST(DbcParserRecords, MultiplexedSignalWithScalingUnitAndReceiver)
{
    const Database db = parseText("BO_ 7 M: 8 ECU0\n"
                                  " SG_ Sel M : 0|8@1+ (1,0) [0|255] \"\" ECU1\n"
                                  " SG_ S1 m3 : 8|8@1+ (0.5,-10) [0|100] \"km/h\" ECU1\n",
                                  kDbcParseKeepNodes);
    const DbcSignal* s1 = signal(*message(*db, 7), "S1");
    ASSERT_NE(s1, nullptr);
    EXPECT_EQ(s1->flags, kDbcSignalIntel | kDbcSignalUnsigned);
    EXPECT_EQ(s1->multiplexerValue, 3);
    EXPECT_EQ(s1->startBit, 8u);
    EXPECT_EQ(s1->length, 8u);
    // Plain equality is enough, since 0.5 and -10 have exact binary representations.
    EXPECT_EQ(s1->factor, 0.5);
    EXPECT_EQ(s1->offset, -10.0);
    EXPECT_EQ(text(s1->unit), "km/h");
    // Must stop the test on a wrong count, because the next line indexes the list.
    ASSERT_EQ(DbcCount(s1->receivers), 1u);
    EXPECT_STREQ(static_cast<const char*>(s1->receivers[0]), "ECU1");
}

// Compares pointers, not characters: two messages and a signal called Same must share one copy.
TEST(DbcParserRecords, EqualTextsSharePooledCopy)
{
    const Database db = parseText("BO_ 1 Same: 8 N\n"
                                  " SG_ Same : 0|8@1+ (1,0) [0|255] \"\" N\n"
                                  "BO_ 2 Same: 8 N\n"
                                  " SG_ Other : 0|8@1+ (1,0) [0|255] \"\" N\n");
    const std::vector<DbcMessage*> messages = items<DbcMessage>(db->messages);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]->name, messages[1]->name);
    EXPECT_EQ(messages[0]->name, signal(*messages[0], "Same")->name);
    // The pool lists each text once, in order of first use. Node N is absent because nodes were
    // not asked for, and the empty units add no entry either.
    std::vector<std::string> pool;
    for (const char* pooled : items<const char>(DbcGetStringPool(db.get())))
        pool.push_back(pooled);
    EXPECT_EQ(pool, (std::vector<std::string>{"Same", "Other"}));
}

// The second SIG_VALTYPE_ line for A has no number and must leave the signal an integer, despite
// the type given before it. The last line names a signal the message lacks, which must not count
// as an error.
TEST(DbcParserRecords, ValueTypeWithoutTypeIsInteger)
{
    const Database db = parseText("BO_ 1 M: 8 N\n"
                                  " SG_ A : 0|32@1- (1,0) [0|0] \"\" N\n"
                                  "SIG_VALTYPE_ 1 A : 2;\n"
                                  "SIG_VALTYPE_ 1 A :\n"
                                  "SIG_VALTYPE_ 1 Missing : 1;\n");
    EXPECT_EQ(DbcGetErrorText(db.get()), nullptr);
    EXPECT_EQ(signal(*message(*db, 1), "A")->valueType, kDbcValueTypeInteger);
}

}  // namespace
