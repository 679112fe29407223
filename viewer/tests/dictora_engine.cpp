// dictora-engine: the viewer's engine without its window, for tests.
//
//   read NET NODE INDEX [gen|VAR|RECORD|ARRAY] [MODE]
//   find NET [/rx N] [/tx N] [/xfind]
//   scan NET NODE INDEX [full]
//   nmt NET NODE COMMAND
//   cmdline ARG...
//   txdom ARG...
//
// Numbers as "%i" reads them. Output, one item a line, TAB-separated:
// "row", the 11 column texts and the display type; "message" and
// "description" with their texts (line breaks as \n); cmdline's settings;
// read ends with "result" 1 or 0; txdom exits with the batch mode's code.

#include "dictora/batch_download.h"
#include "dictora/command_line.h"
#include "dictora/viewer_engine.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

using namespace dictora;

// Joins first and escapes after, so a line break inside any field becomes the two characters \n
// and the item stays on one line. Tabs inside a field are not escaped.
void printLine(const QStringList& fields)
{
    QString line = fields.join(QLatin1Char('\t'));
    line.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    std::printf("%s\n", line.toLocal8Bit().constData());
}

// Reads the list the engine filled, so it belongs after the read, find or scan. With the leading
// word and the trailing display type, a row of 11 texts gives 13 fields.
void printRows(ViewerEngine& engine)
{
    const ObjectListModel& list = engine.list();
    for (int row = 0; row < list.rowCount(); ++row) {
        QStringList fields{QStringLiteral("row")};
        for (const QString& text : list.row(row).text) {
            fields << text;
        }
        fields << QString::number(list.DisplayType(row));
        printLine(fields);
    }
}

void printMessages(const std::vector<Message>& messages)
{
    for (const Message& message : messages) {
        printLine({QStringLiteral("message"), message.text});
    }
}

// Goes to stderr so that stdout carries only result lines. The 2 is returned for the handlers to
// pass on as the exit code.
int usage()
{
    std::fprintf(stderr, "usage: dictora-engine read NET NODE INDEX [gen|VAR|RECORD|ARRAY] [MODE]\n"
                         "       dictora-engine find NET [/rx N] [/tx N] [/xfind]\n"
                         "       dictora-engine scan NET NODE INDEX [full]\n"
                         "       dictora-engine nmt NET NODE COMMAND\n"
                         "       dictora-engine cmdline ARG...\n"
                         "       dictora-engine txdom ARG...\n"
                         "example: dictora-engine read 42 5 0x1018 RECORD\n");
    return 2;
}

// The numbers of arguments [first, first + count); false when one is none.
bool numbers(const QStringList& args, int first, int count, std::vector<int32_t>& values)
{
    // args[0] is the command word, so callers pass 1 as first. "read 42 5 0x1018" has four entries
    // and just satisfies 1 + 3.
    if (args.size() < first + count) {
        return false;
    }
    for (int i = first; i < first + count; ++i) {
        const auto value = scanInteger(args[i]);
        if (!value) {
            return false;
        }
        // Values parsed before a bad argument stay in the vector; the callers give up on false and
        // never use them.
        values.push_back(*value);
    }
    return true;
}

// Accepts the names structureName gives, compared with case, and "gen" as a second spelling of
// General. Anything else yields no value, which read answers with the usage text.
std::optional<Structure> structureOf(const QString& name)
{
    for (Structure structure : {Structure::General, Structure::Var, Structure::Record, Structure::Array}) {
        if (name == structureName(structure) || (structure == Structure::General && name == QLatin1String("gen"))) {
            return structure;
        }
    }
    return std::nullopt;
}

int read(const QStringList& args)
{
    std::vector<int32_t> values;
    // At most six entries: the command, three numbers, the structure and the mode. The last two
    // may be missing and then count as "gen" and "0".
    if (!numbers(args, 1, 3, values) || args.size() > 6) {
        return usage();
    }
    const auto structure = structureOf(args.value(4, QStringLiteral("gen")));
    const auto mode = scanInteger(args.value(5, QStringLiteral("0")));
    // The mode is a raw number from the command line, so it is held between the first and last
    // mode named here before it reaches the engine.
    if (!structure || !mode || *mode < kReadStopAtFailure || *mode > kReadPlaceholders) {
        return usage();
    }
    ViewerEngine engine;
    // The net has to be set before ShowBitrate, which looks at the bit rate of that net, and both
    // come before ReadIndex: without a usable net or bit rate the list shows only the reason.
    engine.setNet(values[0]);
    engine.setNode(values[1]);
    engine.setIndex(uint32_t(values[2]));
    engine.setStructure(*structure);
    engine.ShowBitrate();
    const bool result = engine.ReadIndex(*mode);
    printRows(engine);
    printLine({QStringLiteral("description"), engine.description()});
    // A failed read still exits with 0; this line is where a test sees the failure. Exit code 2 is
    // kept for bad arguments.
    printLine({QStringLiteral("result"), QString::number(result ? 1 : 0)});
    return 0;
}

int find(const QStringList& args)
{
    std::vector<int32_t> values;
    if (!numbers(args, 1, 1, values)) {
        return usage();
    }
    ViewerEngine engine;
    // Both bases start from their defaults, so giving only /rx leaves the transmit base unchanged,
    // and the reverse.
    int32_t txBase = kDefaultTxBase, rxBase = kDefaultRxBase;
    // Options begin at 2, after the command and the net, and may come in any order; a repeated /rx
    // or /tx overrides the earlier one.
    for (int i = 2; i < args.size(); ++i) {
        const QString flag = args[i].toLower();
        if (flag == QLatin1String("/xfind")) {
            engine.setFind255(true);
        } else if ((flag == QLatin1String("/rx") || flag == QLatin1String("/tx")) && i + 1 < args.size()) {
            // The ++i takes the option's value, and the loop's own step then moves past it: with
            // /rx at 2 the value is at 3 and the next option at 4. An option that is last has no
            // value and ends in the usage text.
            const auto value = scanInteger(args[++i]);
            if (!value) {
                return usage();
            }
            (flag == QLatin1String("/rx") ? rxBase : txBase) = *value;
        } else {
            return usage();
        }
    }
    // Must precede FindModules, which derives its request and answer identifiers from these bases.
    // Note the order: transmit first.
    engine.session().setBases(txBase, rxBase);
    engine.setNet(values[0]);
    engine.ShowBitrate();
    const std::vector<Message> messages = engine.FindModules();
    printRows(engine);
    printMessages(messages);
    return 0;
}

int scan(const QStringList& args)
{
    std::vector<int32_t> values;
    // Four entries, or five when the last is exactly "full". This check is what lets the size
    // alone stand for the full scan below.
    if (!numbers(args, 1, 3, values) || args.size() > 5 || (args.size() == 5 && args[4] != QLatin1String("full"))) {
        return usage();
    }
    ViewerEngine engine;
    engine.setNet(values[0]);
    engine.setNode(values[1]);
    engine.setIndex(uint32_t(values[2]));
    engine.ShowBitrate();
    const ScanOutcome outcome = engine.ScanIndexRange(args.size() == 5);
    printRows(engine);
    printLine({QStringLiteral("description"), engine.description()});
    printMessages(outcome.messages);
    return 0;
}

int nmt(const QStringList& args)
{
    std::vector<int32_t> values;
    // The command takes all three numbers and nothing else, so a surplus argument gives the usage
    // text instead of a command on the bus.
    if (!numbers(args, 1, 3, values) || args.size() != 4) {
        return usage();
    }
    // The casts keep the low eight bits, so 257 would arrive as 1. Nothing is printed.
    SendNmtCommand(values[0], uint8_t(values[1]), uint8_t(values[2]));
    return 0;
}

QString flag(bool value)
{
    return QString::number(value ? 1 : 0);
}

int cmdline(const QStringList& args)
{
    // mid(1) drops the word "cmdline", so the parser sees only what would follow the program name.
    const CommandLineSettings settings = CDictoraCommandLineInfo(args.mid(1));
    printLine({QStringLiteral("usage"), flag(settings.usage)});
    printLine({QStringLiteral("rx"), QString::number(settings.rxBase)});
    printLine({QStringLiteral("tx"), QString::number(settings.txBase)});
    printLine({QStringLiteral("xfind"), flag(settings.find255)});
    printLine({QStringLiteral("net"), QString::number(settings.net)});
    printLine({QStringLiteral("node"), QString::number(settings.node)});
    printLine({QStringLiteral("index"), QString::number(settings.index)});
    printLine({QStringLiteral("sub"), QString::number(settings.sub)});
    printLine({QStringLiteral("txdom"), flag(settings.batch)});
    printLine({QStringLiteral("file"), settings.file});
    // Built from the settings just parsed, so the line shows how they are turned back into
    // arguments. They are joined with single blanks, so an argument holding a blank cannot be told
    // from two.
    const QStringList copy = LaunchViewerCopyArguments(settings.net, settings.node, settings.index, settings);
    printLine({QStringLiteral("copy"), copy.join(QLatin1Char(' '))});
    return 0;
}

int txdom(const QStringList& args)
{
    // Uses the same parser as cmdline, so cmdline with the same arguments shows the settings this
    // download works from.
    const BatchResult result = DownloadFileToDomain(CDictoraCommandLineInfo(args.mid(1)));
    if (!result.message.isEmpty()) {
        printLine({QStringLiteral("message"), result.message});
    }
    // main returns this unchanged, so here a nonzero code can come from the download and not only
    // from bad arguments.
    return result.exitCode;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // value(0) gives an empty string when there are no arguments, where args[0] would be out of
    // range; the empty command then falls through to the usage text.
    const QString command = args.value(0);
    int code = 2;
    if (command == QLatin1String("read")) {
        code = read(args);
    } else if (command == QLatin1String("find")) {
        code = find(args);
    } else if (command == QLatin1String("scan")) {
        code = scan(args);
    } else if (command == QLatin1String("nmt")) {
        code = nmt(args);
    } else if (command == QLatin1String("cmdline")) {
        code = cmdline(args);
    } else if (command == QLatin1String("txdom")) {
        code = txdom(args);
    } else {
        code = usage();
    }
    std::fflush(stdout);
    return code;
}
