#pragma once

#include "faultor/pattern.h"

#include <QColor>
#include <QFont>
#include <QImage>

namespace faultor {

// The faces of the waveforms and the legend; equivalent faces stand in
// where Arial or Fixedsys are missing.
struct WaveformFonts {
    QFont stuffLetter;  // 0: Arial 6 bold italic
    QFont dataBytes;  // 1: Fixedsys 8
    QFont labels;  // 2: Arial 7
    QFont bitNumbers;  // 3: Arial 5
    static WaveformFonts standard();
};

// What the View menu and the trigger settings change in a drawing.
struct WaveformView {
    bool showIfs = false;
    bool background = true;
    bool bitCountMarker = true;
    bool shadeStuffBits = false;  // the trigger pattern matched destuffed
};

namespace colours {
const QColor kBackground(0, 0, 0);
const QColor kLightText(220, 220, 220);
const QColor kDarkText(50, 50, 50);
const QColor kDataText(137, 136, 84);
const QColor kLevelInside(255, 255, 255);
const QColor kLevelOutside(170, 170, 170);
const QColor kSof(150, 206, 85);
const QColor kId11(208, 100, 86);
const QColor kRtrOn(126, 192, 157);
const QColor kRtrOff(5, 100, 100);
const QColor kSrr(120, 120, 120);
const QColor kIdeOn(210, 80, 80);
const QColor kIdeOff(140, 80, 80);
const QColor kR0(90, 90, 90);
const QColor kId29(248, 140, 126);
const QColor kR1(60, 60, 60);
const QColor kDlc(255, 206, 152);
const QColor kData(235, 224, 144);
const QColor kCrc(148, 198, 241);
const QColor kCrcDelimiter(86, 138, 184);
const QColor kAck(185, 121, 181);
const QColor kAckDelimiter(126, 89, 120);
const QColor kEof(93, 125, 54);
const QColor kIfs(150, 150, 150);
}  // namespace colours

// Draws the pattern into an image of its width and 80 pixels height.
void RenderWaveform(QImage& image, const PatternRecord& pattern, const WaveformView& view, const WaveformFonts& fonts);

// The 125 x 185 legend of the field colours.
QImage DrawLegend(const WaveformFonts& fonts);

}  // namespace faultor
