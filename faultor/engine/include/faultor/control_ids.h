/*
 * Fixes the numbers by which controls and menu items are addressed. A pattern editor control is
 * its row's base plus an offset, so the same code can serve both rows; the other controls have
 * absolute numbers. Controls and menu items are separate number ranges that overlap: 100 is Nets
 * in one and Open in the other. Both are plain int, so the compiler does not notice when they are
 * mixed up.
 */
#pragma once

// Identifiers of the main window's controls and menu items.
namespace faultor::id {

// Pattern editor rows: the trigger row at base 10, the TX row at base 40.
constexpr int kTriggerBase = 10;
// Offsets run up to 20, so the rows take 10 to 30 and 40 to 60 and do not meet.
constexpr int kTxBase = 40;
constexpr int kFrameId = 0;
constexpr int kFrameLen = 1;
// Data byte n is at offset 2 + n; byte 7 of the trigger row is 10 + 2 + 7 = 19.
constexpr int kFrameData0 = 2;  // to 9
constexpr int kFrameEcc = 10;
constexpr int kGenerate = 11;
constexpr int kFirst = 12;
constexpr int kLast = 13;
constexpr int kDominant = 14;
constexpr int kRecessive = 15;
constexpr int kAddBit = 16;
constexpr int kRemoveBit = 17;
// Has to agree with the absolute names below: 10 + 20 is TriggerWaveform and 40 + 20 is
// TxWaveform.
constexpr int kWaveform = 20;

// This and the label lie inside the trigger row's range, at offsets 18 and 19, so those offsets
// cannot be given to new row controls.
constexpr int Presets = 28;
constexpr int PresetsLabel = 29;
constexpr int TriggerWaveform = 30;
constexpr int TxWaveform = 60;
constexpr int Nets = 100;
constexpr int Open = 103;
constexpr int Baudrate = 104;
constexpr int Configure = 105;
constexpr int Start = 106;
constexpr int Trigger = 107;
constexpr int ModeBitpattern = 108;
constexpr int ModeArbitration = 109;
constexpr int ModeTimestamp = 110;
constexpr int ModeFieldPosition = 111;
constexpr int ModeManual = 112;
constexpr int ModeExternal = 113;
constexpr int Offset = 114;
constexpr int FieldPosition = 115;
constexpr int FromStart = 116;
constexpr int TriggerOption = 117;
constexpr int Repeat = 118;
constexpr int TimestampText = 119;
constexpr int EccText = 120;
constexpr int ActionDelayed = 121;
constexpr int ArmDelayed = 122;
constexpr int ActionDelay = 123;
constexpr int ArmDelay = 124;
constexpr int RepeatCount = 125;
// The engine addresses these as External0 + n for n from 0 to 3, so the four numbers have to stay
// consecutive.
constexpr int External0 = 126;  // to 129
constexpr int ExternalInput = 130;
constexpr int Legend = 131;
constexpr int CopyUp = 132;
constexpr int CopyDown = 133;
constexpr int Swap = 134;
constexpr int ModeFrame = 135;
constexpr int OptionsFrame = 136;
constexpr int EventsFrame = 137;
constexpr int EventList = 138;
constexpr int LegendFrame = 139;

}  // namespace faultor::id

namespace faultor::menu {

constexpr int Open = 100;
constexpr int Save = 101;
constexpr int SaveAs = 102;
constexpr int ExportTx = 103;
constexpr int SaveDefault = 104;
constexpr int RestoreDefault = 105;
constexpr int RestoreFactory = 106;
constexpr int Quit = 107;
constexpr int CopyTxToTrigger = 108;
constexpr int CopyTriggerToTx = 109;
constexpr int SwapWaveforms = 110;
constexpr int ShowIfs = 111;
constexpr int WaveformBackground = 112;
constexpr int BitCountMarker = 113;
constexpr int ShowIndex = 114;
constexpr int ShowName = 115;
constexpr int ShowTimestamp = 116;
constexpr int ShowBusStatus = 117;
constexpr int ShowOverrun = 118;
constexpr int ShowEcc = 119;
constexpr int ShowErrorCounter = 120;
constexpr int ShowRegisters = 121;
constexpr int AbsoluteTicks = 122;
constexpr int RelativeTicks = 123;
constexpr int RelativeMicroseconds = 124;
constexpr int About = 127;
constexpr int Help = 128;

}  // namespace faultor::menu
