/*
 * Builds and runs the page for time stamp sources and the display time zone. SetSettings fills the
 * controls and locks them while an acquisition runs, and GetSettings validates and writes them
 * back. Two dependencies are kept up throughout: IRIG-B forces the hardware time stamp on, and
 * hours and minutes can be edited only for a zone with an offset. Handlers react to user actions
 * alone, so code that sets controls also sets their enabled state.
 */
#include "advanced_settings_pages.h"

#include "dialogs/advanced_settings_edit.h"
#include "dialogs/control_name.h"
#include "win/messagebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// Positions in the zone box. From kZonePlus upwards the zone has an offset, which is why the
// comparisons use >=.
constexpr int kZoneLocal = 0, kZonePlus = 2;

QLineEdit* numberEdit(int id, QWidget* parent)
{
    auto* edit = Named(new QLineEdit(parent), id);
    // No minus sign can be typed; the direction comes from the chosen zone.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setMaxLength(4);
    return edit;
}

// The framework's message for a number out of its range; false then.
bool inRange(QLineEdit* edit, int low, int high, QWidget* parent)
{
    // Empty text reads as 0 and passes here, as both callers allow 0.
    const int value = edit->text().toInt();
    if (value >= low && value <= high)
        return true;
    win::MessageBox(parent, QStringLiteral("Please enter an integer between %1 and %2.").arg(low).arg(high),
                    QStringLiteral("Advanced Settings"), win::MB_OK | win::MB_ICONWARNING);
    // Focus and selection are set after the message closes, so the next key typed replaces the
    // wrong number.
    edit->setFocus();
    edit->selectAll();
    return false;
}
}  // namespace

CTimePage::CTimePage(QWidget* parent) : QWidget(parent)
{
    dateDisplay_ = Named(new QCheckBox(QStringLiteral("Absolute time with date display"), this), 1079);
    irig_ = Named(new QCheckBox(QStringLiteral("IRIG-B time stamp source"), this), 1080);
    hardware_ = Named(new QCheckBox(QStringLiteral("Hardware or driver time stamp source"), this), 1082);
    sendSchedule_ = Named(new QCheckBox(QStringLiteral("Hardware send schedule in send list"), this), 1081);
    auto* zoneGroup = new QGroupBox(QStringLiteral("Time zone for absolute time display:"), this);
    zone_ = Named(new QComboBox(zoneGroup), 1497);
    // The item order defines the zone numbers used by TimeZoneOf and StoreTimeZone.
    zone_->addItems(
        {QStringLiteral("Local time"), QStringLiteral("UTC    "), QStringLiteral("UTC + "), QStringLiteral("UTC -- ")});
    hours_ = numberEdit(1498, zoneGroup);
    minutes_ = numberEdit(1499, zoneGroup);
    reset_ = Named(new QPushButton(QStringLiteral("&Reset defaults"), this), 1500);

    auto* zoneRow = new QGridLayout(zoneGroup);
    zoneRow->addWidget(zone_, 0, 0);
    zoneRow->addWidget(hours_, 0, 1);
    zoneRow->addWidget(new QLabel(QStringLiteral("hours"), zoneGroup), 0, 2);
    zoneRow->addWidget(minutes_, 0, 3);
    zoneRow->addWidget(new QLabel(QStringLiteral("minutes"), zoneGroup), 0, 4);
    auto* layout = new QVBoxLayout(this);
    for (QWidget* box : {dateDisplay_, irig_, hardware_, sendSchedule_})
        layout->addWidget(box);
    layout->addWidget(zoneGroup);
    layout->addWidget(reset_, 0, Qt::AlignRight);
    layout->addStretch();

    // The activated signal is sent for a user's choice but not for setCurrentIndex, so SetSettings
    // and resetDefaults do not run zoneChanged.
    connect(zone_, QOverload<int>::of(&QComboBox::activated), this, &CTimePage::zoneChanged);
    connect(irig_, &QCheckBox::clicked, this, &CTimePage::irigClicked);
    connect(static_cast<QPushButton*>(reset_), &QPushButton::clicked, this, &CTimePage::resetDefaults);
}

void CTimePage::SetSettings(const CAdvancedSettings& settings, bool acquisitionRunning)
{
    running_ = acquisitionRunning;
    dateDisplay_->setChecked(settings.AbstimeDate);
    irig_->setChecked(settings.IRIG_BTime);
    // Settings with IRIG-B alone are shown with both boxes ticked.
    hardware_->setChecked(settings.HardwareTimestamp || settings.IRIG_BTime);
    sendSchedule_->setChecked(settings.HardwareSendSchedule);
    const advanced_edit::TimeZone zone = advanced_edit::TimeZoneOf(settings.TZLocal, settings.TZOffset);
    zone_->setCurrentIndex(zone.zone);
    hours_->setText(QString::number(zone.hours));
    minutes_->setText(QString::number(zone.minutes));
    // An offset of -90 selects the last zone with 1 and 30 shown; the fields can be edited unless
    // an acquisition runs.
    const bool offset = zone.zone >= kZonePlus && !running_;
    hours_->setEnabled(offset);
    minutes_->setEnabled(offset);
    for (QWidget* control : {static_cast<QWidget*>(dateDisplay_), static_cast<QWidget*>(irig_),
                             static_cast<QWidget*>(sendSchedule_), static_cast<QWidget*>(zone_), reset_})
        control->setEnabled(!running_);
    // Relies on irig_ having been set above, and is kept out of the loop because it depends on
    // that box as well.
    hardware_->setEnabled(!running_ && !irig_->isChecked());
}

void CTimePage::zoneChanged(int zone)
{
    if (running_)
        return;
    const bool offset = zone >= kZonePlus;
    hours_->setEnabled(offset);
    minutes_->setEnabled(offset);
    if (!offset) {
        // GetSettings checks both fields whatever the zone. A 99 left behind in a disabled field
        // would make it fail with no way for the user to correct it.
        hours_->setText(QStringLiteral("0"));
        minutes_->setText(QStringLiteral("0"));
    }
}

void CTimePage::irigClicked()
{
    // Clearing IRIG-B frees the hardware box again but leaves it ticked.
    hardware_->setEnabled(!irig_->isChecked());
    if (irig_->isChecked())
        hardware_->setChecked(true);
}

void CTimePage::resetDefaults()
{
    dateDisplay_->setChecked(false);
    irig_->setChecked(true);
    hardware_->setChecked(true);
    sendSchedule_->setChecked(true);
    zone_->setCurrentIndex(kZoneLocal);
    hours_->setText(QStringLiteral("0"));
    minutes_->setText(QStringLiteral("0"));
    // Repeats what zoneChanged would do, because setting the index by code does not call it.
    hours_->setEnabled(false);
    minutes_->setEnabled(false);
    hardware_->setEnabled(false);
}

bool CTimePage::GetSettings(CAdvancedSettings& settings)
{
    // The first failing field ends the check, so at most one message appears.
    if (!inRange(hours_, 0, 23, this) || !inRange(minutes_, 0, 59, this))
        return false;
    advanced_edit::TimeZone zone;
    zone.zone = zone_->currentIndex();
    zone.hours = hours_->text().toLongLong();
    zone.minutes = minutes_->text().toLongLong();
    // Runs before the other fields are written, so a false result leaves the settings as they
    // were.
    if (!advanced_edit::StoreTimeZone(zone, settings.TZLocal, settings.TZOffset))
        return false;
    settings.AbstimeDate = dateDisplay_->isChecked();
    settings.IRIG_BTime = irig_->isChecked();
    // Applies the dependency again, for the case where the boxes were set without a click.
    settings.HardwareTimestamp = hardware_->isChecked() || irig_->isChecked();
    settings.HardwareSendSchedule = sendSchedule_->isChecked();
    return true;
}
