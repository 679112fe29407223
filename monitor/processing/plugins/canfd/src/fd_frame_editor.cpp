/*
 * Lets the user edit a send-list entry as a classic or CAN FD frame. EditSendlistDlg checks the
 * entry, runs the dialog on a copy of its 72-byte record and writes the result back only after OK.
 * The combo index is the shared key: ComboEntryFor derives it from a frame, DecodeComboEntry turns
 * it into length and type, and ApplyFrameChoice stores that choice. A classic length lives in the
 * record's len byte, an FD length in the low byte of the attribute flags.
 */
#include "plugin_canfd/fd_frame_editor.h"

#include "plugin_canfd/canfd_entry_points.h"
#include "widgets/ok_cancel_row.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plugins::canfd {

namespace {

// Ascending, as ComboEntryFor takes the first length that is large enough, and in the order of the
// combo texts from kFirstLargeFdEntry on.
constexpr std::uint32_t kLargeFdLengths[] = {12, 16, 20, 24, 32, 48, 64};
constexpr int kFirstFdEntry = 10;
constexpr int kFirstLargeFdEntry = 19;
constexpr int kDataOffset = 8;

}  // namespace

const char* ComboEntryText(int index)
{
    static const char* const kTexts[kComboEntries] = {
        "0",      "1",       "2",       "3",       "4",       "5",       "6",       "7",      "8",
        "RTR",    "0 - FD",  "1 - FD",  "2 - FD",  "3 - FD",  "4 - FD",  "5 - FD",  "6 - FD", "7 - FD",
        "8 - FD", "12 - FD", "16 - FD", "20 - FD", "24 - FD", "32 - FD", "48 - FD", "64 - FD"};
    return index >= 0 && index < kComboEntries ? kTexts[index] : "";
}

FrameChoice DecodeComboEntry(int index)
{
    FrameChoice choice;
    // An index outside the list, such as the -1 of a combo box without a selection, gives a
    // classic frame of length 0.
    if (index < 0 || index >= kComboEntries)
        return choice;
    choice.remote = index == kComboRemote;
    choice.fd = index >= kFirstFdEntry;
    if (index <= 8)
        choice.length = std::uint32_t(index);
    else if (index >= kFirstFdEntry && index < kFirstLargeFdEntry)
        choice.length = std::uint32_t(index - kFirstFdEntry);
    else if (index >= kFirstLargeFdEntry)
        choice.length = kLargeFdLengths[index - kFirstLargeFdEntry];
    return choice;
}

// The remote bit is tested first, so it wins even if the FD flag is set.
int ComboEntryFor(std::uint16_t attributeFlags, std::uint8_t len)
{
    if (len & 0x10)
        return kComboRemote;
    if (!(attributeFlags & kAttributeFd)) {
        const int length = len & 0x0F;
        // A classic length code may run up to 15, but such a frame carries at most 8 bytes.
        return length > 8 ? 8 : length;
    }
    const std::uint32_t length = attributeFlags & 0xFF;
    if (length <= 8)
        return kFirstFdEntry + int(length);
    // A length between two FD sizes is rounded up: 13 selects index 20, "16 - FD". Anything above
    // 64 falls through to the last entry.
    for (int i = 0; i < 7; ++i)
        if (kLargeFdLengths[i] >= length)
            return kFirstLargeFdEntry + i;
    return kComboEntries - 1;
}

std::string SanitizeHexByte(const std::string& text, bool* replaced)
{
    std::string out = text;
    bool any = false;
    for (char& c : out)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            c = '0';
            any = true;
        }
    if (replaced)
        *replaced = any;
    return out;
}

void ApplyFrameChoice(int comboIndex, bool noBitrateSwitch, const std::array<std::uint8_t, 64>& bytes,
                      std::uint8_t* frame, std::uint16_t* attributeFlags)
{
    // All 64 bytes are stored, whatever length is chosen.
    std::memcpy(frame + kDataOffset, bytes.data(), bytes.size());
    const FrameChoice choice = DecodeComboEntry(comboIndex);
    // The attribute flags are replaced, not merged, so other bits are lost. "48 - FD" without
    // bitrate switch gives 0x0100 | 0x0400 | 48 = 0x0530 and a len byte of 0; "RTR" gives flags 0
    // and a len byte of 0x10.
    if (choice.fd) {
        frame[4] = 0;
        *attributeFlags =
            std::uint16_t(kAttributeFd | (noBitrateSwitch ? kAttributeNoBitrateSwitch : 0) | choice.length);
    } else {
        *attributeFlags = 0;
        frame[4] = std::uint8_t(choice.length | (choice.remote ? 0x10 : 0));
    }
}

CEditFdFrameDlg::CEditFdFrameDlg(QWidget* parent, const std::string& title, const std::uint8_t* frame,
                                 std::uint16_t attributeFlags)
    : QDialog(parent), attributeFlags_(attributeFlags)
{
    // Working on a copy leaves the caller's record unchanged when the dialog is cancelled.
    std::memcpy(frame_.data(), frame, frame_.size());
    setWindowTitle(title.empty() ? QStringLiteral("Edit CAN FD Frame") : QString::fromStdString(title));

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Length and type:")));
    combo_ = new QComboBox;
    combo_->setObjectName(QStringLiteral("control1483"));
    for (int i = 0; i < kComboEntries; ++i)
        combo_->addItem(QString::fromLatin1(ComboEntryText(i)));
    top->addWidget(combo_);
    top->addStretch();
    layout->addLayout(top);

    auto* grid = new QGridLayout;
    for (int column = 0; column < 16; ++column)
        grid->addWidget(new QLabel(QString::number(column, 16).toUpper()), 0, column + 1, Qt::AlignCenter);
    for (int row = 0; row < 4; ++row) {
        grid->addWidget(new QLabel(QStringLiteral("%1h:").arg(row * 16, 2, 16, QLatin1Char('0'))), row + 1, 0);
        for (int column = 0; column < 16; ++column) {
            // The field number ties together widget name, data byte and edit box: row 2, column 5
            // is field 37, named control1521, and shows record byte 45.
            const int field = row * 16 + column;
            auto* edit = new QLineEdit;
            edit->setObjectName(QStringLiteral("control%1").arg(1484 + field));
            edit->setMaxLength(2);
            edit->setAlignment(Qt::AlignCenter);
            edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 10);
            edit->setText(QStringLiteral("%1").arg(frame_[kDataOffset + field], 2, 16, QLatin1Char('0')).toUpper());
            connect(edit, &QLineEdit::textEdited, this, [this, field] { byteEdited(field); });
            bytes_[field] = edit;
            grid->addWidget(edit, row + 1, column + 1);
        }
    }
    layout->addLayout(grid);

    noBitrateSwitch_ = new QCheckBox(QStringLiteral("No bitrate switch (CAN FD -BR)"));
    noBitrateSwitch_->setObjectName(QStringLiteral("control1079"));
    layout->addWidget(noBitrateSwitch_);

    ok_ = AddOkCancelRow(*this, *layout, QStringLiteral("&Cancel"));
    connect(noBitrateSwitch_, &QCheckBox::clicked, this, [this] { ok_->setEnabled(true); });

    busy_ = initialising_ = true;
    const int entry = ComboEntryFor(attributeFlags_, frame_[4]);
    combo_->setCurrentIndex(entry);
    enableFields(DecodeComboEntry(entry));
    noBitrateSwitch_->setChecked(attributeFlags_ & kAttributeNoBitrateSwitch);
    // Connected only after the initial entry is selected, so that filling the dialog does not
    // count as a change. OK starts disabled and is enabled by the first edit.
    connect(combo_, qOverload<int>(&QComboBox::currentIndexChanged), this, &CEditFdFrameDlg::comboChanged);
    busy_ = initialising_ = false;
    ok_->setEnabled(false);
}

void CEditFdFrameDlg::enableFields(const FrameChoice& choice)
{
    // Fields beyond the length are disabled but keep their text, so it is still there when a
    // longer entry is chosen.
    for (std::uint32_t i = 0; i < 64; ++i)
        bytes_[i]->setEnabled(i < choice.length);
    noBitrateSwitch_->setEnabled(choice.fd);
}

void CEditFdFrameDlg::comboChanged(int index)
{
    enableFields(DecodeComboEntry(index));
    ok_->setEnabled(true);
}

// Runs on each keystroke: lower case becomes upper case, and any other character that is not a hex
// digit becomes "0".
void CEditFdFrameDlg::byteEdited(int field)
{
    if (busy_)
        return;
    busy_ = true;
    QLineEdit* edit = bytes_[std::size_t(field)];
    bool replaced = false;
    const std::string text = SanitizeHexByte(edit->text().toUpper().toStdString(), &replaced);
    if (replaced || edit->text() != QString::fromStdString(text))
        edit->setText(QString::fromStdString(text));
    // The focus moves on only after two valid digits; after a replacement it stays, so the user
    // can correct the byte.
    if (text.size() == 2 && !replaced && !initialising_)
        focusNextChild();
    busy_ = false;
    ok_->setEnabled(true);
}

void CEditFdFrameDlg::accept()
{
    // Reads disabled fields too. An empty field parses as 0 and a single digit as its value; two
    // hex digits at most always fit a byte.
    std::array<std::uint8_t, 64> bytes{};
    for (std::size_t i = 0; i < 64; ++i)
        bytes[i] = std::uint8_t(std::strtol(bytes_[i]->text().toLatin1().constData(), nullptr, 16));
    ApplyFrameChoice(combo_->currentIndex(), noBitrateSwitch_->isChecked(), bytes, frame_.data(), &attributeFlags_);
    QDialog::accept();
}

// Returns -1 for an entry it cannot edit, 1 when the dialog is cancelled and 0 when the entry was
// changed.
int32_t EditSendlistDlg(PluginSendlistEntry* entry)
{
    // The size must match exactly, and column 0 is the only one that Init describes.
    if (!entry || entry->size != sizeof(PluginSendlistEntry) || entry->column != 0 || !entry->frame)
        return -1;
    char title[400];
    const bool described = entry->description && entry->description[0];
    std::snprintf(title, sizeof title, "Edit CAN FD Frame [Row: %d%s%s]", int(entry->row), described ? ", " : "",
                  described ? entry->description : "");
    CEditFdFrameDlg dialog(static_cast<QWidget*>(entry->listWindow), title,
                           static_cast<const std::uint8_t*>(entry->frame), entry->attributeFlags);
    if (dialog.exec() != QDialog::Accepted)
        return 1;
    // The record and its flags must be written together, since an FD frame's length is found only
    // in the flags.
    std::memcpy(entry->frame, dialog.Frame().data(), dialog.Frame().size());
    entry->attributeFlags = dialog.AttributeFlags();
    return 0;
}

}  // namespace plugins::canfd
