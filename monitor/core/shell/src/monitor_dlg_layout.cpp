// The controls of the main dialog, as its template lays them out.
#include "shell/confirm_send_dlg.h"
#include "shell/control_ids.h"
#include "shell/drop_down_combo_box.h"
#include "shell/main_window_state.h"
#include "shell/monitor_dlg.h"
#include "shell/send_bar.h"
#include "signal_view/signal_view.h"
#include "widgets/monitor_status_bar.h"
#include "widgets/splitter_ctrl.h"
#include "widgets/static_link.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace {

// Right edges of the status bar's first seven parts; the eighth takes the rest.
const std::vector<int> kStatusPartEdges = {156, 294, 384, 528, 565, 605, 705};
// Zero-based index of the status part whose click switches the ID base. It is the sixth part,
// between the edges 565 and 605. BuildStatusBar compares it with the clicked pane.
constexpr int kIdBaseStatusPane = 5;
constexpr int kMinListWidth = 200;
constexpr int kMinStatisticsWidth = 160;
constexpr int kMinListHeight = 60;
// Its heading and two lines; a first start opens it twice as high.
constexpr int kMinSignalViewHeight = 75;
// Used as the hide threshold of splitter0_, whose lower pane is the send list.
constexpr int kSendListOpenHeight = 20;
constexpr int kGraphWidth = 100;
constexpr int kGraphMinimumWidth = 20;
// Index 0 limits the typed length in the net box and index 1 that in the bitrate box, which also
// derives its minimum width from it.
constexpr int kTypeAheadLimits[] = {20, 7};  // Net box, Bitrate box
constexpr int kButtonWidth = 70;
constexpr int kRangeListWidth = 120;
constexpr int kRangeListHeight = 80;
constexpr int kRangeListMargins = 8;  // around an item's text

}  // namespace

// Registers the widget under its number and returns the same pointer with its own type, so a call
// can stand inside addWidget or start a declaration. The map does not own the widget; its Qt
// parent does. Using a number twice leaves only the later widget reachable through Control.
template <typename Widget>
Widget* CMonitorDlg::AddControl(int id, Widget* widget)
{
    widget->setObjectName(QStringLiteral("control%1").arg(id));
    controls_[id] = widget;
    return widget;
}

// Looks up with find, so an unknown number yields null and adds no entry. Callers that go through
// lists of numbers rely on this to skip absent controls.
QWidget* CMonitorDlg::Control(int id) const
{
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

// Builds the window from top to bottom. The order matters where a step fills a member that the
// next one reads: frameList_ is set before SetUpFrameList is called, BuildPanes creates splitter0_
// before it enters the layout, and BuildStatusBar does the same for statusBar_. The splitters are
// still empty here; CreatePanes fills them later.
void CMonitorDlg::BuildWindow()
{
    auto* layout = new QVBoxLayout(this);
    menuBar_ = new QMenuBar(this);
    layout->setMenuBar(menuBar_);

    auto* top = new QHBoxLayout;
    // The stretch of 1 gives spare width to the top row, while the ID filter and the graph get
    // none by stretch.
    top->addWidget(BuildTopRow(), 1);
    top->addWidget(BuildIdFilter());
    graphPlaceholder_ = new QWidget(this);
    // The name is set by hand and AddControl is not used, so controls_ keeps no pointer to a
    // widget that ShowGraph later gives away.
    graphPlaceholder_->setObjectName(QStringLiteral("control1295"));
    // The chart gives way before the window grows beyond its stored width.
    graphPlaceholder_->setMinimumWidth(kGraphMinimumWidth);
    graphPlaceholder_->setMaximumWidth(kGraphWidth);
    graphPlaceholder_->resize(kGraphWidth, graphPlaceholder_->height());
    graphPlaceholder_->hide();
    top->addWidget(graphPlaceholder_);
    layout->addLayout(top);

    frameList_ = AddControl(ids::kFrameList, new framelist::CFrameListCtrl(rowCache_, this));
    BuildPanes(SetUpFrameList());
    layout->addWidget(splitter0_, 1);
    layout->addWidget(BuildSendBar());
    BuildStatusBar();
    layout->addWidget(statusBar_);
    BuildMenuBar();
}

QWidget* CMonitorDlg::BuildTopRow()
{
    auto* area = new QWidget(this);
    auto* rows = new QVBoxLayout(area);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    auto* net = new QHBoxLayout;
    rows->addLayout(buttons);
    rows->addLayout(net);
    // Creates, registers and appends one button, so the order of the calls below is the order on
    // screen. It returns the button for the caller to connect.
    const auto button = [&](int id, const char* text) {
        auto* widget = AddControl(id, new QPushButton(QString::fromLatin1(text), area));
        widget->setMaximumWidth(kButtonWidth);
        buttons->addWidget(widget);
        return widget;
    };
    connect(button(ids::kStart, "Star&t"), &QPushButton::clicked, this, [this] { OnCommand(ids::kStart); });
    connect(button(ids::kStop, "Sto&p"), &QPushButton::clicked, this, [this] { OnCommand(ids::kStop); });
    connect(button(ids::kClear, "Clear"), &QPushButton::clicked, this, [this] { OnCommand(ids::kClear); });
    connect(button(ids::kTrigger, "T&rigger.."), &QPushButton::clicked, this, [this] { OnCommand(ids::kTrigger); });
    connect(button(ids::kLog, "&Log..."), &QPushButton::clicked, this, [this] { OnCommand(ids::kLog); });
    auto* stats = AddControl(ids::kStats, new QCheckBox(QStringLiteral("Stats"), area));
    buttons->addWidget(stats);
    // clicked is emitted for the user's clicks but not for setChecked, so code that only corrects
    // the tick does not open or close the panel.
    connect(stats, &QCheckBox::clicked, this, [this](bool checked) { ShowStatisticsPanel(checked); });
    buttons->addWidget(AddControl(ids::kStatusIcon, new QLabel(area)));
    auto* newLumora = AddControl(ids::kNewLumora, new QPushButton(QStringLiteral("&New\nLumora"), area));
    // In a dialog, an auto-default button is pressed by Enter while it has the focus. Switching
    // that off keeps Enter from starting another instance.
    newLumora->setAutoDefault(false);
    buttons->addWidget(newLumora);
    connect(newLumora, &QPushButton::clicked, this, &CMonitorDlg::StartInstanceHere);
    auto* test1 = AddControl(ids::kTest1, new QPushButton(QStringLiteral("Test1"), area));
    test1->hide();
    // frameList_ is created only after this row is built. The lambda captures the window and reads
    // the member at the click, when it is set.
    connect(test1, &QPushButton::clicked, this, [this] { frameList_->scrollToBottom(); });
    buttons->addStretch();

    auto* netLabel = AddControl(ids::kNetLabel, new QLabel(QStringLiteral("Ne&t:"), area));
    net->addWidget(netLabel);
    auto* netBox = AddControl(ids::kNet, new DropDownComboBox(area));
    netBox->setEditable(true);
    // lineEdit() returns null until the box is editable, so setEditable must come first. The same
    // holds for the bitrate box.
    netBox->lineEdit()->setMaxLength(kTypeAheadLimits[0]);
    netLabel->setBuddy(netBox);
    net->addWidget(netBox, 1);
    auto* bitrateLabel = AddControl(ids::kBitrateLabel, new QLabel(QStringLiteral("&Bitrate:"), area));
    net->addWidget(bitrateLabel);
    auto* bitrate = AddControl(ids::kBitrate, new DropDownComboBox(area));
    bitrateLabel->setBuddy(bitrate);
    bitrate->setEditable(true);
    bitrate->lineEdit()->setMaxLength(kTypeAheadLimits[1]);
    // Long user entries widen only the drop-down list, not the field.
    bitrate->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // One character more than can be typed: with a limit of 7 the field is sized for 8 characters.
    bitrate->setMinimumContentsLength(kTypeAheadLimits[1] + 1);
    net->addWidget(bitrate);
    net->addWidget(AddControl(ids::kKbitUnit, new QLabel(QStringLiteral("kbit/s"), area)));
    net->addWidget(AddControl(ids::kHexUnit, new QLabel(QStringLiteral("hex."), area)));
    auto* pullUp = AddControl(ids::kCommanderPullUp, new QCheckBox(QStringLiteral("Commander pull-up"), area));
    pullUp->hide();
    net->addWidget(pullUp);
    net->addStretch();
    auto* exit = AddControl(ids::kExit, new QPushButton(QStringLiteral("E&xit"), area));
    exit->setMaximumWidth(kButtonWidth);
    net->addWidget(exit);
    connect(exit, &QPushButton::clicked, this, &CMonitorDlg::OnExitCommand);
    return area;
}

// Lays the filter out as a grid. Columns 0 and 1 hold the labels and fields, column 2 the buttons,
// row 2 the extras across those three columns, and column 3 the range list over all three rows.
QWidget* CMonitorDlg::BuildIdFilter()
{
    auto* group = new QWidget(this);
    auto* layout = new QGridLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto edit = [&](int id) {
        auto* field = AddControl(id, new QLineEdit(group));
        field->setMaximumWidth(80);
        return field;
    };
    // Only the first entry names std::tuple. The element type is deduced from it and the second
    // entry is converted to it, so both must keep the same order of number, text and row.
    for (const auto& [id, text, row] : {std::tuple{ids::kIdFrom, "Fro&m:", 0}, {ids::kIdTo, "T&o:", 1}}) {
        auto* label = new QLabel(QString::fromLatin1(text), group);
        auto* field = edit(id);
        label->setBuddy(field);
        layout->addWidget(label, row, 0);
        layout->addWidget(field, row, 1);
    }
    for (const auto& [id, text, row] : {std::tuple{ids::kAddRange, "&Add >", 0}, {ids::kDeleteRange, "< &Del", 1}}) {
        auto* button = AddControl(id, new QPushButton(QString::fromLatin1(text), group));
        button->setMaximumWidth(kButtonWidth);
        layout->addWidget(button, row, 2);
    }
    auto* extras = new QHBoxLayout;
    extras->addWidget(AddControl(ids::kRange29Bit, new QCheckBox(QStringLiteral("&29-Bit"), group)));
    // The template's "x" and "^" are shown as symbol glyphs.
    auto* clearRange = AddControl(ids::kClearRange, new QPushButton(QStringLiteral("\u2715"), group));
    clearRange->setMaximumWidth(28);
    extras->addWidget(clearRange);
    // A label that reports its clicks, in the manner of a link.
    auto* recent = AddControl(ids::kRecentRanges, new CStaticLink(QStringLiteral("\u00B7\u00B7\u00B7"), group));
    recent->setUnderline(false);
    recent->setOpenOnClick(false);
    recent->setNotifyParent(true);
    connect(recent, &CStaticLink::clicked, this, &CMonitorDlg::OnRecentIdRanges);
    extras->addWidget(recent);
    layout->addLayout(extras, 2, 0, 1, 3);
    auto* ranges = AddControl(ids::kIdRangeList, new QListWidget(group));
    // Wide enough for the longest line, a 29-bit range in decimal, beside
    // the scroll bar that a long list brings.
    const int line = ranges->fontMetrics().horizontalAdvance(QStringLiteral("000000000 - 000000000"));
    // The width limit is the larger of the fixed 120 and the measured need. If the sample line
    // takes 130, the frame 1 on each side and the scroll bar 15, the need is 130 + 8 + 2 + 15 =
    // 155 and wins; a line of 80 needs only 105, so 120 stays.
    ranges->setMaximumSize(std::max(kRangeListWidth, line + kRangeListMargins + 2 * ranges->frameWidth() +
                                                         ranges->verticalScrollBar()->sizeHint().width()),
                           kRangeListHeight);
    layout->addWidget(ranges, 0, 3, 3, 1);
    return group;
}

// Connects the send bar to the window through callbacks, so the bar needs no knowledge of the
// dialog. They read the window's members when called, so the bar sees the present ID base, options
// and net state and not those of the time it was built.
QWidget* CMonitorDlg::BuildSendBar()
{
    SendBar::Hooks hooks;
    hooks.decimalIds = [this] { return view_.decimalIds; };
    hooks.customEvents = [this] { return services_.net->session().Options().customEvents; };
    hooks.transmitter = [this] {
        const net::OpenNetState& state = services_.net->session().State();
        const LinkedVylan& linked = services_.net->linked();
        return sendbar::Transmitter{linked.canWrite, linked.canSend, state.txHandle, state.txOpen,
                                    services_.net->linMode()};
    };
    // BuildStatusBar fills statusPanes_ after the send bar is built. The hook must not be called
    // before that, because back() on an empty vector is undefined.
    hooks.showStatus = [this](const QString& text) { statusPanes_.back()->setText(text); };
    hooks.confirm = [this](bool& dontAskAgain) { return AskConfirmSend(this, dontAskAgain); };
    hooks.addToSendList = [this](const CMSG& msg) { AddSendBarFrameToSendList(msg); };
    sendBar_ = new SendBar(std::move(hooks), this);
    sendBar_->SetFilling(true);
    // The bar creates its own controls. Copying them into the window's map lets Control find them
    // by number, as the log viewer's layout does.
    for (const auto& [id, control] : sendBar_->controls())
        controls_[id] = control;
    return sendBar_;
}

// The splitters take their panes once the send list and the statistics
// view exist (CreatePanes).
void CMonitorDlg::BuildPanes(QWidget* frameList)
{
    frameListPane_ = frameList;
    splitter0_ = new CSplitterCtrl(this);
    splitter1_ = new CSplitterCtrl(this);
    splitter2_ = new CSplitterCtrl(this);
    signalView_ = BuildSignalView();
    const std::optional<AppProfile>& profile = windowState_.profile;
    for (CSplitterCtrl* splitter : {splitter0_, splitter1_, splitter2_}) {
        // Without a profile both callbacks stay unset for this splitter.
        if (!profile)
            continue;
        // The capture copies the optional profile although the name is a reference, so the
        // callback does not depend on windowState_ afterwards.
        splitter->readProfile = [profile](const QString& section, const QString& entry, int fallback) {
            return profile->GetProfileInt(section.toStdString(), entry.toStdString(), fallback);
        };
        splitter->writeProfile = [profile](const QString& section, const QString& entry, int value) {
            profile->WriteProfileInt(section.toStdString(), entry.toStdString(), value);
        };
    }
}

// Nests the splitters from the inside out, because each one takes the one before it as its first
// pane: splitter1_ puts the frame list beside the statistics, splitter2_ puts that pair above the
// signal view, and splitter0_ puts all of it above the send list.
void CMonitorDlg::CreatePanes()
{
    splitter1_->m_nMinRightWidth = kMinStatisticsWidth;
    splitter1_->CreateSplitter(CSplitterCtrl::kSideBySide, frameListPane_, statisticsView_, 1, kMinListWidth,
                               kMinStatisticsWidth);
    splitter2_->CreateSplitter(CSplitterCtrl::kOneAboveOther, splitter1_, signalView_, 2, kMinListHeight,
                               kMinSignalViewHeight);
    // Shown only while an interpreter plug-in offers signal details.
    splitter2_->HideBottomPane();
    splitter0_->m_nHideThreshold = kSendListOpenHeight;
    // Connected before CreateSplitter, so a signal raised during that call would already reach
    // sendListShown_ and the menus.
    connect(splitter0_, &CSplitterCtrl::bottomPaneOpen, this, [this](bool open) {
        sendListShown_ = open;
        UpdateMenus();
    });
    splitter0_->CreateSplitter(CSplitterCtrl::kOneAboveOther, splitter2_, sendListForm_, 0, kMinListHeight, 0);
    // Pane 1 is the send list. Together with its minimum height of 0 this lets the user drag it
    // fully shut.
    splitter0_->setCollapsible(1, true);
}

QWidget* CMonitorDlg::BuildSignalView()
{
    auto* list = AddControl(ids::kSignalView, new CSignalView(this));
    list->setFont(windowState_.fixedFont);
    // A font set on the list also passes to its child widgets, so the header is given the dialog's
    // own font afterwards.
    list->horizontalHeader()->setFont(font());
    // One width per column; the loop below counts to the same 4, so a new column needs a change in
    // both places.
    const int widths[] = {260, 200, 350, 300};
    for (int column = 0; column < 4; ++column)
        list->SetColumnWidthFittingOwnTexts(column, widths[column]);
    signalContent_.Reset(false);
    list->ShowContent(signalContent_);
    return list;
}

void CMonitorDlg::BuildStatusBar()
{
    statusBar_ = AddControl(ids::kStatusBar, new CMonitorStatusBar(kStatusPartEdges, this));
    // The panes are kept in order, because other code writes to the first and last by position:
    // the viewer puts its frame count in front(), and the send bar its status in back().
    for (std::size_t pane = 0; pane < statusBar_->PaneCount(); ++pane)
        statusPanes_.push_back(statusBar_->Pane(pane));
    // Two panes act as buttons: the first opens the Go To command and the ID base pane switches
    // between number bases. Clicks on other panes are ignored.
    connect(statusBar_, &CMonitorStatusBar::paneClicked, this, [this](int pane) {
        if (pane == 0)
            OnMenuCommand(menu::kGoTo);
        else if (pane == kIdBaseStatusPane)
            OnToggleDecimalIds();
    });
}
