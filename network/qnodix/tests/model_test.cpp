// The device list's and the property editor's texts, the parsers and the
// options an apply sends: plain functions, no window, no network.

#include "about_text.h"
#include "apply_options.h"
#include "device_texts.h"
#include "message_handler.h"
#include "property_texts.h"
#include "stderr_capture.h"

#include <QtTest>

class ModelTest : public QObject {
    Q_OBJECT

private slots:
    void deviceColumns();
    void valueTextsAndNames();
    void numbersAddressesAndMacs();
    void applyOptionsFromRows();
    void aboutTextShowsTheVersions();
    void messageHandlerFormats();
};

void ModelTest::deviceColumns()
{
    // A name of up to 63 characters is shown whole. From 64 on it is cut to 60 and given three
    // dots, so the column holds 63 again: 64 and 70 letters end up as the same text.
    QCOMPARE(deviceNameColumn(std::nullopt), QStringLiteral("unknown"));
    QCOMPARE(deviceNameColumn(QString(63, 'n')), QString(63, 'n'));
    QCOMPARE(deviceNameColumn(QString(64, 'n')), QString(60, 'n') + "...");
    QCOMPARE(deviceNameColumn(QString(70, 'n')), QString(60, 'n') + "...");

    // The zero and single-digit bytes show that each part is padded to two digits. The device list
    // writes them in capitals, while the property editor's valueText uses small letters.
    const MacAddress mac = {0x02, 0xAB, 0, 0x10, 0xFF, 0x01};
    QCOMPARE(deviceSummaryColumn(QStringLiteral("ORV-1"), QStringLiteral("SN-7"), mac),
             QStringLiteral("ORV-1 (ser#: SN-7 mac: 02:AB:00:10:FF:01)"));
    QCOMPARE(deviceSummaryColumn(std::nullopt, std::nullopt, mac),
             QStringLiteral("unknown (ser#: ??? mac: 02:AB:00:10:FF:01)"));
}

void ModelTest::valueTextsAndNames()
{
    const uint32_t number = 42;
    // valueText takes the number in the machine's own byte order, so the test copies it from
    // memory instead of spelling the bytes out. An apply sends numbers high byte first.
    const QByteArray hostOrder(reinterpret_cast<const char*>(&number), 4);
    QCOMPARE(valueText(NODIX_VT_STRING, QByteArray("abc\0", 4)), QStringLiteral("abc"));
    // The single byte 0xE9 is not valid UTF-8 here, so the text must be read as Latin-1.
    QCOMPARE(valueText(NODIX_VT_STRING, QByteArray("caf\xe9\0", 5)), QStringLiteral("caf\u00e9"));
    QCOMPARE(valueText(NODIX_VT_IPV4, QByteArray("\xc0\x00\x02\x0a", 4)), QStringLiteral("192.0.2.10"));
    QCOMPARE(valueText(NODIX_VT_UINT32, hostOrder), QStringLiteral("42 (0x0000002a)"));
    QCOMPARE(valueText(NODIX_VT_MAC, QByteArray("\x02\xab\x00\x10\xff\x01", 6)), QStringLiteral("02:ab:00:10:ff:01"));
    // A type it doesn't know and an address of the wrong length give the same placeholder.
    QCOMPARE(valueText(9, QByteArray("\x01\x02", 2)), QStringLiteral("? ? ?"));
    QCOMPARE(valueText(NODIX_VT_IPV4, QByteArray("\x01", 1)), QStringLiteral("? ? ?"));

    QCOMPARE(optionName(NODIX_OPT_IPADDR), QStringLiteral("IP-address"));
    QCOMPARE(optionName(NODIX_OPT_IPADDR | FLAG_NEW), QStringLiteral("Configured IP-address"));
    QCOMPARE(optionName(NODIX_OPT_ORDERNO), QStringLiteral("Devicetype / Order-No."));
    QCOMPARE(optionName(NODIX_OPT_MAC), QStringLiteral("MAC"));
    QCOMPARE(optionName(6), QStringLiteral("!!!NODIX_OPT_UNKNOWN!!!"));
}

void ModelTest::numbersAddressesAndMacs()
{
    QCOMPARE(parseNumber("0x10"), std::optional<uint32_t>(16));
    QCOMPARE(parseNumber("16"), std::optional<uint32_t>(16));
    QCOMPARE(parseNumber("4294967295"), std::optional<uint32_t>(0xFFFFFFFF));
    QCOMPARE(parseNumber("42 (0x0000002a)"), std::optional<uint32_t>(42));  // as the editor shows it
    // Signs, leading blanks and trailing letters are refused, 4294967296 is one more than 32 bits
    // hold, and the hexadecimal part must agree with the decimal one: 42 is 0x2a, not 0x2b.
    for (const char* refused : {"1x", "", "-1", "4294967296", "0x", " 16", "42 (0x0000002b)"})
        QVERIFY2(!parseNumber(refused), refused);

    QCOMPARE(parseIPv4("192.0.2.1"), std::optional<QByteArray>(QByteArray("\xc0\x00\x02\x01", 4)));
    for (const char* refused : {"192.0.2", "256.0.0.1", "a.b.c.d", "", "255.255.255.255x"})
        QVERIFY2(!parseIPv4(refused), refused);

    // One digit per part is enough, but three are too many: 100 in hexadecimal is 256.
    QCOMPARE(parseMac("2:ab:0:10:ff:1"), std::optional<MacAddress>(MacAddress{0x02, 0xAB, 0, 0x10, 0xFF, 0x01}));
    for (const char* refused : {"02:ab:00:10:ff:100", "02:ab:00:10:ff", "02:ab:00:10:ff:01:02", "02:ab:00:10:ff:zz"})
        QVERIFY2(!parseMac(refused), refused);
}

namespace {

PropertyRow row(const QString& name, int id, int type, const QString& configured, int subid = 0)
{
    PropertyRow row;
    row.name = name;
    row.id = id;
    row.subid = subid;
    row.valueType = type;
    row.configured = configured;
    return row;
}

// Lays each option out as its four description bytes followed by its data. The padding seen in a
// sent packet is not part of these options.
QByteArray bytesOf(const std::vector<ConfigOption>& options)
{
    QByteArray bytes;
    for (const ConfigOption& option : options)
        bytes += QByteArray(reinterpret_cast<const char*>(&option.desc), 4) + option.data;
    return bytes;
}

}  // namespace

void ModelTest::applyOptionsFromRows()
{
    // One child has a value and one has none. Only the first may be sent, preceded by a string
    // option with id 65 that carries its name.
    PropertyRow extended;
    extended.name = QStringLiteral("Extended Properties");
    extended.extendedGroup = true;
    extended.children = {row("Speed", 64, 4, "16", 1), row("Unset", 64, 4, "", 2)};
    const PropertyTable table = {row("MAC", 127, 127, ""),
                                 row("Devicename", 1, 1, "abc"),
                                 row("IP-address", 3, 2, "192.0.2.5"),
                                 row("Firmware version", 7, 4, "0x10"),
                                 row("", 8, 1, "no name, not sent"),
                                 extended};

    // Each option is id, subid, length and type, then data. The sizes are 7, 8, 8, 9, 8 and 4,
    // which make the 44 bytes. Empty values and the nameless row add nothing, 0x10 becomes 00 00
    // 00 10, and the reset option comes last.
    const auto built = buildApplyOptions(table, true);
    QVERIFY(std::holds_alternative<std::vector<ConfigOption>>(built));
    QCOMPARE(bytesOf(std::get<std::vector<ConfigOption>>(built)), QByteArray("\x01\x00\x03\x01"
                                                                             "abc"
                                                                             "\x03\x00\x04\x02\xc0\x00\x02\x05"
                                                                             "\x07\x00\x04\x04\x00\x00\x00\x10"
                                                                             "\x41\x01\x05\x01"
                                                                             "Speed"
                                                                             "\x40\x01\x04\x04\x00\x00\x00\x10"
                                                                             "\x09\x00\x00\x00",
                                                                             44));

    // Reset alone.
    const auto resetOnly = buildApplyOptions({row("Devicename", 1, 1, "")}, true);
    QCOMPARE(bytesOf(std::get<std::vector<ConfigOption>>(resetOnly)), QByteArray("\x09\x00\x00\x00", 4));

    // A value that cannot be sent refuses the whole apply.
    const std::pair<PropertyRow, QString> refusals[] = {
        {row("IP-address", 3, 2, "192.0.2.300"), "192.0.2.300"},
        {row("Firmware version", 7, 4, "1x"), "1x"},
        {row("MAC", 127, 127, "02:00:00:00:00:256"), "02:00:00:00:00:256"},
        {row("Odd", 20, 9, "01"), "01"},
        {row("Devicename", 1, 1, QString(256, 'n')), QString(256, 'n')},
    };
    // A valid name stands before each bad row, so a result holding just the good options would
    // fail here. The 256-character name is one longer than the single length byte can express.
    for (const auto& [refusedRow, text] : refusals) {
        const auto refused = buildApplyOptions({row("Devicename", 1, 1, "ok"), refusedRow}, false);
        QVERIFY(std::holds_alternative<RefusedValue>(refused));
        QCOMPARE(std::get<RefusedValue>(refused).text, text);
        QCOMPARE(std::get<RefusedValue>(refused).property, refusedRow.name);
    }
}

void ModelTest::aboutTextShowsTheVersions()
{
    // 0x1605 splits into 1, 6 and 05, while the protocol's 0x0200 has just two parts, 2 and 00.
    QCOMPARE(aboutText(NodixVersion{0x1605, 0x0200, 0x1601}),
             QStringLiteral("qnodix - Device Configuration Tool\n\nVersion 0.1.8\n\nNODIX Library: V1.6.05\n"
                            "NODIX Protocol: V2.00\nQORM: V1.6.01\n"));
    QCOMPARE(aboutText(std::nullopt), QStringLiteral("qnodix - Device Configuration Tool\n\nVersion 0.1.8\n\n"));
}

void ModelTest::messageHandlerFormats()
{
    StderrCapture capture;
    const auto previous = qInstallMessageHandler(qnodixMsgHandler);
    qWarning("careful");
    qCritical("broken");
    qDebug("chatter");
    qInfo("note");
    // Put back before the comparison, so that a failure is reported through the handler that was
    // set before. Debug and info messages must leave no line at all.
    qInstallMessageHandler(previous);
    QCOMPARE(capture.text(), QStringLiteral("WARN: careful\nERR: broken\n"));
}

QTEST_MAIN(ModelTest)
#include "model_test.moc"
