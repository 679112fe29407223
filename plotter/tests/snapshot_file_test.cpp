/*
 * Checks the snapshot format from two sides: files saved from a configuration with curves, and
 * files put together byte by byte for layouts and errors the writer does not produce. A builder
 * appends headers, records and points in call order and then writes them to disk, where the loader
 * picks them up. The fixture's configuration receives the loaded rows, so checks on it refer to
 * the latest load. Most expectations are exact, message texts included, because the error codes
 * tell which part of a file was refused. The last test loads randomly damaged copies and checks
 * just the limits that must hold for them.
 */
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "config/curve_config.h"
#include "curves/curve_channel.h"
#include "files/project_file.h"
#include "files/row_curve.h"
#include "files/snapshot_file.h"
#include "files/snapshot_records.h"
#include "project_fixture.h"
#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"

namespace {

// Binary mode, since the results are compared byte for byte and reused as raw material for damaged
// copies.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Snapshot bytes put together record by record.
class SnapshotBytes {
public:
    // Encodes a full header but appends just the first `size` bytes and stores that size in it, so
    // a smaller size gives an older layout. `size` must not exceed kSnapshotHeaderSize, the length
    // of the buffer.
    SnapshotBytes& header(SnapshotHeader h, std::size_t size = kSnapshotHeaderSize)
    {
        std::uint8_t bytes[kSnapshotHeaderSize];
        h.headerSize = std::uint32_t(size);
        encodeSnapshotHeader(h, bytes);
        bytes_.append(reinterpret_cast<const char*>(bytes), size);
        return *this;
    }
    SnapshotBytes& record(const SnapshotCurveRecord& r)
    {
        std::uint8_t bytes[kSnapshotCurveRecordSize];
        encodeSnapshotCurveRecord(r, bytes);
        bytes_.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
        return *this;
    }
    // An oldest-layout record: size field, name, count; the rest zero.
    SnapshotBytes& recordV1(std::uint32_t size, std::uint32_t count, const char* name)
    {
        // The offsets are written out by hand instead of using the encoder, so the loader is
        // tested against fixed positions. Starting from zeroes also ends both texts with a zero
        // byte.
        std::uint8_t bytes[kSnapshotCurveRecordV1Size] = {};
        std::memcpy(bytes + 4, &size, 4);
        std::copy_n("#112233", 7, bytes + 24);
        // The name has the room from 280 up to the net number at 536; 256 or more characters would
        // run into it.
        std::copy_n(name, std::strlen(name), bytes + 280);
        const std::int32_t pos = 1, net = 42;
        std::memcpy(bytes + 536, &net, 4);
        std::memcpy(bytes + 548, &pos, 4);
        const double scale = 1.0;
        std::memcpy(bytes + 560, &scale, 8);
        std::memcpy(bytes + 836, &count, 4);
        bytes_.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
        return *this;
    }
    // Appends raw doubles, two for each point, a time and then its value: {0, 1, 5, 6} gives the
    // values 1 and 6. Nothing ties the number of doubles to the count in the record, which lets
    // tests make the two disagree.
    SnapshotBytes& points(std::initializer_list<double> values)
    {
        for (double v : values)
            bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
        return *this;
    }
    // Takes bytes off the end to imitate a truncated file. More than were appended must not be
    // asked for.
    SnapshotBytes& cut(std::size_t bytes)
    {
        bytes_.resize(bytes_.size() - bytes);
        return *this;
    }
    // Returns the path so that a whole chain can be passed straight to load() or readFile().
    std::string write(const std::filesystem::path& path) const
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes_;
        return path.string();
    }

private:
    std::string bytes_;
};

// A header the loader accepts; tests change one field to provoke one error. `curves` is just the
// stored count, and the records have to be added separately.
SnapshotHeader currentHeader(std::uint32_t curves)
{
    SnapshotHeader h;
    h.type = 0;
    h.runStart = 100.0;
    h.latestRunTime = 2.0;
    h.plotSize = 5000;
    h.curveCount = curves;
    return h;
}

// `count` promises that many points but adds none; the caller appends them with points(). The two
// flags declare the range and name fields as filled in.
SnapshotCurveRecord curveRecord(std::uint32_t count)
{
    SnapshotCurveRecord r;
    r.colorName = "#abcdef";
    r.name = "c";
    r.net = 42;
    r.bitrateWord = 2;
    r.count = count;
    r.flags = kSnapshotRangesValid | kSnapshotNamesValid;
    r.valueMax = 10;
    r.rawMax = 100;
    return r;
}

class SnapshotFileTest : public testing::Test {
protected:
    void SetUp() override { folder = orvek::test::makeScratchFolder("snapshot"); }
    SnapshotLoad load(const std::string& path) { return loadSnapshotFile(config, QString::fromStdString(path)); }
    std::filesystem::path folder;
    CurveConfig config;
};

TEST_F(SnapshotFileTest, WrittenAndReadBackGivesTheSameRowsAndPoints)
{
    RowSpec hex;
    // Longer than the format can hold: the name comes back cut to 255 characters, which is why it
    // is not compared in the loop over the rows.
    hex.name = std::string(300, 'n');
    hex.id = "0x1AB";
    hex.mask = "0x0FF0";
    hex.baud = "Btv:FD:2,31,8,8:1,7,2,2:*,0,0";
    RowSpec ext;
    ext.id = "0";
    ext.id29 = true;
    ext.dataType = 1;
    ext.mask = "15";
    ext.byteOrder = 1;
    ext.baud = "-2147483620";
    ext.unit = "rpm";
    RowSpec empty;
    empty.baud = "537120912";
    QString error;
    ASSERT_TRUE(loadProjectFile(config, QString::fromStdString(writeProject(folder, {hex, ext, empty}).string()),
                                CanNetTable{}, &error));
    config.setAxisIndex(1, 1);
    config.setStyleIndex(1, 2);
    config.setCurveEnabled(1, false);
    // Row 1 never gets points and row 2 is given zero of them, so curves without data take part in
    // the round trip too.
    CurveList curves{createRowCurve(config, 0, 10, false), createRowCurve(config, 1, 10, false),
                     createRowCurve(config, 2, 10, false)};
    // Newest first, as the curves keep their points.
    const double times[3] = {0.5, 0.25, 0.0};
    const double values[3] = {3.0, -2.0, 1.5};
    curves[0]->setPoints(times, values, 3);
    curves[2]->setPoints(times, values, 0);
    FileMessage message;
    const QString first = QString::fromStdString((folder / "a.gfndat").string());
    ASSERT_TRUE(saveSnapshotFile(config, curves, {86400.5, 3.25}, first, &message));

    CurveConfig back;
    const SnapshotLoad loaded = loadSnapshotFile(back, first);
    ASSERT_TRUE(loaded.complete) << loaded.message.text.toStdString();
    EXPECT_EQ(loaded.times.runStart, 86400.5);
    EXPECT_EQ(loaded.times.latestRunTime, 3.25);
    ASSERT_EQ(back.rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(back.rowColorName(row), config.rowColorName(row));
        EXPECT_EQ(back.idText(row), config.idText(row));
        EXPECT_EQ(back.is29BitId(row), config.is29BitId(row));
        // Masks are compared as numbers because the snapshot does not keep their spelling:
        // "0x0FF0" comes back as "0xFF0", while the decimal "15" stays decimal.
        EXPECT_EQ(back.maskValue(row), config.maskValue(row));
        EXPECT_EQ(back.posText(row), config.posText(row));
        EXPECT_EQ(back.dataTypeIndex(row), config.dataTypeIndex(row));
        EXPECT_EQ(back.byteOrderIndex(row), config.byteOrderIndex(row));
        EXPECT_EQ(back.axisIndex(row), config.axisIndex(row));
        EXPECT_EQ(back.unitText(row), config.unitText(row));
        EXPECT_EQ(back.netNumber(row), 42);
        EXPECT_TRUE(back.bitrateSetting(row) == config.bitrateSetting(row));
        EXPECT_EQ(back.isCurveEnabled(row), config.isCurveEnabled(row));
        EXPECT_EQ(back.styleIndex(row), config.styleIndex(row));
    }
    EXPECT_EQ(back.nameText(0), QString(255, QLatin1Char('n')));
    // Identifier 0 is a real identifier here and must not come back as an empty cell.
    EXPECT_EQ(back.idText(1), QStringLiteral("0"));
    EXPECT_EQ(back.maskText(0), QStringLiteral("0xFF0"));
    EXPECT_EQ(back.maskText(1), QStringLiteral("15"));
    ASSERT_EQ(loaded.curves[0]->pointCount(), 3);
    EXPECT_EQ(loaded.curves[0]->values()[1], -2.0);
    EXPECT_EQ(loaded.curves[0]->times()[0], 0.5);
    EXPECT_EQ(loaded.curves[2]->pointCount(), 0);

    // Written again, read again: the same bytes.
    const std::string engine = orvek::test::binPath("grafon-engine").string();
    ASSERT_EQ(
        orvek::test::runProgram(engine, {"snapshot", first.toStdString(), (folder / "b.gfndat").string()}).exitCode, 0);
    ASSERT_EQ(
        orvek::test::runProgram(engine, {"snapshot", (folder / "b.gfndat").string(), (folder / "c.gfndat").string()})
            .exitCode,
        0);
    // Both files were written by the engine from a loaded snapshot; the first file, saved from the
    // original configuration, is not part of the comparison.
    EXPECT_EQ(readFile(folder / "b.gfndat"), readFile(folder / "c.gfndat"));
}

TEST_F(SnapshotFileTest, OlderLayouts)
{
    // The header is built with a curve count of 0, yet two rows are expected: in the oldest layout
    // the rows come from the records that follow.
    SnapshotHeader v1 = currentHeader(0);
    // A record's size field covers the record and its points: 840 bytes plus 16 per point, so 872
    // for two points.
    const std::string oldest = SnapshotBytes()
                                   .header(v1, kSnapshotHeaderSizeV1)
                                   .recordV1(840 + 2 * 16, 2, "first")
                                   .points({0.0, 1.0, 5.0, 6.0})
                                   .recordV1(840 + 16, 1, "second")
                                   .points({2.0, 7.0})
                                   .write(folder / "v1.gfndat");
    SnapshotLoad l = load(oldest);
    ASSERT_TRUE(l.complete) << l.message.text.toStdString();
    ASSERT_EQ(config.rowCount(), 2);
    EXPECT_EQ(config.nameText(1), QStringLiteral("second"));
    // The oldest records carry zeroes here for what they do not know, so an enabled curve and an
    // empty mask are the loader's defaults.
    EXPECT_TRUE(config.isCurveEnabled(0));
    EXPECT_EQ(config.maskText(0), QString());
    EXPECT_EQ(l.curves[0]->values()[1], 6.0);

    const std::string v2 = SnapshotBytes()
                               .header(currentHeader(1), kSnapshotHeaderSizeV2)
                               .record(curveRecord(0))
                               .write(folder / "v2.gfndat");
    l = load(v2);
    ASSERT_TRUE(l.complete);
    // This header ends before the axis settings, so the loader has to fill in defaults.
    EXPECT_EQ(config.customAxes()[0].min, -100.0);
    EXPECT_FALSE(config.customAxes()[1].show);

    // Blocks that a size field does not cover are never read.
    l = load(SnapshotBytes().header(v1, kSnapshotHeaderSizeV1).recordV1(100, 0, "x").write(folder / "small.gfndat"));
    EXPECT_EQ(l.message.text, QStringLiteral("Data file invalid [E01].\n"));
    // The count says 1000, but the size leaves room for 16 bytes, one point. The loader goes by
    // the size and still calls the file complete.
    l = load(SnapshotBytes()
                 .header(v1, kSnapshotHeaderSizeV1)
                 .recordV1(840 + 16, 1000, "big")
                 .points({4.0, 8.0})
                 .write(folder / "count.gfndat"));
    ASSERT_TRUE(l.complete) << l.message.text.toStdString();
    ASSERT_EQ(l.curves[0]->pointCount(), 1);
    EXPECT_EQ(l.curves[0]->values()[0], 8.0);
}

TEST_F(SnapshotFileTest, LoaderErrorTexts)
{
    // Left unchanged; the wrong size, 50, is given when the header is appended.
    SnapshotHeader wrongSize = currentHeader(0);
    SnapshotHeader wrongType = currentHeader(0);
    wrongType.type = 7;
    SnapshotHeader bigPlot = currentHeader(0);
    // One above the upper limit of 1000000. Likewise 1001 curves are one too many.
    bigPlot.plotSize = 1000001;
    SnapshotHeader zeroPlot = currentHeader(0);
    zeroPlot.plotSize = 0;
    SnapshotHeader manyCurves = currentHeader(1001);
    SnapshotHeader notFinite = currentHeader(0);
    // Infinity is a valid double, so the field can be read in full and still has to be refused.
    notFinite.latestRunTime = std::numeric_limits<double>::infinity();
    SnapshotCurveRecord tooMany = curveRecord(1000001);
    const std::string path = (folder / "x.gfndat").string();
    // `entered` is false while the header itself is refused and true once the loader gets past it,
    // even if it then fails. Two points need four doubles: with one double the error is E13, with
    // three it is E14. The last case, a plot size of 0, is accepted.
    const struct {
        SnapshotBytes bytes;
        const char* text;
        bool entered;
    } cases[] = {
        {SnapshotBytes().header(wrongSize, 50), "Wrong file %1 - header of the file has invalid size (50)!", false},
        {SnapshotBytes().header(wrongType), "Wrong file %1 - Wrong header type (7)!", false},
        {SnapshotBytes().header(currentHeader(0), kSnapshotHeaderSizeV1).cut(4), "Data file invalid [E16].\n", false},
        {SnapshotBytes().header(currentHeader(0)).cut(10), "Data file invalid [E11].\n", false},
        {SnapshotBytes().header(notFinite), "Data file invalid [E11].\n", false},
        {SnapshotBytes().header(bigPlot),
         "Data file invalid.[E00]\nPlot size (1000001) is out of range [1..1000000]!\n", true},
        {SnapshotBytes().header(manyCurves), "Curves out of range 0..1000 [E10].\n", true},
        {SnapshotBytes().header(currentHeader(1)).record(curveRecord(0)).cut(1), "Data file invalid [E12].\n", true},
        {SnapshotBytes().header(currentHeader(1)).record(tooMany),
         "Data file invalid.[E00]\nPlot size (1000001) is out of range [1..1000000]!\n", true},
        {SnapshotBytes().header(currentHeader(1)).record(curveRecord(2)).points({1.0}), "Data file invalid [E13].\n",
         true},
        {SnapshotBytes().header(currentHeader(1)).record(curveRecord(2)).points({1, 2, 3}),
         "Data file invalid [E14].\n", true},
        {SnapshotBytes().header(zeroPlot), "", true},
    };
    for (const auto& c : cases) {
        // Every case overwrites the same file, so the path in the messages stays the same.
        c.bytes.write(path);
        const SnapshotLoad l = load(path);
        SCOPED_TRACE(c.text);
        // Not every text has a %1; replace leaves those alone, where arg() would warn about the
        // missing place marker.
        EXPECT_EQ(l.message.text,
                  QString::fromLatin1(c.text).replace(QStringLiteral("%1"), QString::fromStdString(path)));
        EXPECT_EQ(l.entered, c.entered);
        // An empty text stands for success, so only that case must be complete.
        EXPECT_EQ(l.complete, *c.text == 0);
    }
    EXPECT_EQ(load((folder / "missing.gfndat").string()).message.text,
              QStringLiteral("Cannot read file %1").arg(QString::fromStdString((folder / "missing.gfndat").string())));
}

TEST_F(SnapshotFileTest, EqualRawLimitsKeepTheStoredScaling)
{
    SnapshotCurveRecord r = curveRecord(0);
    // With equal limits the raw span is 5 - 5 = 0, so a scale worked out from the ranges would
    // mean dividing by zero. The stored scale and offset have to be used instead.
    r.rawMin = r.rawMax = 5;
    r.scale = 2.0;
    r.offset = 1.0;
    const SnapshotLoad l = load(SnapshotBytes().header(currentHeader(1)).record(r).write(folder / "flat.gfndat"));
    ASSERT_TRUE(l.complete);
    EXPECT_EQ(cellDouble(config.scaleText(0)), 2.0);
    EXPECT_EQ(cellDouble(config.offsetText(0)), 1.0);
    // The raw limit shown in the table must not turn into infinity or NaN either.
    EXPECT_TRUE(std::isfinite(cellDouble(config.cellText(0, ColRawMin))));
}

}  // namespace

namespace {

// Damaged copies of a good snapshot (seeded, so a failure can be repeated):
// every load ends with the file's rows or a message, never beyond a block.
TEST_F(SnapshotFileTest, DamagedFilesAreBoundedOrRefused)
{
    SnapshotCurveRecord r = curveRecord(3);
    // Two records, so that damage to the first can also shift where the second is looked for.
    const std::string good = readFile(SnapshotBytes()
                                          .header(currentHeader(2))
                                          .record(r)
                                          .points({0, 1, 2, 3, 4, 5})
                                          .record(r)
                                          .points({0, 1, 2, 3, 4, 5})
                                          .write(folder / "good.gfndat"));
    const std::string oldest = readFile(SnapshotBytes()
                                            .header(currentHeader(0), kSnapshotHeaderSizeV1)
                                            .recordV1(840 + 32, 2, "a")
                                            .points({0, 1, 2, 3})
                                            .write(folder / "oldest.gfndat"));
    const unsigned seed = 20240305;
    // Reseeding at the start makes the sequence the same on each run with the same C library; a
    // failing case depends on all the draws before it.
    std::srand(seed);
    for (int i = 0; i < 400; ++i) {
        // Odd cases damage the current layout and even ones the oldest, since the two are read by
        // different rules.
        std::string bytes = i % 2 ? good : oldest;
        for (int flips = 1 + std::rand() % 4; flips > 0; --flips)
            bytes[std::size_t(std::rand()) % bytes.size()] = char(std::rand());
        // About a third of the copies are also cut, possibly down to nothing.
        if (std::rand() % 3 == 0)
            bytes.resize(std::size_t(std::rand()) % bytes.size());
        const auto path = folder / "damaged.gfndat";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        // A fresh configuration per case, so rows from an earlier file cannot hide or cause a
        // failure.
        CurveConfig damaged;
        const SnapshotLoad l = loadSnapshotFile(damaged, QString::fromStdString(path.string()));
        // A damaged file may still load completely, for instance when just a point's value was
        // hit. What must not happen is an incomplete load without a message.
        EXPECT_TRUE(l.complete || !l.message.isEmpty()) << "seed " << seed << " case " << i;
        // However large a damaged count is, a curve may hold at most one point more than its size.
        for (const auto& curve : l.curves)
            EXPECT_LE(curve->pointCount(), curve->size() + 1) << "seed " << seed << " case " << i;
    }
}

}  // namespace
