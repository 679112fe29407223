/*
 * Drives a dialog for editing the CAN bitrate entries of one net: pick an entry in a combo, change
 * its values, or add, rename, remove, order, import and test entries from a menu. The model owns
 * the list, while current_ points at the entry whose values the controls show. Typing goes from
 * the controls into that entry through commitEntry, after a short delay or before an action that
 * needs the values, and showEntry goes the other way. Two guards keep programmatic changes apart
 * from user input: filling_ silences the name combo, and tracking_ must be positive before a text
 * change counts as an edit. SetBitrateSelection and SetBitrateList have to run before the first
 * show, because showEvent builds the model from what they stored.
 */
#include "dialogs/bitrate_config_dlg.h"

#include "dialogs/control_name.h"
#include "dialogs/new_bitrate_dlg.h"
#include "dialogs/order_bitrate_dlg.h"
#include "processing/text_format.h"
#include "win/messagebox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <thread>

namespace {

using processing::BitrateEntry;

// Ids passed to Named as the controls are built. The values are distinct, but they have gaps and
// are not in strict ascending order.
enum ControlId {
    kClose = 1,
    kHiddenClose = 2,
    kNominalIndex = 1600,
    kDataIndex = 1601,
    kNominalRate = 1602,
    kDataRate = 1603,
    kBtr = 1604,
    kCanFd = 1609,
    kModes = 1610,
    kBrp = 1611,
    kTseg1 = 1612,
    kTseg2 = 1613,
    kSjw = 1614,
    kDataBrp = 1615,
    kDataTseg1 = 1616,
    kDataTseg2 = 1617,
    kDataSjw = 1618,
    kNames = 1619,
    kNetText = 1620,
    kScope = 1621,
    kWarning = 1622,
    kEmptyHint = 1650,
    kModeLabel = 1666,
    kDataHeading = 1665,
    kNominalResult = 1667,
    kDataResult = 1668,
    kMenuButton = 1671,
    kWarningIcon = 1675,
};

const char* const kCaption = "Lumora Bitrate Configurator";
// Quiet time after the last text change before the typed values reach the entry; each further
// change starts the wait again.
constexpr int kEditDelayMs = 500;
constexpr int kIndexTextLimit = 20;
constexpr int kIconSize = 32;
// The position is the mode number: showEntry uses setting.mode as the subscript here and as the
// index in the modes_ combo, which is filled in the same order. Reordering the names would
// mislabel entries.
const char* const kModeNames[] = {"Disable",         "Index (idx)", "Controller BTR", "Bit timing details (btd)",
                                  "Numerical (num)", "Autobaud"};

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string text(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

bool isFd(const BitrateEntry& entry)
{
    return (entry.setting.flags & VYLAN_BITRATE_FLAG_FD) != 0;
}

// The fields read this way accept at most three decimal digits, so the largest value is 999 and
// the cast to 16 bits loses nothing.
std::uint16_t field(const QLineEdit* edit)
{
    return static_cast<std::uint16_t>(bitrateconfig::DecimalOfText(text(edit)));
}

}  // namespace

CBitrateConfigDlg::CBitrateConfigDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Bitrate Configurator"));
    editTimer_ = new QTimer(this);
    editTimer_->setSingleShot(true);
    editTimer_->setInterval(kEditDelayMs);
    connect(editTimer_, &QTimer::timeout, this, &CBitrateConfigDlg::onEditTimer);
    // build has to come before buildMenu, which hangs its menu bar on the layout that build
    // creates.
    build();
    buildMenu();
    // A focus change while an edit is pending starts the full delay again, so the commit waits
    // until the user has settled in the next control.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this] {
        if (editPending_)
            editTimer_->start();
    });
}

// Focus moves while the window's children go.
CBitrateConfigDlg::~CBitrateConfigDlg()
{
    // Qt would cut this connection only in the QObject destructor, after the members of this class
    // are gone but also after QWidget has deleted the children. A focus change in between would
    // run the lambda on dead members.
    disconnect(focusWatch_);
}

// Builds a line edit limited in length and characters; the pattern ends in a star, so an empty
// field is valid too. The width holds one digit more than the limit plus 16 pixels, so an 8 digit
// field is 9 digits and 16 pixels wide. textChanged also fires for setText from code, which is why
// startEditTimer looks at tracking_.
QLineEdit* CBitrateConfigDlg::numberEdit(int id, int length, const char* pattern)
{
    auto* edit = Named(new QLineEdit, id);
    edit->setMaxLength(length);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(pattern)), edit));
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (length + 1) + 16);
    connect(edit, &QLineEdit::textChanged, this, &CBitrateConfigDlg::startEditTimer);
    return edit;
}

// Builds an editable combo whose typed text never becomes a list item. setEditable must come
// first, since lineEdit() is null before it. The event filter goes on the line edit because that
// is where the keys arrive.
QComboBox* CBitrateConfigDlg::indexCombo(int id)
{
    auto* combo = Named(new QComboBox, id);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->lineEdit()->setMaxLength(kIndexTextLimit);
    combo->lineEdit()->installEventFilter(this);
    combo->setMinimumContentsLength(12);
    connect(combo, &QComboBox::editTextChanged, this, &CBitrateConfigDlg::startEditTimer);
    return combo;
}

void CBitrateConfigDlg::build()
{
    auto* layout = new QVBoxLayout(this);
    netText_ = Named(new QLabel, kNetText);
    layout->addWidget(netText_);

    auto* nameRow = new QHBoxLayout;
    layout->addLayout(nameRow);
    names_ = Named(new QComboBox, kNames);
    names_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    names_->setMinimumContentsLength(48);
    emptyHint_ = Named(new QLabel(QStringLiteral("Select menu: Edit -> Add to create a bitrate")), kEmptyHint);
    menuButton_ = Named(new QToolButton, kMenuButton);
    menuButton_->setText(QStringLiteral("..."));
    nameRow->addWidget(names_, 1);
    nameRow->addWidget(emptyHint_, 1);
    nameRow->addWidget(menuButton_);
    // Runs when the user picks another entry. current_ still points at the old entry here, so its
    // values are committed before showEntry replaces both the pointer and the control contents.
    connect(names_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int item) {
        if (filling_)
            return;
        commitEntry();
        showEntry(model_ ? model_->EntryAt(item) : nullptr);
    });
    connect(menuButton_, &QToolButton::clicked, this, &CBitrateConfigDlg::showMenuPopup);

    auto* modeRow = new QHBoxLayout;
    layout->addLayout(modeRow);
    modes_ = Named(new QComboBox, kModes);
    for (const char* name : kModeNames)
        modes_->addItem(QString::fromLatin1(name));
    // The mode of an existing entry is only displayed, through modeLabel_; this combo stays hidden
    // and merely follows the mode number.
    modes_->hide();
    modeLabel_ = Named(new QLabel, kModeLabel);
    scope_ = Named(new QLabel, kScope);
    canFd_ = Named(new QCheckBox(QStringLiteral("CAN FD")), kCanFd);
    canFd_->setEnabled(false);
    modeRow->addWidget(new QLabel(QStringLiteral("Mode:")));
    modeRow->addWidget(modeLabel_);
    modeRow->addWidget(modes_);
    modeRow->addSpacing(12);
    modeRow->addWidget(new QLabel(QStringLiteral("Scope:")));
    modeRow->addWidget(scope_, 1);
    modeRow->addWidget(canFd_);

    auto* values = new QGridLayout;
    layout->addLayout(values);
    values->addWidget(new QLabel(QStringLiteral("Nominal bitrate")), 0, 1);
    dataHeading_ = Named(new QLabel(QStringLiteral("Data field bitrate (CAN FD enabled)")), kDataHeading);
    values->addWidget(dataHeading_, 0, 2);
    // Adds one grid row with the caption in column 0, the nominal control in column 1 and, if
    // there is one, the data control in column 2. The caption's shortcut key focuses the nominal
    // control, and the pair stored in rowLabels_ lets showEntry dim the caption together with that
    // control.
    const auto row = [&](int at, const QString& label, QWidget* nominal, QWidget* data) {
        auto* caption = new QLabel(label);
        caption->setBuddy(nominal);
        values->addWidget(caption, at, 0);
        values->addWidget(nominal, at, 1, Qt::AlignLeft);
        if (data)
            values->addWidget(data, at, 2, Qt::AlignLeft);
        rowLabels_.emplace_back(nominal, caption);
    };
    nominalIndex_ = indexCombo(kNominalIndex);
    dataIndex_ = indexCombo(kDataIndex);
    row(1, QStringLiteral("&Index:"), nominalIndex_, dataIndex_);
    nominalRate_ = numberEdit(kNominalRate, 8, "[0-9]*");
    dataRate_ = numberEdit(kDataRate, 8, "[0-9]*");
    row(2, QStringLiteral("&Numerical [bit/s]:"), nominalRate_, dataRate_);
    brp_ = numberEdit(kBrp, 3, "[0-9]*");
    // A label instead of an edit: both phases share one prescaler, so this only mirrors brp_, and
    // commitEntry writes brp_ into both timings.
    dataBrp_ = Named(new QLabel, kDataBrp);
    row(3, QStringLiteral("B&RP:"), brp_, dataBrp_);
    tseg1_ = numberEdit(kTseg1, 3, "[0-9]*");
    dataTseg1_ = numberEdit(kDataTseg1, 3, "[0-9]*");
    row(4, QStringLiteral("TSEG&1:"), tseg1_, dataTseg1_);
    tseg2_ = numberEdit(kTseg2, 3, "[0-9]*");
    dataTseg2_ = numberEdit(kDataTseg2, 3, "[0-9]*");
    row(5, QStringLiteral("TSEG&2:"), tseg2_, dataTseg2_);
    sjw_ = numberEdit(kSjw, 3, "[0-9]*");
    dataSjw_ = numberEdit(kDataSjw, 3, "[0-9]*");
    row(6, QStringLiteral("S&JW:"), sjw_, dataSjw_);
    nominalResult_ = Named(new QLabel, kNominalResult);
    dataResult_ = Named(new QLabel, kDataResult);
    for (QLabel* result : {nominalResult_, dataResult_}) {
        result->setMinimumWidth(result->fontMetrics().horizontalAdvance(QStringLiteral("invalid BRP = 0    ")));
        result->setFrameShape(QFrame::StyledPanel);
    }
    values->addWidget(nominalResult_, 7, 1);
    values->addWidget(dataResult_, 7, 2);
    btr_ = numberEdit(kBtr, 8, "[0-9A-Fa-f]*");
    row(8, QStringLiteral("Controller &BTR (hex):"), btr_, nullptr);
    values->setColumnStretch(3, 1);

    // The rates follow their bit timing while it is typed.
    connect(brp_, &QLineEdit::textChanged, this, [this](const QString& brp) {
        if (tracking_ <= 0)
            return;
        if (current_ && isFd(*current_))
            dataBrp_->setText(brp);
        calcPhase(false);
        calcPhase(true);
    });
    for (QLineEdit* edit : {tseg1_, tseg2_})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (tracking_ > 0)
                calcPhase(false);
        });
    for (QLineEdit* edit : {dataTseg1_, dataTseg2_})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (tracking_ > 0)
                calcPhase(true);
        });

    auto* warningRow = new QHBoxLayout;
    layout->addLayout(warningRow);
    warningIcon_ = Named(new QLabel, kWarningIcon);
    warningIcon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(kIconSize, kIconSize));
    warning_ = Named(new QLabel, kWarning);
    warningRow->addWidget(warningIcon_);
    warningRow->addWidget(warning_, 1);
    // The row keeps its place, so the window does not jump with each warning.
    QSizePolicy keepPlace = warningIcon_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    warningIcon_->setSizePolicy(keepPlace);
    warningIcon_->hide();
    warning_->hide();
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    auto* close = Named(new QPushButton(QStringLiteral("Close")), kClose);
    auto* hiddenClose = Named(new QPushButton, kHiddenClose);
    hiddenClose->hide();
    for (QPushButton* button : {close, hiddenClose}) {
        // Keeps QDialog from making either button the default one that Return would click.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, &CBitrateConfigDlg::onClose);
    }
    buttons->addStretch(1);
    buttons->addWidget(close);
    buttons->addWidget(hiddenClose);
}

void CBitrateConfigDlg::buildMenu()
{
    auto* bar = new QMenuBar(this);
    layout()->setMenuBar(bar);
    editMenu_ = bar->addMenu(QStringLiteral("&Edit"));
    // Creates a menu action bound to a member function and returns it, so that updateNameControls
    // can later enable or disable it.
    const auto item = [this](const char* text, void (CBitrateConfigDlg::*handler)()) {
        QAction* action = editMenu_->addAction(QString::fromLatin1(text));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    add_ = item("Add bitrate...", &CBitrateConfigDlg::onAdd);
    rename_ = item("Rename entry...", &CBitrateConfigDlg::onRename);
    editMenu_->addSeparator();
    remove_ = item("Remove entry", &CBitrateConfigDlg::onRemove);
    removeEntries_ = item("Remove entries...", &CBitrateConfigDlg::onRemoveEntries);
    removeAll_ = item("Remove all", &CBitrateConfigDlg::onRemoveAll);
    restore_ = item("Restore default bitrates", &CBitrateConfigDlg::onRestoreDefaults);
    editMenu_->addSeparator();
    order_ = item("Order bitrate list...", &CBitrateConfigDlg::onOrder);
    import_ = item("Import from Lumora profile...", &CBitrateConfigDlg::onImport);
    editMenu_->addSeparator();
    test_ = item("Test bitrate...", &CBitrateConfigDlg::onTest);
    // This separator and "Close" must stay the last two actions, because showMenuPopup leaves out
    // the last two by position.
    editMenu_->addSeparator();
    close_ = item("Close", &CBitrateConfigDlg::onClose);
}

// Stores the net and its record. The record shapes the model at the first show, supplies the
// controller clock to calcPhase and decides in onAdd whether CAN FD is offered. A later call
// changes the text and the record but does not rebuild the model.
void CBitrateConfigDlg::SetBitrateSelection(std::int32_t net, const bitrateconfig::NetRecord& record)
{
    net_ = net;
    record_ = record;
    netText_->setText(qt(bitrateconfig::FormatNetText(net, record)));
}

// Keeps just the two pointers; they are first used in showEvent, so the table and the preselected
// entry must still exist then.
void CBitrateConfigDlg::SetBitrateList(processing::BitrateTable* list, const processing::BitrateEntry* preselect)
{
    list_ = list;
    preselect_ = preselect;
}

// Combines two sources: changed_ is set by typing and renaming, and model_->changed is the model's
// own flag. Nothing here resets changed_, so typing a value and then restoring it still counts as
// a change.
bool CBitrateConfigDlg::IsChanged() const
{
    return changed_ || (model_ && model_->changed);
}

// Opening: the entries usable on the net, the preselected one shown, then
// change tracking starts.
void CBitrateConfigDlg::showEvent(QShowEvent* event)
{
    // A dialog can be shown more than once; the test for an existing model keeps later shows from
    // rebuilding it and from raising tracking_ again.
    if (!model_ && list_) {
        model_ = std::make_unique<bitrateconfig::BitrateConfigModel>(*list_, record_);
        fillNameCombo();
        const int item = model_->ItemOf(preselect_);
        selectItem(item >= 0 ? item : 0);
        ++tracking_;
    }
    QDialog::showEvent(event);
}

// Rebuilds the combo so that item n is entry n of the model, the numbering that ItemOf and EntryAt
// share. clear() and the first addItem both change the current index, and without filling_ that
// would commit the old control contents and show another entry. The controls are left untouched,
// so callers follow up with selectItem.
void CBitrateConfigDlg::fillNameCombo()
{
    filling_ = true;
    names_->clear();
    for (const BitrateEntry* entry : model_->Listed())
        names_->addItem(qt(processing::FormatBitrateEntry(*entry, true)));
    filling_ = false;
    updateNameControls();
}

// Selects an item and shows its entry. An index past the end becomes -1, for example item 3 of 3
// entries or item 0 of an empty list. showEntry is called directly because filling_ blocks the
// signal, and Qt sends none when the index stays the same. Nothing is committed here, so callers
// do that first.
void CBitrateConfigDlg::selectItem(int item)
{
    filling_ = true;
    names_->setCurrentIndex(item < names_->count() ? item : -1);
    filling_ = false;
    showEntry(model_->EntryAt(names_->currentIndex()));
}

// Makes an entry the current one, or none if null. All value controls are first emptied and
// disabled, then just those that the entry's mode uses are filled and enabled. Unsaved text of the
// previous entry is lost, so commitEntry has to run before.
void CBitrateConfigDlg::showEntry(BitrateEntry* entry)
{
    current_ = entry;
    // Takes tracking_ from 1 to 0 in an open dialog, so the clear and setText calls below do not
    // mark the list as changed or start the timer. The matching increment must be reached on every
    // path.
    --tracking_;
    scope_->clear();
    modes_->setCurrentIndex(-1);
    modeLabel_->clear();
    canFd_->setChecked(false);
    dataHeading_->setEnabled(false);
    for (QLineEdit* edit :
         {nominalRate_, dataRate_, brp_, tseg1_, tseg2_, sjw_, dataTseg1_, dataTseg2_, dataSjw_, btr_}) {
        edit->clear();
        edit->setEnabled(false);
    }
    for (QComboBox* combo : {nominalIndex_, dataIndex_}) {
        combo->clear();
        combo->setEnabled(false);
    }
    for (QLabel* label : {dataBrp_, nominalResult_, dataResult_}) {
        label->clear();
        label->setToolTip(QString());
        label->setEnabled(false);
    }
    if (entry) {
        const BitrateSettingRecord& s = entry->setting;
        const bool fd = isFd(*entry);
        modes_->setCurrentIndex(s.mode);
        scope_->setText(qt(bitrateconfig::FormatEntryScope(*entry)));
        // The mode is checked before it serves as a subscript; a number outside 0 to 5 leaves the
        // label blank.
        if (s.mode >= 0 && s.mode < static_cast<int>(std::size(kModeNames)))
            modeLabel_->setText(QLatin1Char(' ') + QString::fromLatin1(kModeNames[s.mode]));
        canFd_->setChecked(fd);
        dataHeading_->setEnabled(fd);
        switch (s.mode) {
        case VYLAN_BITRATE_MODE_INDEX:
            fillIndexCombo(nominalIndex_, false, fd, s.nominal.value);
            if (fd)
                fillIndexCombo(dataIndex_, true, fd, s.data.value);
            break;
        case VYLAN_BITRATE_MODE_BTR:
            btr_->setEnabled(true);
            // Pads to at least four hex digits, so 0x1C appears as 001C; commitEntry reads the
            // text back as hex.
            btr_->setText(qt(processing::formatText("%04X", s.nominal.value)));
            break;
        case VYLAN_BITRATE_MODE_TIMING: {
            const BitTiming& n = s.nominal.timing;
            const std::pair<QLineEdit*, int> nominal[] = {
                {brp_, n.prescaler}, {tseg1_, n.tseg1}, {tseg2_, n.tseg2}, {sjw_, n.sjw}};
            for (const auto& [edit, value] : nominal) {
                edit->setEnabled(true);
                edit->setText(QString::number(value));
            }
            nominalResult_->setEnabled(true);
            // Called after all nominal fields are set, because it computes from the texts in the
            // controls and not from the entry.
            calcPhase(false);
            if (fd) {
                const BitTiming& d = s.data.timing;
                const std::pair<QLineEdit*, int> data[] = {
                    {dataTseg1_, d.tseg1}, {dataTseg2_, d.tseg2}, {dataSjw_, d.sjw}};
                for (const auto& [edit, value] : data) {
                    edit->setEnabled(true);
                    edit->setText(QString::number(value));
                }
                dataBrp_->setEnabled(true);
                dataBrp_->setText(QString::number(n.prescaler));
                dataResult_->setEnabled(true);
                calcPhase(true);
            }
            break;
        }
        case VYLAN_BITRATE_MODE_NUMERIC:
            nominalRate_->setEnabled(true);
            nominalRate_->setText(QString::number(s.nominal.value));
            if (fd) {
                dataRate_->setEnabled(true);
                dataRate_->setText(QString::number(s.data.value));
            }
            break;
        default:
            break;
        }
    }
    // Captions follow the nominal control of their row, so rows the mode does not use appear
    // dimmed.
    for (const auto& [control, label] : rowLabels_)
        label->setEnabled(control->isEnabled());
    ++tracking_;
    checkEntry();
}

// Fills one index combo and selects the entry's index. A CAN FD entry gets only the first
// kFdNominalItems of the nominal list, so the order of that list matters.
void CBitrateConfigDlg::fillIndexCombo(QComboBox* combo, bool data, bool canFd, std::uint32_t index)
{
    combo->setEnabled(true);
    const int count = data    ? static_cast<int>(bitrateconfig::kDataIndexItems.size())
                      : canFd ? bitrateconfig::kFdNominalItems
                              : static_cast<int>(bitrateconfig::kNominalIndexItems.size());
    int selected = -1;
    for (int item = 0; item < count; ++item) {
        const int itemIndex = data ? bitrateconfig::kDataIndexItems[static_cast<std::size_t>(item)]
                                   : bitrateconfig::kNominalIndexItems[static_cast<std::size_t>(item)];
        combo->addItem(qt(bitrateconfig::IndexItemText(itemIndex)));
        if (static_cast<std::uint32_t>(itemIndex) == index)
            selected = item;
    }
    // Adding the first item selects it, so -1 has to be set explicitly when nothing matches. That
    // also empties the edit text, which is why the plain number of an unlisted index is written
    // afterwards.
    combo->setCurrentIndex(selected);
    if (selected < 0)
        combo->setEditText(QString::number(index));
}

// Writes the controls back into the current entry, according to its mode. Without a current entry
// it does nothing, so any handler may call it first. Modes without values, such as the disabled
// one, fall to the default branch and keep their setting.
void CBitrateConfigDlg::commitEntry()
{
    if (!current_)
        return;
    BitrateSettingRecord& s = current_->setting;
    switch (s.mode) {
    case VYLAN_BITRATE_MODE_INDEX:
        // The text is either a chosen list item or typed digits, so DecimalOfText has to get the
        // index out of both forms.
        s.nominal.value = bitrateconfig::DecimalOfText(nominalIndex_->currentText().toStdString());
        s.data.value = bitrateconfig::DecimalOfText(dataIndex_->currentText().toStdString());
        break;
    case VYLAN_BITRATE_MODE_BTR:
        s.nominal.value = bitrateconfig::HexOfText(text(btr_));
        break;
    case VYLAN_BITRATE_MODE_TIMING:
        s.nominal.timing = {field(brp_), field(tseg1_), field(tseg2_), field(sjw_)};
        s.data.timing = {field(brp_), field(dataTseg1_), field(dataTseg2_), field(dataSjw_)};
        break;
    case VYLAN_BITRATE_MODE_NUMERIC:
        s.nominal.value = bitrateconfig::DecimalOfText(text(nominalRate_));
        s.data.value = bitrateconfig::DecimalOfText(text(dataRate_));
        break;
    default:
        break;
    }
}

// Receives every text change of the value controls and ignores those made while tracking_ is not
// positive. The change is recorded at once, but the entry itself follows only when the timer
// fires. onRename calls this too, to have the new name counted as a change.
void CBitrateConfigDlg::startEditTimer()
{
    if (tracking_ <= 0)
        return;
    changed_ = true;
    if (current_) {
        editPending_ = true;
        editTimer_->start();
    }
}

// Commits the typed values, then refreshes the combo text and the warning, which are both derived
// from the entry and so need the commit first.
void CBitrateConfigDlg::onEditTimer()
{
    editTimer_->stop();
    if (!editPending_)
        return;
    commitEntry();
    refreshEntryText();
    editPending_ = false;
}

// Brings the combo text of the current entry in line with its values, touching the item only when
// the text differs, and checks the entry again.
void CBitrateConfigDlg::refreshEntryText()
{
    const int item = model_ ? model_->ItemOf(current_) : -1;
    if (item >= 0) {
        const QString entryText = qt(processing::FormatBitrateEntry(*current_, true));
        if (names_->itemText(item) != entryText)
            names_->setItemText(item, entryText);
    }
    checkEntry();
}

// Shows what CheckEntry reports on the current entry; an empty message hides both text and icon.
// It also runs with a null entry, after the list has been emptied.
void CBitrateConfigDlg::checkEntry()
{
    const std::string message = bitrateconfig::CheckEntry(current_);
    warning_->setText(qt(message));
    warningIcon_->setVisible(!message.empty());
    warning_->setVisible(!message.empty());
}

// Recomputes the result of one phase from the field texts, so it follows each keystroke without
// waiting for the timer. The data phase takes its prescaler from brp_ and is always computed as
// CAN FD; the nominal phase is so only if the entry has the FD flag.
void CBitrateConfigDlg::calcPhase(bool data)
{
    const bool fd = data || (current_ && isFd(*current_));
    const bitrateconfig::BitTimingTexts texts = bitrateconfig::CalcBitTiming(
        text(brp_), text(data ? dataTseg1_ : tseg1_), text(data ? dataTseg2_ : tseg2_), record_.controllerClock, fd);
    QLabel* result = data ? dataResult_ : nominalResult_;
    result->setText(qt(texts.text));
    result->setToolTip(qt(texts.toolTip));
}

// An empty list swaps the combo for the hint and disables the actions that need an entry, while
// adding, importing and restoring stay available. Ordering needs at least two entries.
void CBitrateConfigDlg::updateNameControls()
{
    const int count = names_->count();
    const bool empty = count == 0;
    names_->setEnabled(!empty);
    names_->setVisible(!empty);
    emptyHint_->setVisible(empty);
    for (QAction* action : {remove_, removeEntries_, rename_, removeAll_, test_})
        action->setEnabled(!empty);
    order_->setEnabled(count >= 2);
}

void CBitrateConfigDlg::showMenuPopup()
{
    // The popup borrows the actions of the Edit menu, so their enabled state carries over and they
    // outlive the popup.
    QMenu popup(this);
    const QList<QAction*> actions = editMenu_->actions();
    // Without "Close" and the separator before it.
    for (int i = 0; i + 2 < actions.size(); ++i)
        popup.addAction(actions[i]);
    popup.exec(menuButton_->mapToGlobal(QPoint(2, menuButton_->height() - 2)));
}

// Asks through messageBox if one is set, otherwise with a real box. A replacement must answer with
// the win::ID values, since callers compare against IDYES and IDOK.
int CBitrateConfigDlg::ask(const QString& question, unsigned flags)
{
    if (messageBox)
        return messageBox(question, flags);
    return win::MessageBox(this, question, QString::fromLatin1(kCaption), flags);
}

void CBitrateConfigDlg::onAdd()
{
    commitEntry();
    CNewBitrateDlg dialog(this);
    dialog.canFdAllowed = bitrateconfig::IsCanFdNet(record_);
    dialog.canFdTicked = dialog.canFdAllowed;
    const bool accepted = runNewBitrate ? runNewBitrate(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted)
        return;
    std::string refusal;
    // Add returns the position of the new entry, or a negative number with the reason in refusal.
    // It is given the current position as well.
    const int item = model_->Add(dialog.name.toStdString(), static_cast<std::int16_t>(dialog.mode), dialog.canFdTicked,
                                 names_->currentIndex(), refusal);
    if (item < 0) {
        ask(qt(refusal), win::MB_OK | win::MB_ICONWARNING);
        return;
    }
    // Inserting can move the combo's current index, or set it when the list was empty; filling_
    // keeps that from switching entries before selectItem does.
    filling_ = true;
    names_->insertItem(item, qt(processing::FormatBitrateEntry(*model_->EntryAt(item), true)));
    filling_ = false;
    updateNameControls();
    selectItem(item);
}

// Uses the new bitrate dialog in rename mode. Mode and CAN FD state are handed over, but only the
// name is read back, and an unchanged name does not count as a change.
void CBitrateConfigDlg::onRename()
{
    commitEntry();
    if (!current_)
        return;
    CNewBitrateDlg dialog(this);
    dialog.rename = true;
    dialog.name = qt(current_->name);
    dialog.mode = current_->setting.mode;
    dialog.canFdTicked = isFd(*current_);
    dialog.canFdAllowed = dialog.canFdTicked;
    const bool accepted = runNewBitrate ? runNewBitrate(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted || dialog.name.toStdString() == current_->name)
        return;
    current_->name = dialog.name.toStdString();
    refreshEntryText();
    startEditTimer();
}

void CBitrateConfigDlg::onRemove()
{
    commitEntry();
    const int item = names_->currentIndex();
    if (item < 0 || ask(QStringLiteral("Remove bitrate \"%1\" ?").arg(names_->itemText(item)),
                        win::MB_YESNO | win::MB_ICONQUESTION) != win::IDYES)
        return;
    // Dropped before the model removes the entry, so that no later commit can write through a
    // pointer to it. The other removing handlers do the same.
    current_ = nullptr;
    // The model and the combo remove the same position, which keeps their numbering equal; the
    // model also names the item to show next.
    const int next = model_->Remove(item);
    filling_ = true;
    names_->removeItem(item);
    filling_ = false;
    updateNameControls();
    selectItem(next);
}

void CBitrateConfigDlg::onRemoveAll()
{
    commitEntry();
    if (ask(QStringLiteral("Remove all bitrates in list?"), win::MB_YESNO | win::MB_ICONWARNING) != win::IDYES)
        return;
    current_ = nullptr;
    model_->RemoveAll();
    fillNameCombo();
    selectItem(-1);
}

void CBitrateConfigDlg::onRemoveEntries()
{
    commitEntry();
    // A list of pointers that the dialog works on in place. It is declared before the dialog and
    // so outlives it.
    std::vector<BitrateEntry*> entries = model_->Listed();
    COrderBitrateDlg dialog(this);
    dialog.removeMode = true;
    dialog.SetEntries(&entries, current_);
    const bool accepted = runOrderBitrate ? runOrderBitrate(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted)
        return;
    current_ = nullptr;
    model_->RemoveEntries(dialog.GetRemovedEntries());
    fillNameCombo();
    selectItem(0);
}

void CBitrateConfigDlg::onOrder()
{
    commitEntry();
    std::vector<BitrateEntry*> entries = model_->Listed();
    if (entries.size() < 2)
        return;
    COrderBitrateDlg dialog(this);
    dialog.SetEntries(&entries, current_);
    const bool accepted = runOrderBitrate ? runOrderBitrate(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted)
        return;
    // The dialog has rearranged the local vector, and only this call brings the new order into the
    // model; after a cancel the vector is simply dropped. The entry is then found again by
    // pointer, because its position may have changed.
    model_->Order(entries);
    fillNameCombo();
    const int item = model_->ItemOf(dialog.GetCurrentEntry());
    selectItem(item >= 0 ? item : 0);
}

void CBitrateConfigDlg::onImport()
{
    commitEntry();
    const QString path =
        chooseImportFile
            ? chooseImportFile(importFolder)
            : QFileDialog::getOpenFileName(this, QString(), importFolder,
                                           QStringLiteral("Lumora Profiles (*.qrmini);;Text (*.txt);;All (*.*)"));
    if (path.isEmpty())
        return;
    // Remembered as the starting folder for the next import, whatever the outcome of this one.
    importFolder = QFileInfo(path).absolutePath();
    const int previous = names_->currentIndex();
    current_ = nullptr;
    std::vector<std::string> messages;
    model_->Import(path.toStdString(), messages);
    fillNameCombo();
    // Returns to the former position, or to the first entry if the list was empty before.
    selectItem(previous >= 0 ? previous : 0);
    if (!messages.empty()) {
        std::string all;
        // Joins the messages with line breaks, so two of them give a single box with two lines.
        for (const std::string& message : messages)
            all += (all.empty() ? "" : "\n") + message;
        ask(qt(all), win::MB_OK | win::MB_ICONWARNING);
    }
    if (isVisible() && names_->count() > 0)
        names_->showPopup();
}

// Empties the list, notes the request in defaultsRestored_ and closes. The default entries are not
// added here. With current_ null, a pending edit timer has nothing left to commit.
void CBitrateConfigDlg::onRestoreDefaults()
{
    commitEntry();
    if (ask(QStringLiteral("Remove all bitrates and restore default bitrate selection?"),
            win::MB_YESNO | win::MB_ICONWARNING) != win::IDYES)
        return;
    defaultsRestored_ = true;
    current_ = nullptr;
    model_->RemoveAll();
    fillNameCombo();
    selectItem(-1);
    accept();
}

// The driver may take its time: the calls run on a worker while the
// window keeps painting and takes no input.
void CBitrateConfigDlg::onTest()
{
    commitEntry();
    if (!current_ || ask(QStringLiteral("The bitrate on the CAN bus interface will be changed!\nContinue test?"),
                         win::MB_OKCANCEL | win::MB_ICONWARNING) != win::IDOK)
        return;
    // The worker gets its own copy: the loop below still runs timers, so commitEntry may write to
    // the current entry during the test.
    const BitrateEntry entry = *current_;
    bitrateconfig::BitrateTestReport report;
    QEventLoop loop;
    std::thread worker([&] {
        report = bitrateconfig::RunBitrateTest(vylan, net_, entry);
        // Queued, so the quit runs in the loop's own thread. If the worker finishes before exec
        // has started, the call waits in the queue, whereas a direct quit would be lost.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The worker uses report and loop by reference, so it must have ended before the report is
    // read and the locals go.
    worker.join();
    ask(qt(report.text), win::MB_OK | (report.succeeded ? win::MB_ICONINFORMATION : win::MB_ICONWARNING));
}

// Commits without waiting for the timer, then accepts. Closing always keeps the edits; there is no
// way to cancel them here.
void CBitrateConfigDlg::onClose()
{
    editTimer_->stop();
    commitEntry();
    if (editPending_)
        refreshEntryText();
    editPending_ = false;
    accept();
}

// QDialog calls this when the window is closed by its title bar, so that path commits the values
// as the Close button does.
void CBitrateConfigDlg::reject()
{
    onClose();
}

// Escape does not close the dialog; Return does nothing outside the index combos.
void CBitrateConfigDlg::keyPressEvent(QKeyEvent* event)
{
    // QDialog would turn Escape into reject and let Return click a default button; accepting the
    // event here stops both.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// The index combos take digits only; Space and Return open and close their list.
bool CBitrateConfigDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed before both combo members are assigned in build, so they are looked
    // at only for key presses.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    QComboBox* combo = watched == nominalIndex_->lineEdit() ? nominalIndex_
                       : watched == dataIndex_->lineEdit()  ? dataIndex_
                                                            : nullptr;
    if (!combo)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Tested before the digit rule, which would swallow Space as a printable character that is not
    // a digit.
    if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (combo->view()->isVisible())
            combo->hidePopup();
        else
            combo->showPopup();
        return true;
    }
    const QString typed = key->text();
    if (key->key() == Qt::Key_Backspace || typed.isEmpty() || !typed.at(0).isPrint())
        return false;
    // True swallows the key: "a" is dropped, while "5" goes on to the edit. Arrows and control
    // combinations have already passed above, since their text is empty or not printable.
    return !typed.at(0).isDigit();
}
