/*
 * Paints a bit pattern as layers in one image, later layers over earlier ones: field bands and
 * data bytes when the layout is valid, then level lines, stuff letters, bit numbers and a
 * translucent strip over the selected bits. The layers share one painter and one horizontal scale,
 * worked out from the image width and the clamped bit count, so they line up bit for bit. The
 * order matters, since the stuff letters choose their colour from pixels already painted. The
 * legend is a separate drawing that uses the same colours and label face.
 */
#include "faultor/waveform.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace faultor {
namespace {

QFont pixelFont(const QString& family, int pixels, bool bold = false, bool italic = false)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    // The hint decides which face stands in when the family is missing; without Monospace the hex
    // digits of the data bytes could come out in a proportional face.
    font.setStyleHint(family == QLatin1String("Fixedsys") ? QFont::Monospace : QFont::SansSerif);
    return font;
}

// The channel sum runs from 0 to 765, and the lower half counts as dark. kRtrOff gives 5 + 100 +
// 100 = 205 and gets light text, while kId11 gives 208 + 100 + 86 = 394 and just gets dark text.
bool isDark(const QColor& colour)
{
    return colour.red() + colour.green() + colour.blue() <= 384;
}

class WaveformPainter {
public:
    // The length is clamped to kPatternBits, which bounds every bit loop below. length_ must stay
    // declared before p_, because members are initialised in declaration order and p_ is computed
    // from it. The references are kept, so the arguments must outlive the painter.
    WaveformPainter(QImage& image, const PatternRecord& pattern, const WaveformView& view, const WaveformFonts& fonts)
        : image_(image), painter_(&image), pattern_(pattern), view_(view), fonts_(fonts),
          length_(std::min(pattern.length, kPatternBits)), p_(bitWidth(image.width(), length_))
    { }

    void draw()
    {
        // An empty pattern leaves just the background that RenderWaveform filled in.
        if (length_ == 0)
            return;
        if (pattern_.layoutValid) {
            drawFieldBands();
            drawDataBytes();
        }
        drawLevels();
        drawStuffBits();
        if (view_.bitCountMarker)
            drawMarkers();
        drawWindow();
    }

private:
    int x(uint32_t bit) const { return bitX(p_, bit); }

    // Fills the half-open bit range from a up to but not including b. Ranges that are empty or
    // start past the end are skipped, and one that runs past the end is cut there, so callers can
    // pass layout positions without checking them against the length.
    void band(uint32_t a, uint32_t b, const QColor& colour, const QString& label)
    {
        if (b <= a || a >= length_)
            return;
        b = std::min(b, length_);
        // Two pixels are left free as a gap to the next band: at 8 pixels a bit, an 11-bit field
        // is 88 - 2 = 86 pixels wide.
        const int width = int(std::lround((b - a) * p_ - 2));
        const int stripHeight = QFontMetrics(fonts_.dataBytes).height();
        // With the background on, the band stands behind the whole waveform; otherwise it shrinks
        // to a strip from row 60, below the window strip that ends at row 59.
        const QRect box = view_.background ? QRect(x(a), 2, width, 76) : QRect(x(a), 60, width, stripHeight);
        painter_.fillRect(box, colour);
        if (label.isEmpty())
            return;
        painter_.setFont(fonts_.labels);
        painter_.setPen(isDark(colour) ? colours::kLightText : colours::kDarkText);
        // drawText takes the baseline at a point, so the ascent is added to put the top of the
        // text at row 60.
        painter_.drawText(QPoint(x(a) + 2, 60 + QFontMetrics(fonts_.labels).ascent()), label);
    }

    // Each field ends where the next begins, so the bands come from neighbouring start positions.
    // The data bytes are left out here and filled by drawDataBytes.
    void drawFieldBands()
    {
        const FrameLayout& l = pattern_.layout;
        const uint32_t id = l.pos_id, r = l.pos_rtr, d = l.pos_dlc;
        const bool remote = pattern_.frame.len & VYLAN_LEN_RTR;
        band(0, id, colours::kSof, QStringLiteral("S"));
        if (pattern_.frame.id & VYLAN_IDFLAG_29BIT) {
            const uint32_t xid = l.pos_id_ext;
            // SRR and IDE are the two bits just before the extended ID. With pos_id 1 and
            // pos_id_ext 14, the first ID part covers bits 1 to 11, SRR is bit 12 and IDE is bit
            // 13.
            band(id, xid - 2, colours::kId29, QStringLiteral("ID 28-18"));
            band(xid - 2, xid - 1, colours::kSrr, {});
            band(xid - 1, xid, colours::kIdeOn, QStringLiteral("I"));
            band(xid, r, colours::kId29, QStringLiteral("ID 17-0"));
            band(r, r + 1, remote ? colours::kRtrOn : colours::kRtrOff, QStringLiteral("R"));
            band(r + 1, r + 2, colours::kR1, {});
            band(r + 2, d, colours::kR0, {});
        } else {
            band(id, r, colours::kId11, QStringLiteral("ID 10-0"));
            band(r, r + 1, remote ? colours::kRtrOn : colours::kRtrOff, QStringLiteral("R"));
            band(r + 1, r + 2, colours::kIdeOff, QStringLiteral("I"));
            band(r + 2, d, colours::kR0, {});
        }
        // A zero pos_data[0] means that there is no data field, and the DLC band then reaches up
        // to the CRC.
        band(d, l.pos_data[0] ? l.pos_data[0] : l.pos_crc, colours::kDlc, QStringLiteral("DLC"));
        band(l.pos_crc, l.pos_crc_delimiter, colours::kCrc, QStringLiteral("CRC"));
        band(l.pos_crc_delimiter, l.pos_ack, colours::kCrcDelimiter, {});
        band(l.pos_ack, l.pos_ack + 1u, colours::kAck, QStringLiteral("A"));
        band(l.pos_ack + 1u, l.pos_eof, colours::kAckDelimiter, {});
        band(l.pos_eof, l.pos_intermission, colours::kEof, QStringLiteral("EOF"));
        if (view_.showIfs && l.pos_intermission < length_)
            band(l.pos_intermission, l.bit_count, colours::kIfs, QStringLiteral("IFS"));
    }

    void drawDataBytes()
    {
        const uint8_t len = pattern_.frame.len;
        const unsigned dlc = len & VYLAN_LEN_DLC_MASK;
        // A remote frame carries no data even when its DLC is not zero.
        if ((len & VYLAN_LEN_RTR) || dlc == 0)
            return;
        const FrameLayout& l = pattern_.layout;
        // The DLC can code values above 8, but the frame holds at most eight bytes; the limit also
        // keeps i inside pos_data and data.
        const unsigned bytes = std::min(dlc, 8u);
        for (unsigned i = 0; i < bytes; ++i) {
            const uint32_t from = l.pos_data[i];
            const uint32_t to = i + 1 < bytes ? l.pos_data[i + 1] : l.pos_crc;
            band(from, to, colours::kData, {});
            // The same test as in band(), repeated because the digits are drawn here and would
            // otherwise appear without their band.
            if (to <= from || from >= length_)
                continue;
            painter_.setFont(fonts_.dataBytes);
            painter_.setPen(colours::kDataText);
            painter_.drawText(QPoint(x(from) + 5, 60 + QFontMetrics(fonts_.dataBytes).ascent()),
                              QStringLiteral("%1").arg(pattern_.frame.data[i], 2, 16, QLatin1Char('0')).toUpper());
        }
    }

    // Draws each bit as a horizontal line, with a vertical edge at its left side where the level
    // changes. For the levels 1, 0, 0, 1 the edges stand before bits 1 and 3. Bits within first to
    // last, both included, are brighter and thicker.
    void drawLevels()
    {
        bool previous = true;  // recessive before bit 0
        bool edgeNext = false;
        for (uint32_t b = 0; b < length_; ++b) {
            const bool inside = b >= pattern_.first && b <= pattern_.last;
            QPen pen(inside ? colours::kLevelInside : colours::kLevelOutside, inside ? 2 : 1);
            // A flat cap ends the thick line at the bit border instead of letting it reach into
            // the neighbouring bit.
            pen.setCapStyle(Qt::FlatCap);
            painter_.setPen(pen);
            const int x0 = x(b), x1 = x(b + 1);
            const bool level = pattern_.bit(b);
            const int y = level ? kLevelTop : kLevelBottom;
            // The masks count only while their in-use flags are set. A don't-care bit is drawn as
            // a crossed box and takes precedence over a forced one.
            const bool dontCare = pattern_.dontCareInUse && bitOf(pattern_.dontCare.data(), b);
            const bool forced = pattern_.forceRecessiveInUse && bitOf(pattern_.forceRecessive.data(), b);
            if (level != previous || dontCare || edgeNext)
                painter_.drawLine(x0, kLevelTop, x0, kLevelBottom);
            if (dontCare) {
                painter_.drawLine(x0, kLevelTop, x1, kLevelTop);
                painter_.drawLine(x0, kLevelBottom, x1, kLevelBottom);
                painter_.drawLine(x0, kLevelTop, x1, kLevelBottom);
                painter_.drawLine(x0, kLevelBottom, x1, kLevelTop);
            } else if (forced) {
                painter_.fillRect(QRect(x0, y - 2, x1 - x0, 4), pen.color());
            } else {
                painter_.drawLine(x0, y, x1, y);
            }
            // The crossed box has no right side of its own; this makes the next bit draw it as its
            // left edge, even when the level stays the same.
            edgeNext = dontCare;
            previous = level;
        }
    }

    void drawStuffBits()
    {
        painter_.setFont(fonts_.stuffLetter);
        for (uint32_t b = 0; b < length_; ++b) {
            if (!pattern_.stuffBit(b))
                continue;
            const QRect cell(x(b), kLevelTop, x(b + 1) - x(b), kLevelBottom - kLevelTop);
            if (view_.shadeStuffBits) {
                // The shade is up to a pixel wider than the bit, which covers the rounding of the
                // bit borders, and dark but translucent, so that the waveform stays visible under
                // it.
                painter_.fillRect(QRect(x(b), 0, int(std::lround(p_ + 1)), image_.height()), QColor(0, 0, 0, 100));
                painter_.setPen(QColor(180, 180, 180, 128));
            } else {
                // Reads back what the earlier layers left at the middle of the bit, so the letter
                // contrasts with a field band as well as with the black background.
                const QColor under = image_.pixelColor(cell.center());
                const bool light = under.red() + under.green() + under.blue() < 379;
                painter_.setPen(light ? QColor(213, 212, 255) : QColor(0, 0, 50));
            }
            painter_.drawText(cell, Qt::AlignCenter, QStringLiteral("S"));
        }
    }

    void drawMarkers()
    {
        painter_.setFont(fonts_.bitNumbers);
        const int ascent = QFontMetrics(fonts_.bitNumbers).ascent();
        for (uint32_t b = 0; b < length_; b += 5) {
            painter_.setPen(QPen(Qt::white, 1));
            if (b % 10 == 0)
                painter_.drawLine(x(b), 5, x(b), 5 + 3);
            else
                painter_.drawLine(x(b), 3, x(b), 3 + 7);
            painter_.drawText(QPoint(x(b) + 2, 3 + ascent), QString::number(b));
        }
    }

    void drawWindow()
    {
        // A first bit after the last one stands for no window.
        if (pattern_.first > pattern_.last)
            return;
        // Both ends belong to the window, hence the + 1: bits 5 to 8 at 8 pixels each give 4 * 8 =
        // 32 pixels.
        const int width = int(std::lround((pattern_.last - pattern_.first + 1) * p_));
        painter_.fillRect(QRect(x(pattern_.first), 15, width, 59 - 15 + 1), QColor(255, 255, 255, 120));
    }

    QImage& image_;
    QPainter painter_;
    const PatternRecord& pattern_;
    const WaveformView& view_;
    const WaveformFonts& fonts_;
    const uint32_t length_;
    const double p_;
};

}  // namespace

// A point is 1/72 inch, so 6 points become 6 * 96 / 72 = 8 pixels, and 8, 7 and 5 points round to
// 11, 9 and 7.
WaveformFonts WaveformFonts::standard()
{
    // Point sizes at 96 dots per inch, as pixels, so that drawings do not
    // depend on the image's resolution.
    return WaveformFonts{pixelFont(QStringLiteral("Arial"), 8, true, true), pixelFont(QStringLiteral("Fixedsys"), 11),
                         pixelFont(QStringLiteral("Arial"), 9), pixelFont(QStringLiteral("Arial"), 7)};
}

void RenderWaveform(QImage& image, const PatternRecord& pattern, const WaveformView& view, const WaveformFonts& fonts)
{
    image.fill(colours::kBackground);
    // The temporary lives until the end of this statement, so its QPainter has let go of the image
    // when the caller gets it back.
    WaveformPainter(image, pattern, view, fonts).draw();
}

QImage DrawLegend(const WaveformFonts& fonts)
{
    QImage image(125, 185, QImage::Format_RGB32);
    image.fill(colours::kBackground);
    QPainter painter(&image);
    painter.setFont(fonts.labels);
    const QFontMetrics metrics(fonts.labels);
    const int h = metrics.height();
    // Stacks one colour square and its label per row. The pitch follows the font height: with a
    // height of 11 the rows start at 10, 26 and 42.
    const auto column = [&](int x, const std::initializer_list<std::pair<const char*, QColor>>& rows) {
        int k = 0;
        for (const auto& [label, colour] : rows) {
            const int y = 10 + k++ * (h + 5);
            painter.fillRect(QRect(x, y, h, h), colour);
            painter.setPen(colours::kLightText);
            painter.drawText(QPoint(x + h + 3, y + metrics.ascent()), QLatin1String(label));
        }
    };
    column(5, {{"SOF", colours::kSof},
               {"ID 20a", colours::kId11},
               {"RTR on", colours::kRtrOn},
               {"RTR off", colours::kRtrOff},
               {"SRR", colours::kSrr},
               {"IDE on", colours::kIdeOn},
               {"IDE off", colours::kIdeOff},
               {"R0", colours::kR0},
               {"ID 20b", colours::kId29},
               {"R1", colours::kR1}});
    painter.setPen(QColor(90, 90, 90));
    painter.drawLine(63, 8, 63, 176);
    column(67, {{"DLC", colours::kDlc},
                {"DATA", colours::kData},
                {"CRC", colours::kCrc},
                {"CRC Del", colours::kCrcDelimiter},
                {"ACK", colours::kAck},
                {"ACK Del", colours::kAckDelimiter},
                {"EOF", colours::kEof},
                {"IFS", colours::kIfs}});
    return image;
}

}  // namespace faultor
