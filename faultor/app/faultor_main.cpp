/*
 * Turns actions on widgets and menus into calls on a FaultorEngine, and the engine's signals back
 * into what the window shows. Typically a control's handler stores the new value in the engine,
 * then dispatches the control's id. Once constructed, the window needs start(), which loads
 * settings, permits layout and starts a net enumeration thread and a polling timer. The thread
 * hands its table over by a posted event, so the engine gets it on the GUI thread. Moves, resizes
 * and state changes go to the engine first; the movable controls are then placed by the inner
 * width it gives.
 */
#include "faultor_main.h"

#include "faultor/control_ids.h"
#include "faultor/vylan_binding.h"
#include "waveform_image.h"
#include "win/messagebox.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>

namespace faultor {
namespace {

// Top of the controls below the second waveform, which ends at 320. buildLowerControls and
// placeMovingControls both count from it, so a change moves the whole lower part together.
constexpr int kY0 = 340;

// Carries the enumeration's table from its thread to the GUI thread.
class NetsEnumerated : public QEvent {
public:
    explicit NetsEnumerated(NetTable table) : QEvent(FaultorMain::netsEnumeratedEvent()), nets(std::move(table)) { }
    NetTable nets;
};

QPixmap lamp(const QColor& colour)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(colour);
    return pixmap;
}

}  // namespace

QEvent::Type FaultorMain::netsEnumeratedEvent()
{
    // Registered once, at the first call. The initialisation of a static local is thread-safe,
    // which matters because the enumeration thread asks for the type as well as the GUI thread.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

FaultorMain::FaultorMain(VylanBinding& binding, UserDialogs& dialogs, const WindowPlacement& placement)
    : engine_(binding, dialogs), binding_(binding), fonts_(WaveformFonts::standard())
{
    setWindowTitle(QStringLiteral("Faultor"));
    lamps_ = {lamp(QColor(232, 24, 24)), lamp(QColor(70, 70, 70)), lamp(QColor(60, 246, 51)),
              lamp(QColor(255, 220, 32)), lamp(QColor(32, 170, 255))};
    client_ = new QWidget(this);
    // Equal minimum and maximum heights leave the user just the width to change, which is why the
    // layout can use fixed y positions.
    client_->setMinimumSize(kMinimumWidth, kClientHeight);
    client_->setMaximumSize(kMaximumWidth, kClientHeight);
    setCentralWidget(client_);
    buildMenu();
    buildStatusBar();
    buildControls();
    setTooltips();
    move(placement.x, placement.y);
    resize(placement.width, sizeHint().height());

    connect(&engine_, &FaultorEngine::controlChanged, this, &FaultorMain::showControl);
    connect(&engine_, &FaultorEngine::patternChanged, this, &FaultorMain::renderPattern);
    connect(&engine_, &FaultorEngine::statusChanged, this, &FaultorMain::showStatus);
    connect(&engine_, &FaultorEngine::eventsChanged, this, &FaultorMain::showEvents);
    connect(&engine_, &FaultorEngine::menuChanged, this, &FaultorMain::showMenus);
    connect(&engine_, &FaultorEngine::placementRequested, this, &FaultorMain::applyPlacement);
    connect(&engine_, &FaultorEngine::quitRequested, this, [] { QCoreApplication::quit(); });
    connect(&engine_, &FaultorEngine::aboutRequested, this, [this] {
        // The engine's texts separate lines by carriage returns, which are turned into line feeds
        // for the box. Being non-modal, the box lets polling go on while it is open.
        win::ShowMessageBoxNonModal(this, FaultorEngine::AboutText().replace(QLatin1Char('\r'), QLatin1Char('\n')),
                                    QStringLiteral("Faultor"), win::MB_ICONINFORMATION);
    });
    connect(&engine_, &FaultorEngine::helpRequested, this, [this] {
        win::ShowMessageBoxNonModal(this, FaultorEngine::QuickHelpText().replace(QLatin1Char('\r'), QLatin1Char('\n')),
                                    QStringLiteral("Faultor"), win::MB_ICONQUESTION);
    });
    connect(&pollTimer_, &QTimer::timeout, this, &FaultorMain::poll);
}

FaultorMain::~FaultorMain()
{
    // The thread uses binding_ and posts to this window, so it has to end before either goes. A
    // table posted but not yet delivered is dropped by Qt together with the window.
    if (enumeration_.joinable())
        enumeration_.join();
}

// To be called once after construction. Settings come first, because the layout and the show
// functions take what the engine holds; enumeration comes after finishStartUp, so its result
// arrives as an ordinary event in the running loop.
void FaultorMain::start()
{
    engine_.LoadDefaultSettings();
    laidOut_ = true;
    LayoutWindow();
    showAllControls();
    showMenus();
    showStatus();
    showEvents();
    // The start-up's own window events change nothing the user did.
    QCoreApplication::sendPostedEvents(this);
    engine_.finishStartUp();
    startNetEnumeration();
    pollTimer_.start(kPollIntervalMs);
}

void FaultorMain::startNetEnumeration()
{
    // Only the enumeration and the posting run on this thread; the engine is left to the GUI
    // thread. Assigning to a thread that is still joinable ends the program, so another
    // enumeration may start only after event() has joined this one.
    enumeration_ = std::thread([this] {
        NetTable nets = EnumerateNets(binding_);
        QCoreApplication::postEvent(this, new NetsEnumerated(std::move(nets)));
    });
}

bool FaultorMain::event(QEvent* event)
{
    if (event->type() == netsEnumeratedEvent()) {
        // Posting was the thread's last act, so the join hardly waits; it also frees enumeration_
        // for another run.
        if (enumeration_.joinable())
            enumeration_.join();
        engine_.FillNetList(static_cast<NetsEnumerated*>(event)->nets);
        return true;
    }
    return QMainWindow::event(event);
}

void FaultorMain::poll()
{
    // An error box of the poll runs an event loop of its own, in which the
    // timer must not poll again.
    if (polling_)
        return;
    polling_ = true;
    ++polls_;
    engine_.EiuPollStatus();
    polling_ = false;
}

void FaultorMain::closeEvent(QCloseEvent* event)
{
    // The prompt comes up only while the engine runs; an engine that has stopped lets the window
    // close unasked.
    if (!engine_.running() || engine_.QuitPrompt())
        event->accept();
    else
        event->ignore();
}

void FaultorMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    LayoutWindow();
}

void FaultorMain::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    LayoutWindow();
}

void FaultorMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        LayoutWindow();
}

void FaultorMain::LayoutWindow()
{
    // Window events can arrive while the window is still being set up; without this guard they
    // would reach the engine before its settings are loaded.
    if (!laidOut_)
        return;
    uint32_t state = 0;
    // Qt can set both flags at once, for a maximised window that was then minimised; testing
    // maximised first makes that count as maximised. Neither flag leaves 0, the normal state.
    if (windowState() & Qt::WindowMaximized)
        state = kWindowMaximised;
    else if (windowState() & Qt::WindowMinimized)
        state = kWindowMinimised;
    engine_.LayoutWindow(x(), y(), client_->width(), state);
    placeMovingControls();
}

void FaultorMain::applyPlacement()
{
    const WindowPlacement& placement = engine_.placement();
    if (placement.state == kWindowMaximised) {
        showMaximized();
    } else if (placement.state == kWindowMinimised) {
        showMinimized();
    } else {
        move(placement.x, placement.y);
        resize(placement.width, height());
    }
}

// Null for an id without an entry. makeControl enters its widgets; of the group frames just the
// two that placeMovingControls has to find are entered, EventsFrame and LegendFrame.
QWidget* FaultorMain::controlWidget(int id) const
{
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

QAction* FaultorMain::menuAction(int id) const
{
    const auto found = menuActions_.find(id);
    return found == menuActions_.end() ? nullptr : found->second;
}

void FaultorMain::buildMenu()
{
    // One id ties an item together: it is the action's data, the key in menuActions_ and what the
    // engine is given. showMenus follows each dispatch because Qt has by then already flipped the
    // mark of a checkable item, whatever the engine made of it.
    const auto item = [this](QMenu* menu, int id, const QString& text, bool checkable = false) {
        QAction* action = menu->addAction(text);
        action->setData(id);
        action->setCheckable(checkable);
        menuActions_[id] = action;
        connect(action, &QAction::triggered, this, [this, id] {
            engine_.MenuDispatch(id);
            showMenus();
        });
        return action;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    item(file, menu::Open, QStringLiteral("Open..."));
    item(file, menu::Save, QStringLiteral("Save..."));
    item(file, menu::SaveAs, QStringLiteral("Save As..."));
    file->addSeparator();
    item(file, menu::ExportTx, QStringLiteral("Export TX-Pattern As..."));
    file->addSeparator();
    item(file, menu::SaveDefault, QStringLiteral("Save as Default"));
    item(file, menu::RestoreDefault, QStringLiteral("Restore Default"));
    item(file, menu::RestoreFactory, QStringLiteral("Restore Factory Settings"));
    file->addSeparator();
    item(file, menu::Quit, QStringLiteral("Quit"));

    QMenu* view = menuBar()->addMenu(QStringLiteral("View"));
    item(view, menu::CopyTriggerToTx, QStringLiteral("Copy Waveform Trigger to TX"));
    item(view, menu::CopyTxToTrigger, QStringLiteral("Copy Waveform TX to Trigger"));
    item(view, menu::SwapWaveforms, QStringLiteral("Swap Waveforms"));
    view->addSeparator();
    QMenu* waveform = view->addMenu(QStringLiteral("Waveform View"));
    item(waveform, menu::ShowIfs, QStringLiteral("Show IFS"), true);
    item(waveform, menu::WaveformBackground, QStringLiteral("Waveform background"), true);
    item(waveform, menu::BitCountMarker, QStringLiteral("Bit Count Marker"), true);
    QMenu* events = view->addMenu(QStringLiteral("Error Event View"));
    const char* eventItems[] = {"Show Message Index", "Show Event Name",      "Show Timestamp",
                                "Show Bus Status",    "Show Overrun Counter", "Show ECC",
                                "Show Error Counter", "Show Status Registers"};
    // The ids from ShowIndex to ShowIndex + 7 must stay consecutive and in the order of these
    // texts.
    for (int k = 0; k < 8; ++k)
        item(events, menu::ShowIndex + k, QLatin1String(eventItems[k]), true);
    events->addSeparator();
    QMenu* format = events->addMenu(QStringLiteral("Timestamp Format"));
    item(format, menu::AbsoluteTicks, QStringLiteral("Absolute Ticks"), true);
    item(format, menu::RelativeTicks, QStringLiteral("Relative Ticks"), true);
    item(format, menu::RelativeMicroseconds, QStringLiteral("Relative Microseconds"), true);

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    item(help, menu::Help, QStringLiteral("Help"));
    item(help, menu::About, QStringLiteral("About"));
}

void FaultorMain::buildStatusBar()
{
    // Both tables need one entry per field, in step. Width 0 marks the field that stretches over
    // the rest of the bar; a caption is plain text, while the other fields get a raised frame.
    const int widths[kStatusFields] = {35, 25, 35, 60, 35, 65, 33, 25, 65, 40, 36, 40, 55, 22, 30, 22, 30, 45, 22, 0};
    const bool caption[kStatusFields] = {true, false, true, false, true,  false, true,  false, true,  false,
                                         true, false, true, true,  false, true,  false, true,  false, false};
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(false);
    for (int field = 0; field < kStatusFields; ++field) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("status%1").arg(field));
        if (!caption[field]) {
            label->setFrameShape(QFrame::Panel);
            label->setFrameShadow(QFrame::Raised);
        }
        if (field == kStatusLampField)
            label->setAlignment(Qt::AlignCenter);
        if (widths[field] > 0)
            label->setFixedWidth(widths[field]);
        bar->addWidget(label, widths[field] > 0 ? 0 : 1);
        statusLabels_[size_t(field)] = label;
    }
}

// For captions that stay as they are: they are not entered in controls_, so neither controlWidget
// nor placeMovingControls can reach them.
void FaultorMain::addLabel(const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, client_);
    label->setGeometry(geometry);
}

// The engine's kind for the id decides the widget. Handlers store a value before dispatching, as
// ControlDispatch is given no more than the id.
QWidget* FaultorMain::makeControl(int id, const QRect& geometry)
{
    const ControlState& state = engine_.control(id);
    QWidget* widget = nullptr;
    switch (state.kind) {
    case ControlKind::Text: {
        auto* edit = new QLineEdit(client_);
        // textEdited reports typing alone. valueChanged, currentIndexChanged and toggled, used
        // below, also fire when the program changes the widget, so code that shows an engine value
        // there has to block signals to avoid a dispatch.
        connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            engine_.setControlText(id, text);
            engine_.ControlDispatch(id);
        });
        widget = edit;
        break;
    }
    case ControlKind::Button: {
        auto* button = new QPushButton(client_);
        connect(button, &QPushButton::clicked, this, [this, id] { engine_.ControlDispatch(id); });
        widget = button;
        break;
    }
    case ControlKind::Spin: {
        auto* spin = new QSpinBox(client_);
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, [this, id](int value) {
            engine_.setControlValue(id, value);
            engine_.ControlDispatch(id);
        });
        widget = spin;
        break;
    }
    case ControlKind::Combo:
    case ControlKind::EditableCombo: {
        auto* combo = new QComboBox(client_);
        combo->setEditable(state.kind == ControlKind::EditableCombo);
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, id](int row) {
            engine_.setControlValue(id, row);
            engine_.ControlDispatch(id);
        });
        // Typed text is stored without a dispatch; a change of row is what dispatches.
        if (combo->isEditable())
            connect(combo, &QComboBox::editTextChanged, this,
                    [this, id](const QString& text) { engine_.setControlText(id, text); });
        widget = combo;
        break;
    }
    case ControlKind::Check: {
        auto* check = new QCheckBox(client_);
        connect(check, &QCheckBox::toggled, this, [this, id](bool checked) {
            engine_.setControlValue(id, checked);
            engine_.ControlDispatch(id);
        });
        widget = check;
        break;
    }
    case ControlKind::Option: {
        auto* option = new QRadioButton(client_);
        option->setAutoExclusive(false);  // the engine keeps one of them checked
        option->setStyleSheet(QStringLiteral("QRadioButton { spacing: 2px; }"));
        connect(option, &QRadioButton::toggled, this, [this, id](bool checked) {
            // With autoExclusive off, a click on the checked button clears it. The value is stored
            // as 1 either way, just the newly checked button is dispatched, and showControl runs
            // in both cases so that the button follows the engine.
            engine_.setControlValue(id, 1);
            if (checked)
                engine_.ControlDispatch(id);
            showControl(id);
        });
        widget = option;
        break;
    }
    case ControlKind::Image: {
        auto* view = new WaveformImage(client_);
        view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        connect(view, &WaveformImage::doubleClicked, this,
                [this, id](MouseButton button, int x, int y) { engine_.doubleClickWaveform(id, button, x, y); });
        widget = view;
        break;
    }
    case ControlKind::List: {
        auto* list = new QListWidget(client_);
        QFont font(QStringLiteral("Courier New"));
        // Where Courier New is not installed, the hint makes Qt prefer another fixed-width face,
        // so that the event lines stay aligned.
        font.setStyleHint(QFont::Monospace);
        font.setPixelSize(11);
        list->setFont(font);
        list->setStyleSheet(QStringLiteral("QListWidget { background: rgb(240, 240, 240); color: black; }"));
        widget = list;
        break;
    }
    default:
        widget = new QLabel(client_);
        break;
    }
    widget->setObjectName(QStringLiteral("control%1").arg(id));
    widget->setGeometry(geometry);
    controls_[id] = widget;
    geometry_[id] = geometry;
    return widget;
}

// Serves the trigger and the TX pattern alike; base separates their ids, and the offsets from it
// are the same. x walks along the fields: ID at 10, Len at 75, D0 at 105, then steps of 25 to D7
// at 280, ECC at 305. That ends at 335, just before the button at 340.
void FaultorMain::buildEditorRow(int base, int y)
{
    const char* captions[] = {"ID", "Len", "D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "ECC"};
    int x = 10;
    // Indexes captions directly, so the field ids have to run from 0 to 10 without a gap.
    for (int field = id::kFrameId; field <= id::kFrameEcc; ++field) {
        const int width = field == id::kFrameId ? 60 : field == id::kFrameLen ? 25 : field == id::kFrameEcc ? 30 : 20;
        addLabel(QLatin1String(captions[field]), QRect(x, y + 2, width + 4, 14));
        makeControl(base + field, QRect(x, y + 18, width, 22));
        x += width + 5;
    }
    makeControl(base + id::kGenerate, QRect(340, y + 18, 140, 22));
    addLabel(QStringLiteral("First:"), QRect(487, y + 18, 30, 22));
    makeControl(base + id::kFirst, QRect(517, y + 18, 46, 22));
    addLabel(QStringLiteral("Last:"), QRect(568, y + 18, 28, 22));
    makeControl(base + id::kLast, QRect(596, y + 18, 46, 22));
    makeControl(base + id::kDominant, QRect(648, y + 18, 64, 22));
    makeControl(base + id::kRecessive, QRect(716, y + 18, 70, 22));
    makeControl(base + id::kAddBit, QRect(790, y + 18, 22, 22));
    makeControl(base + id::kRemoveBit, QRect(816, y + 18, 22, 22));
}

void FaultorMain::buildControls()
{
    // The layout's pixel positions were made for a narrow 8-point face.
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(10);
    client_->setFont(font);
    statusBar()->setFont(font);

    // Created in layout order, so that the tab order follows the layout.
    addLabel(QStringLiteral("Trigger Pattern:"), QRect(10, 10, 200, 20));
    // The zero x here, and the zero widths of the waveforms below, are provisional:
    // placeMovingControls fills them in once the window width is known.
    makeControl(id::PresetsLabel, QRect(0, 8, 168, 16));
    makeControl(id::Presets, QRect(0, 26, 168, 20));
    buildEditorRow(id::kTriggerBase, 30);
    makeControl(id::TriggerWaveform, QRect(10, 80, 0, 80));
    addLabel(QStringLiteral("TX Pattern:"), QRect(10, 170, 200, 20));
    makeControl(id::CopyDown, QRect(0, 170, 70, 20));
    makeControl(id::Swap, QRect(0, 190, 70, 20));
    makeControl(id::CopyUp, QRect(0, 210, 70, 20));
    buildEditorRow(id::kTxBase, 190);
    makeControl(id::TxWaveform, QRect(10, 240, 0, 80));
    buildLowerControls();
}

void FaultorMain::buildLowerControls()
{
    makeControl(id::Nets, QRect(10, kY0, 200, 20));
    auto* baudLabel = new QLabel(QStringLiteral("Baudrate:"), client_);
    baudLabel->setGeometry(220, kY0 + 4, 50, 16);
    makeControl(id::Baudrate, QRect(270, kY0, 90, 20));
    baudLabel->setBuddy(controlWidget(id::Baudrate));
    makeControl(id::Open, QRect(370, kY0, 70, 20));
    makeControl(id::Configure, QRect(460, kY0, 70, 20));
    makeControl(id::Start, QRect(550, kY0, 70, 20));
    makeControl(id::Trigger, QRect(630, kY0, 70, 20));

    auto* modeFrame = new QGroupBox(QStringLiteral("Trigger Mode"), client_);
    modeFrame->setObjectName(QStringLiteral("control%1").arg(id::ModeFrame));
    modeFrame->setGeometry(10, kY0 + 25, 360, 170);
    // Mode rows are 25 apart: k = 2 sits at kY0 + 95 and k = 3 at kY0 + 120, where the fields
    // beside them are made right after the button, for the tab order. The External controls after
    // the loop share the row of k = 5, kY0 + 170.
    for (int k = 0; k < 6; ++k) {
        // 95 wide, not 90, so that "At field position" is not cut off in the fallback face.
        makeControl(id::ModeBitpattern + k, QRect(20, kY0 + 45 + 25 * k, 95, 20));
        if (k == 2) {
            makeControl(id::Offset, QRect(115, kY0 + 95, 55, 20));
            makeControl(id::TimestampText, QRect(180, kY0 + 95, 95, 20));
            makeControl(id::FromStart, QRect(285, kY0 + 95, 80, 20));
        } else if (k == 3) {
            makeControl(id::FieldPosition, QRect(115, kY0 + 120, 190, 20));
            makeControl(id::EccText, QRect(315, kY0 + 120, 40, 20));
        }
    }
    for (int n = 0; n < 4; ++n)
        makeControl(id::External0 + n, QRect(115 + 40 * n, kY0 + 170, 35, 20));
    makeControl(id::ExternalInput, QRect(275, kY0 + 170, 50, 20));

    auto* optionsFrame = new QGroupBox(QStringLiteral("Trigger Options"), client_);
    optionsFrame->setObjectName(QStringLiteral("control%1").arg(id::OptionsFrame));
    optionsFrame->setGeometry(380, kY0 + 25, 210, 170);
    makeControl(id::Repeat, QRect(390, kY0 + 45, 80, 20));
    makeControl(id::RepeatCount, QRect(515, kY0 + 45, 60, 20));
    makeControl(id::ArmDelayed, QRect(390, kY0 + 70, 120, 20));
    makeControl(id::ArmDelay, QRect(515, kY0 + 70, 60, 20));
    makeControl(id::ActionDelayed, QRect(390, kY0 + 95, 120, 20));
    makeControl(id::ActionDelay, QRect(515, kY0 + 95, 60, 20));
    makeControl(id::TriggerOption, QRect(390, kY0 + 120, 110, 20));

    auto* eventsFrame = new QGroupBox(QStringLiteral("Error Events"), client_);
    eventsFrame->setObjectName(QStringLiteral("control%1").arg(id::EventsFrame));
    eventsFrame->setGeometry(600, kY0 + 25, 235, 170);
    controls_[id::EventsFrame] = eventsFrame;
    makeControl(id::EventList, QRect(610, kY0 + 40, 215, 145));

    auto* legendFrame = new QGroupBox(QStringLiteral("Waveform Legend"), client_);
    legendFrame->setObjectName(QStringLiteral("control%1").arg(id::LegendFrame));
    legendFrame->setGeometry(0, kY0 - 10, 145, 205);
    controls_[id::LegendFrame] = legendFrame;
    makeControl(id::Legend, QRect(0, kY0 + 5, 125, 185));
    // The cast needs the engine to give Legend a kind that yields a QLabel. The drawing takes the
    // fonts as its one input, so it is made once, here.
    static_cast<QLabel*>(controlWidget(id::Legend))->setPixmap(QPixmap::fromImage(DrawLegend(fonts_)));
    // The frames are siblings of the controls they surround, not parents; lowered, they neither
    // cover them nor take their clicks.
    for (QGroupBox* frame : {modeFrame, optionsFrame, eventsFrame, legendFrame})
        frame->lower();
}

void FaultorMain::placeMovingControls()
{
    const int w = engine_.innerWidth();
    // Width gained beyond 1000 goes to the event list, up to 300. At w = 1100 e is 100, the events
    // frame ends at 935 and the legend frame starts at 945; that gap of 10 holds until w = 1300,
    // after which it grows.
    const int e = std::min(w - 1000, 300);
    const auto place = [this](int id, int x, int y, int width, int height) {
        if (QWidget* widget = controlWidget(id))
            widget->setGeometry(x, y, width, height);
    };
    place(id::PresetsLabel, w - 178, 8, 168, 16);
    place(id::Presets, w - 178, 26, 168, 20);
    place(id::TriggerWaveform, 10, 80, w - 20, 80);
    place(id::TxWaveform, 10, 240, w - 20, 80);
    place(id::CopyDown, w - 80, 170, 70, 20);
    place(id::Swap, w - 80, 190, 70, 20);
    place(id::CopyUp, w - 80, 210, 70, 20);
    place(id::LegendFrame, w - 155, kY0 - 10, 145, 205);
    place(id::Legend, w - 145, kY0 + 5, 125, 185);
    place(id::EventsFrame, 600, kY0 + 25, 235 + e, 170);
    place(id::EventList, 610, kY0 + 40, 215 + e, 145);
}

}  // namespace faultor
