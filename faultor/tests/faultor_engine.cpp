// faultor-engine: the tool's engine without its window, driven by one
// command a line on standard input (see the tests). It starts as faultor
// does in its working directory and ends with "Quit" at end of input.

#include "faultor/engine.h"
#include "faultor/user_dialogs.h"
#include "faultor/vylan_binding.h"
#include "win/messagebox.h"

#include <QCoreApplication>
#include <QStringList>

#include <deque>
#include <iostream>
#include <string>
#include <thread>

namespace {

using namespace faultor;

// Boxes through the suite's helper (standard error, default answers);
// requesters answer with the arguments of the current command.
class ScriptedDialogs : public UserDialogs {
public:
    // Filled by a menu command before it is dispatched and emptied after it, so unused arguments
    // cannot answer a later requester.
    std::deque<QString> answers;

    int messageBox(const QString& text, const QString& caption, unsigned flags) override
    {
        return win::MessageBox(nullptr, text, caption, flags);
    }
    QString openFileName(const QString&, const QString&) override { return next().value_or(QString()); }
    QString saveFileName(const QString&, const QString&, const QString&) override { return next().value_or(QString()); }
    std::optional<QString> askText(const QString&, const QString&, const QString&) override { return next(); }

private:
    std::optional<QString> next()
    {
        if (answers.empty())
            return std::nullopt;
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Does not flush; the "ok" that main writes after each command pushes the whole answer out.
void print(const QString& line)
{
    std::cout << line.toStdString() << '\n';
}

// Base 0 lets the prefix decide: "0x10" is 16, "010" is 8 and "10" is 10. Text that is not a
// number counts as 0.
qint64 number(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 0);
    return ok ? value : 0;
}

// Turns one input line into calls on the engine and prints what it asks for. It also completes the
// net enumeration that main starts on another thread: nets_ belongs to that thread until
// finishEnumeration has joined it. All references must outlive the driver.
class Driver {
public:
    Driver(FaultorEngine& engine, ScriptedDialogs& dialogs, std::thread& enumeration, NetTable& nets)
        : engine_(engine), dialogs_(dialogs), enumeration_(enumeration), nets_(nets)
    { }

    void run(const QString& line)
    {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            return;
        const QString& command = words[0];
        const int id = words.size() > 1 ? int(number(words[1])) : 0;
        // The text is cut from the line itself rather than from the words, so spaces inside it
        // survive: "control 12 a b" passes "a b". The words must be separated by single spaces for
        // this cut to fit.
        if (command == QLatin1String("control"))
            control(id, line.section(QLatin1Char(' '), 2));
        else if (command == QLatin1String("menu"))
            menu(id, words.mid(2));
        else if (command == QLatin1String("net"))
            selectNet(id);
        else if (command == QLatin1String("toggle") && words.size() > 3)
            toggle(id, int(number(words[2])), words[3] == QLatin1String("right"));
        else if (command == QLatin1String("feed") && words.size() > 3)
            feed(words);
        else if (command == QLatin1String("freq"))
            engine_.setFrequency(uint64_t(number(words.value(1))));
        else if (command == QLatin1String("poll"))
            engine_.EiuPollStatus();
        else if (command == QLatin1String("get"))
            print(value(id));
        else if (command == QLatin1String("status"))
            status();
        else if (command == QLatin1String("events"))
            for (const QString& event : engine_.eventLines())
                print(QStringLiteral("event ") + event);
        else
            print(QStringLiteral("error unknown command: ") + line);
    }

    // Joining first makes the table complete and readable from this thread. A joined thread is no
    // longer joinable, so further calls do nothing and the list is filled once.
    void finishEnumeration()
    {
        if (enumeration_.joinable()) {
            enumeration_.join();
            engine_.FillNetList(nets_);
        }
    }

private:
    void control(int id, const QString& argument)
    {
        const ControlState& state = engine_.control(id);
        switch (state.kind) {
        case ControlKind::Text:
        case ControlKind::EditableCombo:
            engine_.setControlText(id, argument);
            break;
        // These kinds take no value from the command; dispatching them is the whole action, like
        // pressing a button.
        case ControlKind::Button:
        case ControlKind::Label:
        case ControlKind::Image:
        case ControlKind::List:
            break;
        default:
            engine_.setControlValue(id, int(number(argument.trimmed())));
            break;
        }
        engine_.ControlDispatch(id);
    }

    void menu(int id, const QStringList& arguments)
    {
        // Each word is one answer, in the order in which the requesters appear, so an answer
        // cannot contain a space.
        dialogs_.answers.assign(arguments.begin(), arguments.end());
        engine_.MenuDispatch(id);
        dialogs_.answers.clear();
    }

    void selectNet(int net)
    {
        // The list must be filled before a net can be looked up in it.
        finishEnumeration();
        const ControlState& nets = engine_.control(id::Nets);
        // The control's value is a row, not a net number: with the item values 3 and 5, net 5 is
        // row 1.
        const int row = int(nets.itemValues.indexOf(net));
        if (row < 0) {
            print(QStringLiteral("error no net ") + QString::number(net));
            return;
        }
        engine_.setControlValue(id::Nets, row);
        engine_.ControlDispatch(id::Nets);
    }

    void toggle(int id, int bit, bool right)
    {
        const PatternRecord& pattern = engine_.pattern(id == id::TxWaveform ? id::kTxBase : id::kTriggerBase);
        // The bit comes straight from the command and must be checked before it indexes the cells.
        if (bit < 0 || bit >= int(kPatternBits))
            return;
        const CellRect& cell = pattern.cells[size_t(bit)];
        // The engine expects a mouse position, so the click is aimed at the middle of the cell: x
        // 40 and width 8 give 44.
        engine_.doubleClickWaveform(id, right ? MouseButton::Right : MouseButton::Left, cell.x + cell.width / 2,
                                    cell.y + cell.height / 2);
    }

    void feed(const QStringList& words)
    {
        CMSG_T record{};
        // Parsed as 64 bits and then narrowed, so an id with the top bit set, such as 0x80000001,
        // can be written in hex and becomes negative.
        record.id = int32_t(number(words[1]));
        record.timestamp = uint64_t(number(words[2]));
        const QByteArray data = QByteArray::fromHex(words[3].toLatin1());
        // Two hex digits make a byte, so "0102" gives a length of 2; longer input is cut to the
        // eight bytes copied below.
        record.len = uint8_t(std::min(data.size(), 8));
        std::copy_n(data.constData(), record.len, record.data);
        engine_.takeEventRecord(record);
    }

    QString value(int id) const
    {
        const ControlState& state = engine_.control(id);
        switch (state.kind) {
        case ControlKind::Text:
        case ControlKind::EditableCombo:
        case ControlKind::Button:
        case ControlKind::Label:
            return state.text;
        case ControlKind::Check:
            // A check box gives its state and then its label, separated by a space.
            return QString::number(state.value) + QLatin1Char(' ') + state.text;
        default:
            return QString::number(state.value);
        }
    }

    void status() const
    {
        // Every field has a line of its own, with the lamp's colour name standing in for the text
        // of its field.
        for (int field = 0; field < kStatusFields; ++field)
            print(QStringLiteral("field %1 ").arg(field) +
                  (field == kStatusLampField ? lampName(engine_.lamp()) : engine_.statusField(field)));
    }

    FaultorEngine& engine_;
    ScriptedDialogs& dialogs_;
    std::thread& enumeration_;
    NetTable& nets_;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ScriptedDialogs dialogs;
    VylanBinding binding(dialogs);
    // Without a usable library there is no engine, and the process ends before it reads any
    // command.
    if (binding.LoadVylanLibrary(0) != 0)
        return 1;
    const WindowPlacement placement = FaultorEngine::ReadWindowDefaults();
    FaultorEngine engine(binding, dialogs);
    // Connected before the start-up steps, so that requests made during them are answered as well.
    QObject::connect(&engine, &FaultorEngine::placementRequested, [&engine] {
        const WindowPlacement& stored = engine.placement();
        engine.LayoutWindow(stored.x, stored.y, stored.width, stored.state);
    });
    QObject::connect(&engine, &FaultorEngine::aboutRequested,
                     [&] { dialogs.messageBox(FaultorEngine::AboutText(), QStringLiteral("Faultor"), win::MB_OK); });
    QObject::connect(&engine, &FaultorEngine::helpRequested, [&] {
        dialogs.messageBox(FaultorEngine::QuickHelpText(), QStringLiteral("Faultor"), win::MB_OK);
    });
    engine.LayoutWindow(placement.x, placement.y, placement.width, placement.state);
    engine.LoadDefaultSettings();
    engine.finishStartUp();

    NetTable nets;
    // Runs beside the command loop, so commands are taken while the nets are still being searched.
    // The loop must not touch nets until the driver has joined the thread.
    std::thread enumeration([&] { nets = EnumerateNets(binding); });
    Driver driver(engine, dialogs, enumeration, nets);
    std::string line;
    // running() is tested before reading, so a command that quits the engine ends the loop without
    // waiting for another line.
    while (engine.running() && std::getline(std::cin, line)) {
        driver.run(QString::fromStdString(line));
        // endl flushes, without which a reader at the other end of a pipe could wait for an answer
        // still in the buffer.
        std::cout << "ok" << std::endl;
    }
    if (engine.running())
        engine.QuitPrompt();
    // Needed even when no command selected a net: destroying a thread that is still joinable would
    // terminate the process.
    driver.finishEnumeration();
    return 0;
}
