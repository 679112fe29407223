/*
 * Builds and runs two non-trivial dialogs, one for finding and one for jumping to a position. In
 * the find dialog, readFields copies the controls into fields_ and showFields copies them back,
 * while the model turns fields_ into criteria. Buttons only emit a command; the criteria are
 * brought up to date when UpdateCriteria is called, or when the dialog closes. The showing_ flag
 * marks the times when code, not the user, fills the controls, so that the change handlers hold
 * back. The go-to dialog keeps its mode and value only when it is accepted.
 */
#include "dialogs/find_dlg.h"

#include "dialogs/control_name.h"
#include "dialogs/event_trigger_dlg.h"
#include "processing/cell_detail_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

constexpr int kFindFrames = 1079;
constexpr int kFindEvents = 1080;
constexpr int kFrom = 1127;
constexpr int kTo = 1128;
constexpr int kIdMask = 1146;
constexpr int kAndLabel = 1294;
constexpr int kIs29 = 1147;
constexpr int kRtr = 1148;
constexpr int kLength = 1129;
// The ids of the data bytes count up from here and must end before those of their masks start.
constexpr int kFirstData = 1130;
constexpr int kFirstDataMask = 1138;
constexpr int kUp = 1242;
constexpr int kDown = 1243;
constexpr int kFindText = 1266;
// This list and the next are indexed by text row, so each needs an entry for every one of the
// kTextRows rows.
constexpr int kColumnBoxes[] = {1254, 1255, 1256, 1257, 1258};
constexpr int kContainsBoxes[] = {1259, 1262, 1263, 1264, 1265};
constexpr int kWildcards = 1267;
constexpr int kAnd = 1260;
constexpr int kOr = 1261;
constexpr int kFindNext = 1;
constexpr int kToggleBookmarks = 3;
constexpr int kClearBookmarks = 1680;
constexpr int kNoBookmarksWindow = 1681;
constexpr int kResetDialog = 1244;
constexpr int kClose = 2;
constexpr int kGotoList = 1273;
constexpr int kGotoEdit = 1274;

const char* const kIgnore = "<ignore>";

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

// Makes a field for one byte of at most two hex digits. The handler listens to textEdited, which
// setText does not send, so writing the upper-case text back does not call it again.
QLineEdit* hexEdit(int id)
{
    auto* edit = Named(new QLineEdit, id);
    edit->setMaxLength(2);
    edit->setFixedWidth(28);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,2}")), edit));
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        if (text != text.toUpper())
            edit->setText(text.toUpper());
    });
    return edit;
}

}  // namespace

CFindDlg::CFindDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(QStringLiteral("Find"));
    setModal(false);
    build();
}

// Creates the controls first and connects them afterwards, since the handlers use controls from
// several groups. The column and contains boxes stay empty here; showEvent fills them.
void CFindDlg::build()
{
    auto* layout = new QVBoxLayout(this);

    auto* ids = new QGridLayout;
    findFrames_ = Named(new QCheckBox(QStringLiteral("Find CAN fra&mes")), kFindFrames);
    findEvents_ = Named(new QCheckBox(QStringLiteral("Find VYLAN &events ...")), kFindEvents);
    ids->addWidget(findFrames_, 0, 0, 1, 2);
    ids->addWidget(findEvents_, 0, 2, 1, 4);
    from_ = Named(new QLineEdit, kFrom);
    to_ = Named(new QLineEdit, kTo);
    idMask_ = Named(new QLineEdit, kIdMask);
    for (QLineEdit* edit : {from_, to_})
        edit->setToolTip(QStringLiteral(" Enter Id: Dec or 0xHex "));
    ids->addWidget(new QLabel(QStringLiteral("IDs From:")), 1, 0);
    ids->addWidget(from_, 1, 1);
    ids->addWidget(new QLabel(QStringLiteral("To:")), 1, 2);
    ids->addWidget(to_, 1, 3);
    ids->addWidget(Named(new QLabel(QStringLiteral("  AND ")), kAndLabel), 1, 4);
    ids->addWidget(new QLabel(QStringLiteral("ID Mask:")), 1, 5);
    ids->addWidget(idMask_, 1, 6);
    is29_ = Named(new QCheckBox(QStringLiteral("29-Bit")), kIs29);
    rtr_ = Named(new QCheckBox(QStringLiteral("RTR")), kRtr);
    ids->addWidget(is29_, 1, 7);
    ids->addWidget(rtr_, 1, 8);
    layout->addLayout(ids);

    auto* bytes = new QGridLayout;
    length_ = Named(new QLineEdit, kLength);
    length_->setMaxLength(1);
    length_->setFixedWidth(24);
    // The validator lets a 9 through, and the textChanged handler below turns it into 8.
    length_->setValidator(new QIntValidator(0, 9, length_));
    bytes->addWidget(new QLabel(QStringLiteral("Len:")), 0, 0);
    bytes->addWidget(length_, 0, 1);
    bytes->addWidget(new QLabel(QStringLiteral("hex:")), 0, 2);
    bytes->addWidget(new QLabel(QStringLiteral("Mask (hex, 0=Bit don't care):")), 1, 0, 1, 3, Qt::AlignRight);
    for (int i = 0; i < finddlg::kDataBytes; ++i) {
        data_[std::size_t(i)] = hexEdit(kFirstData + i);
        dataMask_[std::size_t(i)] = hexEdit(kFirstDataMask + i);
        data_[std::size_t(i)]->setToolTip(QStringLiteral("d%1").arg(i + 1));
        bytes->addWidget(data_[std::size_t(i)], 0, 3 + i);
        bytes->addWidget(dataMask_[std::size_t(i)], 1, 3 + i);
    }
    // Radio buttons exclude each other among those with the same parent. The group box therefore
    // keeps Up and Down apart from AND and OR, which sit directly on the dialog.
    auto* direction = new QGroupBox(QStringLiteral("Direction"));
    auto* directionLayout = new QHBoxLayout(direction);
    up_ = Named(new QRadioButton(QStringLiteral("&Up")), kUp);
    down_ = Named(new QRadioButton(QStringLiteral("&Down")), kDown);
    directionLayout->addWidget(up_);
    directionLayout->addWidget(down_);
    bytes->addWidget(direction, 0, 12, 2, 1);
    bytes->setColumnStretch(11, 1);
    layout->addLayout(bytes);

    auto* texts = new QGridLayout;
    findText_ = Named(new QCheckBox(QStringLiteral("Find &text")), kFindText);
    texts->addWidget(findText_, 0, 0);
    texts->addWidget(new QLabel(QStringLiteral("Column")), 0, 1);
    texts->addWidget(new QLabel(QStringLiteral("Contains")), 0, 2);
    for (int row = 0; row < finddlg::kTextRows; ++row) {
        columnBoxes_[std::size_t(row)] = Named(new QComboBox, kColumnBoxes[row]);
        auto* contains = containsBoxes_[std::size_t(row)] = Named(new QComboBox, kContainsBoxes[row]);
        contains->setEditable(true);
        // Pressing Enter adds nothing to the list; new entries come from onFindNext and, when the
        // dialog is shown, from the history.
        contains->setInsertPolicy(QComboBox::NoInsert);
        contains->setEnabled(false);
        texts->addWidget(columnBoxes_[std::size_t(row)], row + 1, 1);
        texts->addWidget(contains, row + 1, 2);
    }
    texts->setColumnStretch(2, 1);
    wildcards_ = Named(new QCheckBox(QStringLiteral("&Wildcards(*,?)")), kWildcards);
    and_ = Named(new QRadioButton(QStringLiteral("&AND")), kAnd);
    or_ = Named(new QRadioButton(QStringLiteral("&OR")), kOr);
    texts->addWidget(wildcards_, 1, 0);
    texts->addWidget(and_, 2, 0);
    texts->addWidget(or_, 3, 0);
    layout->addLayout(texts);

    auto* buttons = new QHBoxLayout;
    auto* findNext = Named(new QPushButton(QStringLiteral("&Find next (F3)")), kFindNext);
    findNext->setDefault(true);
    findNext_ = findNext;
    toggleBookmarks_ = Named(new QPushButton(QStringLiteral("&Toggle bookmarks")), kToggleBookmarks);
    auto* clear = Named(new QPushButton(QStringLiteral("Clear bookmarks")), kClearBookmarks);
    noBookmarksWindow_ = Named(new QCheckBox(QStringLiteral("No bookmarks window")), kNoBookmarksWindow);
    auto* reset = Named(new QPushButton(QStringLiteral("&Reset dialog")), kResetDialog);
    auto* close = Named(new QPushButton(QStringLiteral("&Close")), kClose);
    for (QWidget* w :
         {static_cast<QWidget*>(findNext), static_cast<QWidget*>(toggleBookmarks_), static_cast<QWidget*>(clear),
          static_cast<QWidget*>(noBookmarksWindow_), static_cast<QWidget*>(reset), static_cast<QWidget*>(close)})
        buttons->addWidget(w);
    layout->addLayout(buttons);

    connect(findNext, &QPushButton::clicked, this, &CFindDlg::onFindNext);
    connect(toggleBookmarks_, &QAbstractButton::clicked, this, [this] {
        readFields();
        Q_EMIT command(finddlg::kFindBookmarksCommand, noBookmarksWindow_->isChecked());
    });
    connect(clear, &QPushButton::clicked, this,
            [this] { Q_EMIT command(finddlg::kClearBookmarksCommand, noBookmarksWindow_->isChecked()); });
    connect(noBookmarksWindow_, &QCheckBox::toggled, this,
            [this](bool on) { Q_EMIT command(finddlg::kNoBookmarksWindowCommand, on); });
    // The controls are read first because ResetFields leaves some options alone, and showFields
    // would otherwise put back older values for them.
    connect(reset, &QPushButton::clicked, this, [this] {
        readFields();
        finddlg::ResetFields(fields_, defaultUp_);
        showFields();
    });
    // Going through reject makes the button store the criteria just as Escape does.
    connect(close, &QPushButton::clicked, this, &CFindDlg::reject);

    // Typing into a field of a kind switches that kind of search on.
    const auto framesTyped = [this](const QString& text) {
        if (!showing_ && !text.isEmpty() && !findFrames_->isChecked())
            findFrames_->setChecked(true);
        recolourIds();
    };
    for (QLineEdit* edit : {from_, to_, idMask_})
        connect(edit, &QLineEdit::textChanged, this, framesTyped);
    // Writing "8" over "9" sends textChanged again, so this handler runs once more inside itself
    // and stops there.
    connect(length_, &QLineEdit::textChanged, this, [this, framesTyped](const QString& text) {
        if (text == QLatin1String("9"))
            length_->setText(QStringLiteral("8"));
        framesTyped(text);
    });
    for (int i = 0; i < finddlg::kDataBytes; ++i) {
        connect(data_[std::size_t(i)], &QLineEdit::textChanged, this, framesTyped);
        connect(dataMask_[std::size_t(i)], &QLineEdit::textChanged, this, framesTyped);
    }
    for (int row = 0; row < finddlg::kTextRows; ++row) {
        connect(containsBoxes_[std::size_t(row)], &QComboBox::editTextChanged, this, [this](const QString& text) {
            if (!showing_ && !text.isEmpty() && !findText_->isChecked())
                findText_->setChecked(true);
        });
        // The activated signal comes from a choice by the user, not from setCurrentIndex, so
        // showFields does not trigger this. Choosing a real column also ticks the text search,
        // while choosing the ignore entry may end it through refreshEnabling.
        connect(columnBoxes_[std::size_t(row)], qOverload<int>(&QComboBox::activated), this, [this] {
            readFields();
            if (finddlg::AnyTextColumn(fields_))
                findText_->setChecked(true);
            refreshEnabling();
        });
    }
    connect(is29_, &QCheckBox::clicked, this, [this] {
        findFrames_->setChecked(true);
        recolourIds();
    });
    // Ticking the box puts 0 into the length and unticking empties it. The frame search is ticked
    // explicitly because an empty length would not do so through framesTyped.
    connect(rtr_, &QCheckBox::clicked, this, [this](bool on) {
        length_->setText(on ? QStringLiteral("0") : QString());
        findFrames_->setChecked(true);
    });
    for (QCheckBox* box : {findFrames_, findText_})
        connect(box, &QCheckBox::toggled, this, [this] {
            // refreshEnabling begins by reading all controls into fields_. During showFields that
            // would overwrite values not yet shown with the old contents of the controls.
            if (!showing_)
                refreshEnabling();
        });
    // The checkbox is passed along with the event condition, so the enabling is worked out again
    // once the call returns.
    connect(findEvents_, &QCheckBox::clicked, this, [this] {
        EditEventCondition(findEvents_, this, model_.Criteria().event, linMode_);
        refreshEnabling();
    });
}

// Only stores the titles; the column boxes take them over the next time the dialog is shown.
// SetPlugin uses the number of fixed columns from the latest call.
void CFindDlg::SetColumns(const QStringList& titles, int fixedColumns)
{
    columns_ = titles;
    fixedColumns_ = fixedColumns;
}

// The label and visibility that depend on the LIN mode change only in showEvent, whereas reading
// and colouring the fields use the new mode at once.
void CFindDlg::SetContext(bool logView, bool linMode, bool noBookmarksWindow)
{
    linMode_ = linMode;
    defaultUp_ = false;
    if (logView)
        fields_.up = false;  // a log is searched downwards from its start
    // Without the blocker, setting the box from here would emit the same command as a click by the
    // user.
    const QSignalBlocker blocker(noBookmarksWindow_);
    noBookmarksWindow_->setChecked(noBookmarksWindow);
}

// The pointer is only compared, not followed. It is remembered even when no text search is on, so
// a later call with the same plugin resets nothing.
void CFindDlg::SetPlugin(const void* plugin)
{
    if (plugin != plugin_ && fields_.findText)
        pluginReset_ = model_.PluginChanged(fields_, fixedColumns_) || pluginReset_;
    plugin_ = plugin;
}

// Rebuilds the lists of all text rows from the stored titles and the history, then shows fields_.
// The lists must be complete before showFields looks up the chosen columns in them.
void CFindDlg::showEvent(QShowEvent* event)
{
    pluginReset_ = false;
    is29_->setVisible(!linMode_);
    rtr_->setText(linMode_ ? QStringLiteral("Header") : QStringLiteral("RTR"));
    // Clearing and refilling an editable box changes its text, which would otherwise tick the text
    // search.
    showing_ = true;
    for (int row = 0; row < finddlg::kTextRows; ++row) {
        QComboBox* columns = columnBoxes_[std::size_t(row)];
        columns->clear();
        // Each entry carries its column number as data, with -1 for no column. The entry at index
        // 5 therefore stands for column 4.
        columns->addItem(QString::fromLatin1(kIgnore), -1);
        for (int c = 0; c < columns_.size(); ++c)
            columns->addItem(columns_[c], c);
        QComboBox* contains = containsBoxes_[std::size_t(row)];
        contains->clear();
        for (const std::string& text : model_.ContainsHistory())
            contains->addItem(qt(text));
    }
    showing_ = false;
    showFields();
    QDialog::showEvent(event);
}

// Copies the texts unparsed, so that the model alone decides what they mean. It overwrites the
// whole of fields_ from the controls.
void CFindDlg::readFields()
{
    fields_.from = from_->text().toStdString();
    fields_.to = to_->text().toStdString();
    fields_.idMask = idMask_->text().toStdString();
    fields_.length = length_->text().toStdString();
    for (int i = 0; i < finddlg::kDataBytes; ++i) {
        fields_.data[std::size_t(i)] = data_[std::size_t(i)]->text().toStdString();
        fields_.dataMask[std::size_t(i)] = dataMask_[std::size_t(i)]->text().toStdString();
    }
    // In LIN mode the checkbox is hidden but may still be ticked, so its state must not count.
    fields_.is29 = is29_->isChecked() && !linMode_;
    fields_.rtr = rtr_->isChecked();
    fields_.up = up_->isChecked();
    fields_.findFrames = findFrames_->isChecked();
    fields_.findEvents = findEvents_->isChecked();
    fields_.findText = findText_->isChecked();
    fields_.wildcards = wildcards_->isChecked();
    fields_.andTexts = !or_->isChecked();
    for (int row = 0; row < finddlg::kTextRows; ++row) {
        finddlg::TextRow& text = fields_.rows[std::size_t(row)];
        // A box without entries has no data, and converting that to a number would give 0, the
        // first column, instead of -1.
        text.column = columnBoxes_[std::size_t(row)]->currentData().isValid()
                          ? columnBoxes_[std::size_t(row)]->currentData().toInt()
                          : -1;
        text.contains = containsBoxes_[std::size_t(row)]->currentText().toStdString();
    }
}

// The counterpart of readFields. The flag is cleared before the last two calls, and
// refreshEnabling comes last because it reads every control back into fields_.
void CFindDlg::showFields()
{
    showing_ = true;
    from_->setText(qt(fields_.from));
    to_->setText(qt(fields_.to));
    idMask_->setText(qt(fields_.idMask));
    length_->setText(qt(fields_.length));
    for (int i = 0; i < finddlg::kDataBytes; ++i) {
        data_[std::size_t(i)]->setText(qt(fields_.data[std::size_t(i)]));
        dataMask_[std::size_t(i)]->setText(qt(fields_.dataMask[std::size_t(i)]));
    }
    is29_->setChecked(fields_.is29);
    rtr_->setChecked(fields_.rtr);
    (fields_.up ? up_ : down_)->setChecked(true);
    findFrames_->setChecked(fields_.findFrames);
    findEvents_->setChecked(fields_.findEvents);
    findText_->setChecked(fields_.findText);
    wildcards_->setChecked(fields_.wildcards);
    (fields_.andTexts ? and_ : or_)->setChecked(true);
    for (int row = 0; row < finddlg::kTextRows; ++row) {
        QComboBox* columns = columnBoxes_[std::size_t(row)];
        const int index = columns->findData(fields_.rows[std::size_t(row)].column);
        // A stored column that is no longer in the list falls back to the ignore entry, and the
        // read in refreshEnabling then stores -1 for it.
        columns->setCurrentIndex(index < 0 ? 0 : index);
        containsBoxes_[std::size_t(row)]->setEditText(qt(fields_.rows[std::size_t(row)].contains));
    }
    showing_ = false;
    recolourIds();
    refreshEnabling();
}

// A contains box is usable only with a column chosen, the text search only with at least one such
// row, and the search buttons only with some kind of search ticked.
void CFindDlg::refreshEnabling()
{
    readFields();
    for (int row = 0; row < finddlg::kTextRows; ++row)
        containsBoxes_[std::size_t(row)]->setEnabled(finddlg::ContainsEnabled(fields_, row));
    const bool anyColumn = finddlg::AnyTextColumn(fields_);
    if (!anyColumn)
        findText_->setChecked(false);
    findText_->setEnabled(anyColumn);
    // The text search may just have been switched off, so the fields are read again before the
    // buttons are decided.
    readFields();
    const bool search = finddlg::SearchEnabled(fields_);
    findNext_->setEnabled(search);
    toggleBookmarks_->setEnabled(search);
}

// Shows an invalid identifier text in red without blocking the search. What is valid depends on
// the 29-bit box and the LIN mode, so clicking that box calls this too.
void CFindDlg::recolourIds()
{
    for (QLineEdit* edit : {from_, to_, idMask_}) {
        const bool valid = processing::ValidateIdText(edit->text().toStdString(), is29_->isChecked(), linMode_) ==
                           processing::kIdTextValid;
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, valid ? Qt::black : Qt::red);
        edit->setPalette(palette);
    }
}

// While visible, it evaluates the controls and shows the normalised texts, such as limits put in
// order. While hidden, it hands out the result stored on closing.
bool CFindDlg::UpdateCriteria()
{
    if (!isVisible()) {
        const bool stored = changed_;
        // The stored change is reported once; a second call while hidden returns false, so one
        // change does not restart the search twice.
        changed_ = false;
        return stored;
    }
    readFields();
    changed_ = model_.UpdateCriteria(fields_);
    showFields();
    return changed_;
}

// Adds new texts to the lists of all rows before sending the command. The criteria are not updated
// here; that is left to UpdateCriteria.
void CFindDlg::onFindNext()
{
    readFields();
    const std::vector<std::string> added = model_.RememberContainsTexts(fields_);
    for (const std::string& text : added) {
        for (QComboBox* contains : containsBoxes_) {
            // Adding to an empty list or sorting it can change the text in the box, so the typed
            // text is saved and put back.
            const QString current = contains->currentText();
            contains->addItem(qt(text));
            contains->model()->sort(0);
            contains->setEditText(current);
        }
    }
    Q_EMIT command(finddlg::kFindNextCommand, noBookmarksWindow_->isChecked());
}

// The update has to come before QDialog::reject hides the dialog. Afterwards UpdateCriteria would
// take its hidden branch and ignore the controls.
void CFindDlg::reject()
{
    // Closing keeps what a search made right after it needs to know.
    UpdateCriteria();
    QDialog::reject();
}

// Other keys go on to QDialog, which handles Enter and Escape.
void CFindDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F3) {
        onFindNext();
        return;
    }
    QDialog::keyPressEvent(event);
}

CGotoDlg::CGotoDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GotoDialog"));
    setWindowTitle(QStringLiteral("Go to"));
    auto* layout = new QGridLayout(this);
    modes_ = Named(new QListWidget, kGotoList);
    // The row number is cast straight to GoToMode, so the order of these entries must match the
    // values of that enum.
    modes_->addItems({QStringLiteral("Frame-No"), QStringLiteral("Per cent (0..100)"), QStringLiteral("Row No")});
    // The height is that of three rows plus the frame at top and bottom. It can be measured only
    // once the entries exist.
    modes_->setFixedHeight(modes_->sizeHintForRow(0) * 3 + 2 * modes_->frameWidth());
    valueEdit_ = Named(new QLineEdit, kGotoEdit);
    valueEdit_->setMaxLength(10);
    valueEdit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), valueEdit_));
    auto* goTo = Named(new QPushButton(QStringLiteral("&Go to")), 1);
    goTo->setDefault(true);
    goTo_ = goTo;
    auto* close = Named(new QPushButton(QStringLiteral("&Close")), 2);
    layout->addWidget(modes_, 0, 0, 1, 2);
    layout->addWidget(valueEdit_, 1, 0, 1, 2);
    layout->addWidget(goTo, 2, 0);
    layout->addWidget(close, 2, 1);
    connect(goTo, &QPushButton::clicked, this, &CGotoDlg::accept);
    connect(close, &QPushButton::clicked, this, &CGotoDlg::reject);
    connect(modes_, &QListWidget::currentRowChanged, this, &CGotoDlg::refreshEnabling);
}

void CGotoDlg::SetMode(bool frameNumbersAvailable)
{
    frameNumbersAvailable_ = frameNumbersAvailable;
    refreshEnabling();
}

// Puts back the mode and value last stored by accept, so a number typed before closing is dropped.
// The value is selected so that typing replaces it.
void CGotoDlg::showEvent(QShowEvent* event)
{
    modes_->setCurrentRow(int(mode_));
    valueEdit_->setText(QString::number(value_));
    valueEdit_->setFocus();
    valueEdit_->selectAll();
    // Needed because selecting the row that is already current sends no signal.
    refreshEnabling();
    QDialog::showEvent(event);
}

void CGotoDlg::refreshEnabling()
{
    // With no row selected currentRow is -1, which is treated as the first mode.
    const auto mode = logview::GoToMode(std::max(0, modes_->currentRow()));
    const bool enabled = finddlg::GoToEnabled(mode, frameNumbersAvailable_);
    goTo_->setEnabled(enabled);
    valueEdit_->setEnabled(enabled);
}

// Ten digits at most always fit the 64-bit value, so the conversion fails only for an empty field.
// The mode is stored even then, while the value keeps its old number.
void CGotoDlg::accept()
{
    mode_ = logview::GoToMode(std::max(0, modes_->currentRow()));
    bool ok = false;
    const qulonglong value = valueEdit_->text().toULongLong(&ok);
    if (!ok) {
        valueEdit_->setFocus();
        return;  // an empty field is no number: the dialog stays
    }
    value_ = value;
    QDialog::accept();
}
