/*
 * Builds the driver settings dialog from a page record and writes the user's choice back into that
 * record on OK. The constructor assembles three groups, each read from the record, the trace table
 * or the timer query, and the group builders also fill the member pointers that accept() reads
 * later. accept() gathers the state of the widgets into one choice and hands it to
 * acceptDriverSettings(); on Cancel nothing is gathered, so the record stays as it was.
 */
#include "panelix_pages/driver_settings_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using panelix::kCapLowLatencyTimer;
using panelix::kCapSmartSuspend;
using panelix::kCapThreadPriority;
using panelix::kCapTxInhibit;

constexpr int kHighestPriority = 31;
// Typing may go past the arrows' range: the rule at OK decides.
constexpr int kHighestTypedPriority = 99;

// Arrows stay within the priorities; a typed number may be anything.
class PrioritySpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    // Clamps to 0..31 although the range set on the box goes to 99: a step up from 31 stays at 31,
    // and a step down from a typed 40 lands on 31.
    void stepBy(int steps) override { setValue(std::clamp(value() + steps, 0, kHighestPriority)); }
};

QString controlName(int id)
{
    return QStringLiteral("control%1").arg(id);
}

// The label takes the object name of the control it stands in for, so a lookup by name finds a
// QLabel where the input would have been.
QLabel* notAvailable(int id)
{
    auto* label = new QLabel(QStringLiteral("n/a"));
    label->setObjectName(controlName(id));
    return label;
}

}  // namespace

// The record is held by reference and must outlive the dialog. The timer query is called once,
// while the timer group is built, and is not kept.
DriverSettingsDialog::DriverSettingsDialog(panelix::PageRecord& page, QWidget* parent, const TimerQuery& timerQuery)
    : QDialog(parent), page_(page)
{
    setWindowTitle(tr("CAN Driver / System Configuration"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(traceGroup());
    auto* row = new QHBoxLayout;
    row->addWidget(timerGroup(timerQuery));
    row->addWidget(settingsGroup(), 1);
    layout->addLayout(row);
    layout->addWidget(
        new QLabel(tr("Disabled options are not supported\nTo make changes take effect a driver restart is required")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // accept() is virtual, so connecting QDialog's slot still runs the override below, which
    // stores the choice before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QWidget* DriverSettingsDialog::traceGroup()
{
    auto* group = new QGroupBox(tr("Debug Trace Mask"));
    group->setObjectName(controlName(1150));
    auto* grid = new QGridLayout(group);
    const bool enabled = panelix::driverTakesTraceMask(page_.driverVersion);
    constexpr int kRows = 5;
    int index = 0;
    for (const auto& box : panelix::traceBoxes()) {
        auto* check = new QCheckBox(QString::fromLatin1(box.text));
        check->setObjectName(controlName(box.controlId));
        check->setEnabled(enabled);
        // A driver that takes no trace mask shows every box clear, whatever mask the record holds.
        check->setChecked(enabled && (page_.traceMask & box.bit) != 0);
        if (box.releaseBuild)
            check->setStyleSheet(QStringLiteral("color: #008000;"));
        // Fills column by column, five boxes each: index 7 goes to row 2, column 1.
        grid->addWidget(check, index % kRows, index / kRows);
        // accept() pairs boxes with traceBoxes() by index, so every table entry must add exactly
        // one box, in table order.
        traceBoxes_.push_back(check);
        ++index;
    }
    auto* note = new QLabel(tr("The non colored bits have no effect in the release build of a driver."));
    grid->addWidget(note, kRows, 0, 1, -1);
    return group;
}

QWidget* DriverSettingsDialog::timerGroup(const TimerQuery& timerQuery)
{
    auto* group = new QGroupBox(tr("Timer Resolution (ns)"));
    group->setObjectName(controlName(1128));
    auto* grid = new QGridLayout(group);
    const auto texts = panelix::timerResolutionTexts(timerQuery());
    const std::pair<const char*, std::pair<int, std::string>> rows[] = {
        {"Min:", {1119, texts.minimum}}, {"Max:", {1121, texts.maximum}}, {"Act:", {1122, texts.current}}};
    int row = 0;
    for (const auto& [caption, value] : rows) {
        grid->addWidget(new QLabel(tr(caption)), row, 0);
        auto* text = new QLabel(QString::fromStdString(value.second));
        text->setObjectName(controlName(value.first));
        grid->addWidget(text, row++, 1);
    }
    return group;
}

QWidget* DriverSettingsDialog::settingsGroup()
{
    auto* group = new QWidget;
    auto* grid = new QGridLayout(group);
    const std::uint32_t caps = page_.devCapabilities;

    lowLatencyTimer_ = new QCheckBox(tr("Low latency timer"));
    lowLatencyTimer_->setObjectName(controlName(1125));
    lowLatencyTimer_->setEnabled(caps & kCapLowLatencyTimer);
    lowLatencyTimer_->setChecked(page_.lowLatencyTimer != 0);
    grid->addWidget(lowLatencyTimer_, 0, 0, 1, 2);

    grid->addWidget(new QLabel(tr("Priority")), 1, 0);
    // priority_ stays null without the capability; accept() tests for that before reading it.
    if (caps & kCapThreadPriority) {
        priority_ = new PrioritySpinBox;
        priority_->setObjectName(controlName(1126));
        // With a maximum of 31 the box would refuse a typed 32, and the rule applied at OK would
        // never see it.
        priority_->setRange(0, kHighestTypedPriority);
        priority_->setValue(int(page_.systemThreadPrio));
        grid->addWidget(priority_, 1, 1);
    } else {
        grid->addWidget(notAvailable(1126), 1, 1);
    }

    const bool suspend = caps & kCapSmartSuspend;
    smartSuspend_ = new QCheckBox(tr("Smart Suspend"));
    smartSuspend_->setObjectName(controlName(1127));
    smartSuspend_->setEnabled(suspend);
    // Bit 1 is Smart Suspend and bit 2 is Idle Detection: a stored 3 checks both boxes, a stored 2
    // just the second.
    smartSuspend_->setChecked(page_.smartSuspend & 1);
    idleDetection_ = new QCheckBox(tr("Idle Detection"));
    idleDetection_->setObjectName(controlName(1129));
    idleDetection_->setEnabled(suspend);
    idleDetection_->setChecked(page_.smartSuspend & 2);
    grid->addWidget(smartSuspend_, 2, 0, 1, 2);
    grid->addWidget(idleDetection_, 3, 0, 1, 2);

    grid->addWidget(new QLabel(tr("Tx Inhibit")), 4, 0);
    auto* inhibit = new QLineEdit(caps & kCapTxInhibit ? QString::number(page_.txInhibitTime) : QStringLiteral("n/a"));
    inhibit->setObjectName(controlName(1130));
    // Shown for information; accept() does not read this field back.
    inhibit->setReadOnly(true);
    inhibit->setEnabled(caps & kCapTxInhibit);
    grid->addWidget(inhibit, 4, 1);
    grid->addWidget(new QLabel(tr("(CAN Bit Times)")), 5, 1);
    grid->setRowStretch(6, 1);
    return group;
}

void DriverSettingsDialog::accept()
{
    panelix::DriverSettingsChoice choice;
    for (std::size_t i = 0; i < traceBoxes_.size(); ++i)
        if (traceBoxes_[i]->isChecked())
            choice.checkedTraceBits |= panelix::traceBoxes()[i].bit;
    choice.lowLatencyTimer = lowLatencyTimer_->isChecked();
    // Passes the text rather than a checked number, leaving the range rule to
    // acceptDriverSettings(). Without a spin box the stored priority goes through as text, so it
    // survives OK.
    choice.priorityText = priority_ ? priority_->text().toStdString() : std::to_string(page_.systemThreadPrio);
    choice.smartSuspend = smartSuspend_->isChecked();
    choice.idleDetection = idleDetection_->isChecked();
    panelix::acceptDriverSettings(page_, choice);
    QDialog::accept();
}
