#pragma once

#include "dictora/sdo_session.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The viewer's command line: /rx, /tx, /xfind, -n, -m, -o, -s, -txdom and
// a file name; flags start with / or - and compare without regard to case.
namespace dictora {

struct CommandLineSettings {
    bool usage = false;  // an unknown flag, or a flag while another waits for its value
    int32_t rxBase = kDefaultRxBase;
    int32_t txBase = kDefaultTxBase;
    bool find255 = false;
    int32_t net = -1;
    int32_t node = -1;
    int32_t index = -1;
    int32_t sub = 0;
    bool batch = false;
    QString file;
};

// Parses the arguments after the program's path. Values are read as "%i"
// reads them: decimal, 0x hexadecimal or 0 octal.
CommandLineSettings CDictoraCommandLineInfo(const QStringList& arguments);

QString usageText();

// A number as "%i" reads it: leading blanks, a sign, then decimal, 0x
// hexadecimal or 0 octal, up to the first other character; nothing when
// no digit is there.
std::optional<int32_t> scanInteger(const QString& text);

// The arguments of a further copy of the program for another object.
QStringList LaunchViewerCopyArguments(int32_t net, int32_t node, int32_t index, const CommandLineSettings& settings);

}  // namespace dictora
