// Waveforms and the legend checked by their pixels.

#include "faultor/vylan_binding.h"
#include "faultor/waveform.h"
#include "engine_fixture.h"

#include <QtTest>

using namespace faultor;

namespace {

// Images, helpers and cell layouts here share this width; a layout made for another width would
// put the sampled columns in the wrong bits.
constexpr int kWidth = 980;
constexpr int kBandRow = 75;  // below the window overlay and the labels

// Only identifier and length are set, the rest of the frame stays at its defaults.
// GenerateBitstream then works out the bits, so the binding must have loaded its library before
// this is called.
PatternRecord generated(const VylanBinding& binding, int32_t id, uint8_t len)
{
    PatternRecord pattern;
    pattern.frame.id = id;
    pattern.frame.len = len;
    GenerateBitstream(pattern, binding, false);
    return pattern;
}

QColor at(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

// Middle column between the left borders of this bit and the next, so borders at 40 and 50 give
// 45. Sampling there keeps clear of the vertical edges drawn where the level changes.
int centre(const PatternRecord& pattern, uint32_t bit)
{
    const double p = bitWidth(kWidth, pattern.length);
    return (bitX(p, bit) + bitX(p, bit + 1)) / 2;
}

}  // namespace

// The tests draw into images in memory and compare single pixels, so no window is shown. The
// library is loaded once for the whole run; patterns and images are local to a test, which leaves
// the tests independent of their order.
class WaveformTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before the other slots and skips them if it fails, so no test generates a
    // pattern without the library.
    void initTestCase() { QVERIFY(binding_.LoadVylanLibrary(0) == 0); }

    void bandsOfAStandardFrameWithoutData()
    {
        const PatternRecord pattern = generated(binding_, 0x42, 0);
        QImage image(kWidth, kWaveformHeight, QImage::Format_RGB32);
        RenderWaveform(image, pattern, WaveformView{}, fonts_);
        const FrameLayout& l = pattern.layout;
        // Bits are counted with stuff bits included. The offsets from pos_rtr hold because none
        // falls in between: the last identifier bit, RTR, IDE and r0 are four dominant bits, and
        // the fifth is the first DLC bit.
        const std::pair<uint32_t, QColor> bands[] = {
            {0, colours::kSof},
            {l.pos_id + 1u, colours::kId11},
            {l.pos_rtr, colours::kRtrOff},
            {l.pos_rtr + 1u, colours::kIdeOff},
            {l.pos_rtr + 2u, colours::kR0},
            {l.pos_dlc + 1u, colours::kDlc},
            {l.pos_crc + 1u, colours::kCrc},
            {l.pos_crc_delimiter, colours::kCrcDelimiter},
            {l.pos_ack, colours::kAck},
            {l.pos_ack + 1u, colours::kAckDelimiter},
            {l.pos_eof + 3u, colours::kEof},
        };
        for (const auto& [bit, colour] : bands)
            QCOMPARE(at(image, centre(pattern, bit), kBandRow), colour);
        // With length 0 the CRC follows the DLC directly, so the whole row is searched for a data
        // band, however narrow.
        for (int x = 0; x < kWidth; ++x)
            QVERIFY(at(image, x, kBandRow) != colours::kData);
        QCOMPARE(at(image, 3, kBandRow), colours::kBackground);
    }

    void levelsEdgesWindowAndMarkers()
    {
        PatternRecord pattern = generated(binding_, 0x42, 0);
        // Puts bits 11 and 12 inside the window, and bits 0 and 30 outside it.
        pattern.first = 10;
        pattern.last = 20;
        QImage image(kWidth, kWaveformHeight, QImage::Format_RGB32);
        RenderWaveform(image, pattern, WaveformView{}, fonts_);
        const double p = bitWidth(kWidth, pattern.length);
        // Bit 0 (SOF) is dominant: grey outside the window, with an edge.
        QCOMPARE(at(image, centre(pattern, 0), kLevelBottom), colours::kLevelOutside);
        QCOMPARE(at(image, bitX(p, 0), 37), colours::kLevelOutside);
        // Inside the window the line is white and the overlay lightens.
        const uint32_t bit = 11;  // the identifier's last 1
        // The identifier 0x42 is 00001000010. Its first four bits are bits 1 to 4, bit 5 is a
        // stuff bit, and the rest are bits 6 to 12, which puts the second 1 on bit 11.
        QVERIFY(pattern.bit(bit));
        QCOMPARE(at(image, centre(pattern, bit), kLevelTop), colours::kLevelInside);
        const QColor band = at(image, centre(pattern, 12), kBandRow);
        // Row 16 runs through the overlay and row 75 below it, so the same column gives the band
        // with and without lightening. For bit 30, outside the window, both rows must agree.
        const QColor overlaid = at(image, centre(pattern, 12), 16);
        QVERIFY(overlaid.red() > band.red() && overlaid.green() > band.green());
        QCOMPARE(at(image, centre(pattern, 30), 16), at(image, centre(pattern, 30), kBandRow));
        // Markers: long ticks at every fifth bit, short ones at every tenth.
        QCOMPARE(at(image, bitX(p, 5), 4), QColor(Qt::white));
        QCOMPARE(at(image, bitX(p, 10), 6), QColor(Qt::white));
        QVERIFY(at(image, bitX(p, 10), 3) != QColor(Qt::white));
        WaveformView plain;
        plain.bitCountMarker = false;
        // Draws over the same image, so the tick left by the first call has to disappear as well.
        RenderWaveform(image, pattern, plain, fonts_);
        QVERIFY(at(image, bitX(p, 5), 4) != QColor(Qt::white));
    }

    void stuffBitsCarryALetterAndAreShadedWhenMatchedDestuffed()
    {
        const PatternRecord pattern = generated(binding_, 0x42, 0);
        // SOF and the four leading zeros of 0x42 make five dominant bits in a row, so a recessive
        // stuff bit follows as bit 5.
        QVERIFY(pattern.stuffBit(5));
        QImage plain(kWidth, kWaveformHeight, QImage::Format_RGB32);
        RenderWaveform(plain, pattern, WaveformView{}, fonts_);
        // The cells are laid out on a copy because the pattern is const; the width must be that of
        // the image for cells and pixels to match.
        PatternRecord laidOut = pattern;
        LayoutPatternCells(laidOut, kWidth);
        // Pixels of the cell's middle that are not its band: the letter.
        const auto marked = [&](unsigned bit) {
            const CellRect& cell = laidOut.cells[bit];
            const QColor band = at(plain, cell.x + 2, 47);  // under the window overlay
            int count = 0;
            // Two columns are left out on either side so that level edges at the cell's borders
            // aren't counted as part of a letter.
            for (int x = cell.x + 2; x < cell.x + cell.width - 2; ++x)
                for (int y = 28; y < 46; ++y)
                    count += at(plain, x, y) != band;
            return count;
        };
        // A lower bound, since the number of pixels in a letter depends on the font. Bit 8 is an
        // ordinary bit and must show none.
        QVERIFY(marked(5) > 3);
        QCOMPARE(marked(8), 0);
        WaveformView shaded;
        shaded.shadeStuffBits = true;
        QImage image(kWidth, kWaveformHeight, QImage::Format_RGB32);
        RenderWaveform(image, pattern, shaded, fonts_);
        const QColor band = at(plain, centre(pattern, 5), kBandRow);
        const QColor dark = at(image, centre(pattern, 5), kBandRow);
        // Shading scales a channel by 155/255, so 200 becomes 121; the tolerance of 2 allows for
        // rounding. Bit 6 next to it must keep its colour.
        QVERIFY(qAbs(dark.red() - band.red() * 155 / 255) <= 2);
        QCOMPARE(at(image, centre(pattern, 6), kBandRow), at(plain, centre(pattern, 6), kBandRow));
    }

    void fillsHaveNoBands()
    {
        PatternRecord pattern = generated(binding_, 0x42, 0);
        pattern.last = 9;
        // The pattern starts as a frame with bands, so this also shows that filling it drops them.
        // All bits are 1, hence a line at the top level and none at the bottom.
        FillPattern(pattern, 0xFF);
        QImage image(kWidth, kWaveformHeight, QImage::Format_RGB32);
        RenderWaveform(image, pattern, WaveformView{}, fonts_);
        QCOMPARE(at(image, centre(pattern, 4), kBandRow), colours::kBackground);
        QCOMPARE(at(image, centre(pattern, 4), kLevelTop), colours::kLevelInside);
        QVERIFY(at(image, centre(pattern, 4), kLevelBottom) != colours::kLevelInside);
        PatternRecord empty;
        // A record without bits must still paint the background over what the previous call left
        // in the image.
        RenderWaveform(image, empty, WaveformView{}, fonts_);
        QCOMPARE(image.pixelColor(kWidth / 2, kLevelTop), colours::kBackground);
    }

    void legend()
    {
        const QImage legend = DrawLegend(fonts_);
        QCOMPARE(legend.size(), QSize(125, 185));
        QCOMPARE(legend.pixelColor(7, 12), colours::kSof);
        QCOMPARE(legend.pixelColor(69, 12), colours::kDlc);
        QCOMPARE(legend.pixelColor(63, 100), QColor(90, 90, 90));
        QCOMPARE(legend.pixelColor(0, 0), colours::kBackground);
    }

private:
    // Declared before binding_, which is constructed from it: members are initialised in this
    // order and destroyed in reverse.
    RecordingDialogs dialogs_;
    VylanBinding binding_{dialogs_};
    WaveformFonts fonts_ = WaveformFonts::standard();
};

// Creates the application before the test object, which fonts_ relies on, as Qt needs a GUI
// application for fonts.
QTEST_MAIN(WaveformTest)
#include "waveform_test.moc"
