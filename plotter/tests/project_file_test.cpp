/*
 * Sends a hand-written project through loading and saving and checks what each attribute turns
 * into. The fixture puts the sample text into a scratch folder as in.gfnprj. One test passes it
 * twice through grafon-engine, compares the two results and then inspects the loaded rows in this
 * process. The others cover a file without a version and paths that cannot be read or written. The
 * checks by row number rely on the order of the Graph elements in the sample, so a new row belongs
 * at its end.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <fstream>

#include "config/curve_config.h"
#include "files/project_file.h"
#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"

namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A project as written by the plotter: every kind of bit rate, masks in hex
// and decimal, 29-bit and Motorola rows, a multiplexer unit, both axes.
constexpr const char* kProject = R"(<Grafon filever="552960" file="old.gfnprj" datetime="Mon Jan 1 00:00:00 2024">
    <Graph0 color="#ff0000" name="speed" net="0" baud="2" id="0x123" Id29Bit="0" pos="1" datatype="3" mask="0x0FFF" intmot="0" axis="0" scale="0.5" offset="-3" unit="km/h" calc="" raw_value_min="0" raw_value_max="65535" value_min="-3" value_max="32764.5" name_20="" name_21="index" netstr="42: virtual" enable="1" style="1" baud-name="500.0"/>
    <Graph1 color="#00ff00" name="ext" net="0" baud="Btv:FD:2,31,8,8:1,7,2,2:*,0,0" id="1110" Id29Bit="1" pos="9" datatype="7" mask="" intmot="1" axis="1" scale="1" offset="0" unit="x ##M8:0x05##" calc="" raw_value_min="0" raw_value_max="1" value_min="0" value_max="1" name_20="" name_21="index" netstr="42: virtual" enable="0" style="2" baud-name="Lab FD"/>
    <Graph2 color="#0000ff" name="btr" net="0" baud="-2147483620" id="5" Id29Bit="0" pos="2" datatype="1" mask="240" intmot="0" axis="0" scale="1" offset="0" unit="" calc="" raw_value_min="0" raw_value_max="255" value_min="0" value_max="255" name_20="" name_21="btr" netstr="3: gone" enable="1" style="0" baud-name="BTR01"/>
    <Graph3 color="#123456" name="num" net="0" baud="537120912" id="6" Id29Bit="0" pos="3" datatype="5" mask="" intmot="1" axis="0" scale="1" offset="0" unit="" calc="" raw_value_min="0" raw_value_max="1" value_min="0" value_max="1" name_20="" name_21="num" netstr="42: virtual" enable="1" style="0" baud-name="Numeric"/>
    <Graph4 color="#654321" name="fd2" net="0" baud="Btv:FD:2,31,8,8:1,7,2,2:*,0,0" id="0x7FFFFFFF" Id29Bit="1" pos="1" datatype="0" mask="" intmot="0" axis="0" scale="1" offset="0" unit="" calc="" raw_value_min="0" raw_value_max="1" value_min="0" value_max="1" name_20="" name_21="index" netstr="42: virtual" enable="1" style="0" baud-name="Lab FD"/>
    <CustomAxis Min="-50" Max="50.5" Step="5" Show="1" Grid="0"/>
    <CustomAxisRight Min="0" Max="10" Step="0.25" Show="0" Grid="1"/>
</Grafon>
)";

// The file without the attributes that change with every write.
std::string stable(const std::string& text)
{
    // The name must be followed directly by the equals sign, so filever does not match and stays
    // in the comparison.
    static const QRegularExpression changing(QStringLiteral(R"( (file|datetime)="[^"]*")"));
    return QString::fromStdString(text).remove(changing).toStdString();
}

class ProjectFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder = orvek::test::makeScratchFolder("project");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a test or another program opens it.
        std::ofstream(folder / "in.gfnprj", std::ios::binary) << kProject;
    }
    QString path(const char* name) const { return QString::fromStdString((folder / name).string()); }
    std::filesystem::path folder;
};

TEST_F(ProjectFileTest, ReadAndWrittenAgainIsTheSame)
{
    const std::string engine = orvek::test::binPath("grafon-engine").string();
    // The first pass brings the hand-written text into the writer's own form, which need not equal
    // the input. From then on nothing may change, so the second pass is compared with the first.
    const auto first =
        orvek::test::runProgram(engine, {"project", (folder / "in.gfnprj").string(), (folder / "a.gfnprj").string()});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const auto second =
        orvek::test::runProgram(engine, {"project", (folder / "a.gfnprj").string(), (folder / "b.gfnprj").string()});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const std::string a = readFile(folder / "a.gfnprj");
    EXPECT_EQ(stable(a), stable(readFile(folder / "b.gfnprj")));
    // The file attribute holds the path of the file itself and therefore differs between the two
    // outputs, which is why stable() removes it.
    EXPECT_NE(a.find(" file=\"" + (folder / "a.gfnprj").string() + "\""), std::string::npos);

    CurveConfig config;
    QString error;
    ASSERT_TRUE(loadProjectFile(config, path("a.gfnprj"), CanNetTable{}, &error));
    ASSERT_EQ(config.rowCount(), 5);
    EXPECT_EQ(config.rowColorName(0), QStringLiteral("#ff0000"));
    EXPECT_EQ(config.bitrateSetting(0).vylanBaud(), 2u);
    EXPECT_EQ(config.maskText(0), QStringLiteral("0x0FFF"));
    EXPECT_EQ(config.cellText(1, ColBaud), QStringLiteral("Lab FD"));
    EXPECT_TRUE(config.bitrateSetting(1).isFd());
    // Without 0x the text 1110 is decimal. The bit 0x20000000 marks the identifier as a 29-bit
    // one.
    EXPECT_EQ(config.idValue(1), 0x20000000u | 1110);
    EXPECT_EQ(config.posText(1), QStringLiteral("9"));
    // An identifier beyond 29 bits reads as typed input does: 0.
    EXPECT_EQ(config.idText(4), QStringLiteral("0"));
    EXPECT_EQ(config.idValue(4), 0x20000000u);
    EXPECT_EQ(config.dataTypeIndex(1), 7);
    EXPECT_EQ(config.byteOrderIndex(1), 1);
    EXPECT_EQ(config.axisIndex(1), 1);
    EXPECT_FALSE(config.isCurveEnabled(1));
    EXPECT_EQ(config.styleIndex(1), 2);
    EXPECT_EQ(config.unitText(1), QStringLiteral("x ##M8:0x05##"));
    // The file stores the word as a signed number: 4294967296 - 2147483620 = 2147483676, which is
    // 0x8000001C. The low 16 bits show up as 001C in the next check.
    EXPECT_EQ(config.bitrateSetting(2).vylanBaud(), 0x8000001Cu);
    EXPECT_EQ(config.cellText(2, ColBtr), QStringLiteral("001C"));
    // The net number is taken from the text "3: gone". The table passed to the loader is empty, so
    // the number survives while the shown name is replaced.
    EXPECT_EQ(config.netNumber(2), 3);
    EXPECT_EQ(config.netComboText(2), QStringLiteral("3: not avail."));
    // 537120912 is 536870912 + 250000, that is the bit 0x20000000 plus the rate in bit/s, shown in
    // kbit/s below.
    EXPECT_EQ(config.bitrateSetting(3).vylanBaud(), 0x20000000u | 250000);
    EXPECT_EQ(config.cellText(3, ColBtr), QStringLiteral("250.000"));
    // The named bit-timing rate is offered once, however many rows use it.
    EXPECT_EQ(config.bitrateChoices().names.size(), config.bitrateChoices().fixedCount + 1);
    // 50.5 and 0.25 are exact in binary, so they can be compared without a tolerance.
    EXPECT_EQ(config.customAxes()[0].max, 50.5);
    EXPECT_FALSE(config.customAxes()[0].grid);
    EXPECT_EQ(config.customAxes()[1].step, 0.25);
    EXPECT_TRUE(config.customAxes()[1].grid);
}

TEST_F(ProjectFileTest, OlderFilesKeepMasksOnlyFor8BitValues)
{
    std::string text = kProject;
    // 17 is the length of the attribute with its trailing space. A file without filever is treated
    // as an older one.
    text.replace(text.find("filever=\"552960\" "), 17, "");
    std::ofstream(folder / "old.gfnprj", std::ios::binary) << text;
    CurveConfig config;
    QString error;
    ASSERT_TRUE(loadProjectFile(config, path("old.gfnprj"), CanNetTable{}, &error));
    EXPECT_EQ(config.maskText(0), QString());  // Unsigned16: dropped
    EXPECT_EQ(config.maskText(2), QStringLiteral("240"));  // Unsigned8: kept
}

TEST_F(ProjectFileTest, FailuresKeepFilesAndSayWhy)
{
    CurveConfig config;
    QString error;
    EXPECT_FALSE(loadProjectFile(config, path("missing.gfnprj"), CanNetTable{}, &error));
    EXPECT_EQ(error, QStringLiteral("Cannot read file %1").arg(path("missing.gfnprj")));
    // The tags are never closed, so the file can be opened but is not valid XML.
    std::ofstream(folder / "bad.gfnprj") << "<Grafon><Graph0";
    EXPECT_FALSE(loadProjectFile(config, path("bad.gfnprj"), CanNetTable{}, &error));
    EXPECT_EQ(error, QStringLiteral("Cannot parse xml-file %1").arg(path("bad.gfnprj")));
    // Neither failed load may leave rows behind in the configuration.
    EXPECT_EQ(config.rowCount(), 0);

    // Loads real rows first, so that the failing saves below have something to write.
    ASSERT_TRUE(loadProjectFile(config, path("in.gfnprj"), CanNetTable{}, &error));
    // The parent folders do not exist, and saving must not create them.
    const QString unwritable = path("no/such/folder/x.gfnprj");
    EXPECT_FALSE(saveProjectFile(config, unwritable, &error));
    EXPECT_EQ(error, QStringLiteral("Cannot write file %1").arg(unwritable));
    // A directory in the place of the target has to survive the failed save.
    std::filesystem::create_directory(folder / "dir.gfnprj");
    EXPECT_FALSE(saveProjectFile(config, path("dir.gfnprj"), &error));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "dir.gfnprj"));
}

}  // namespace
