#pragma once

// Identifiers of the main dialog's controls, commands and private messages.
namespace ids {

// Controls.
constexpr int kIdRangeList = 1003;
constexpr int kStart = 1004;
constexpr int kStop = 1005;
constexpr int kIdFrom = 1006;
constexpr int kIdTo = 1007;
constexpr int kAddRange = 1008;
constexpr int kDeleteRange = 1009;
constexpr int kBitrate = 1011;
constexpr int kNet = 1012;
constexpr int kSend = 1014;
constexpr int kSendId = 1015;
constexpr int kSendLength = 1017;
constexpr int kSendData1 = 1018;  // to 1025
constexpr int kExit = 1029;
constexpr int kClear = 1030;
constexpr int kClearSendBar = 1035;
constexpr int kSendRtr = 1066;
constexpr int kSend29Bit = 1067;
constexpr int kSendEvent = 1068;
constexpr int kBitrateLabel = 1075;
constexpr int kKbitUnit = 1076;
constexpr int kHexUnit = 1077;
constexpr int kStats = 1079;
constexpr int kTrigger = 1084;
constexpr int kSendIdLabel = 1085;
constexpr int kSendLengthLabel = 1086;
constexpr int kSendDataLabel = 1087;
constexpr int kLog = 1089;
constexpr int kFrameList = 1092;
constexpr int kStatusIcon = 1093;
constexpr int kTest1 = 1158;
constexpr int kNewLumora = 1165;
constexpr int kAddToSendList = 1245;
constexpr int kNetLabel = 1271;
constexpr int kRange29Bit = 1473;
constexpr int kClearRange = 1474;
constexpr int kRecentRanges = 1477;
constexpr int kSignalView = 1478;
constexpr int kCommanderPullUp = 1694;
constexpr int kStatusBar = 22236;

// Commands and messages posted for the command line.
constexpr int kOpenLogFiles = 32829;
constexpr int kDecimalIds = 32836;
constexpr int kCommandLineLogging = 0x41E;
constexpr int kCommandLineTrigger = 0x41F;

}  // namespace ids

// The tool-tip text of a control, or null when it has none.
const char* ControlToolTip(int id);
