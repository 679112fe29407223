/*
 * Parses the viewer's command line into CommandLineSettings and builds the arguments for a further
 * copy of the viewer. A flag that needs a number is held as a Pending state, and the next argument
 * that is not a flag supplies the value through scanInteger and assign. The first argument that is
 * neither becomes the file name. An unknown flag, or a flag met while a value is still awaited,
 * sets usage without ending the parse.
 */
#include "dictora/command_line.h"

#include <cstdlib>

namespace dictora {
namespace {

// The setting whose number is still awaited; None also serves as pendingFor's answer to an unknown
// flag.
enum class Pending { None, Rx, Tx, Net, Node, Index, Sub };

Pending pendingFor(const QString& flag)
{
    if (flag == QLatin1String("rx")) {
        return Pending::Rx;
    }
    if (flag == QLatin1String("tx")) {
        return Pending::Tx;
    }
    if (flag == QLatin1String("n")) {
        return Pending::Net;
    }
    if (flag == QLatin1String("m")) {
        return Pending::Node;
    }
    if (flag == QLatin1String("o")) {
        return Pending::Index;
    }
    if (flag == QLatin1String("s")) {
        return Pending::Sub;
    }
    return Pending::None;
}

void assign(CommandLineSettings& settings, Pending pending, int32_t value)
{
    switch (pending) {
    case Pending::Rx:
        settings.rxBase = value;
        break;
    case Pending::Tx:
        settings.txBase = value;
        break;
    case Pending::Net:
        settings.net = value;
        break;
    case Pending::Node:
        settings.node = value;
        break;
    case Pending::Index:
        settings.index = value;
        break;
    case Pending::Sub:
        settings.sub = value;
        break;
    case Pending::None:
        break;
    }
}

// An absolute path starts with "/" as flags do: one with a further "/" in
// it is a path.
bool isFlag(const QString& argument)
{
    // A lone "-" or "/" is taken as a value or a file name.
    if (argument.size() < 2) {
        return false;
    }
    if (argument.startsWith(QLatin1Char('/'))) {
        return argument.indexOf(QLatin1Char('/'), 1) < 0;
    }
    // A negative number such as "-1" therefore counts as a flag and not as a value.
    return argument.startsWith(QLatin1Char('-'));
}

}  // namespace

// Base 0 lets the prefix choose the number system: "0x1018" gives 4120, "10" gives 10 and "010"
// gives 8. Characters after the number are ignored, and only text without a leading number yields
// nullopt. Ranges are not checked here; the batch download does that in isValidTarget.
std::optional<int32_t> scanInteger(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    char* end = nullptr;
    const long long value = std::strtoll(bytes.constData(), &end, 0);
    if (end == bytes.constData()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

CommandLineSettings CDictoraCommandLineInfo(const QStringList& arguments)
{
    CommandLineSettings settings;
    Pending pending = Pending::None;
    bool fileTaken = false;
    for (const QString& argument : arguments) {
        if (isFlag(argument)) {
            if (pending != Pending::None) {
                settings.usage = true;
                pending = Pending::None;
            }
            // Lower case makes the "/Rx" and "/Tx" of LaunchViewerCopyArguments match.
            const QString flag = argument.mid(1).toLower();
            if (flag == QLatin1String("xfind")) {
                settings.find255 = true;
            } else if (flag == QLatin1String("txdom")) {
                // The assignment inside the condition is what starts the wait for a value.
                settings.batch = true;
            } else if ((pending = pendingFor(flag)) == Pending::None) {
                settings.usage = true;
            }
        } else if (pending != Pending::None) {
            if (const auto value = scanInteger(argument)) {
                assign(settings, pending, *value);
            }
            // The wait ends even if the value was unreadable; the setting then keeps what it had,
            // and the next argument is not mistaken for its value.
            pending = Pending::None;
        } else if (!fileTaken) {
            settings.file = argument;
            fileTaken = true;
        }
    }
    return settings;
}

QString usageText()
{
    return QStringLiteral("Command line options:\nSDO-Rx-ID:\t/rx value\nSDO-Tx-ID:\t/tx value\nFind 255 "
                          "Nodes:\t/xfind\n\n-n net\n-m module\n-o obj\n-s sub\n-txdom\n\nfile name");
}

QStringList LaunchViewerCopyArguments(int32_t net, int32_t node, int32_t index, const CommandLineSettings& settings)
{
    QStringList arguments{QStringLiteral("/n"),  QString::number(net), QStringLiteral("/m"),
                          QString::number(node), QStringLiteral("/o"), QString::number(index)};
    if (settings.find255) {
        arguments << QStringLiteral("/xfind");
    }
    // Bases are passed on only where they differ from the defaults. File, subindex and batch mode
    // are not handed over.
    if (settings.rxBase != kDefaultRxBase) {
        arguments << QStringLiteral("/Rx") << QString::number(settings.rxBase);
    }
    if (settings.txBase != kDefaultTxBase) {
        arguments << QStringLiteral("/Tx") << QString::number(settings.txBase);
    }
    return arguments;
}

}  // namespace dictora
