/*
 * Shows one device's page and writes its settings. The constructor builds the widgets from the
 * record and then asks the adapter on a worker thread, so that a slow answer does not hold up the
 * window; showAdapterInfo fills in the result. record_ and adapter_ are the shared state: edits
 * stay in the controls or in record_, changed() reports them, and the registry is written when
 * apply() is called.
 */
#include "panelix_pages/device_page.h"

#include "panelix_pages/driver_settings_dialog.h"

#include <panelix/page_texts.h>
#include <win/messagebox.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <dlfcn.h>

#ifndef PANELIX_FILE_VERSION
#error "PANELIX_FILE_VERSION must name the library's file version"
#endif

namespace {

QString controlName(int id)
{
    return QStringLiteral("control%1").arg(id);
}

QLabel* valueLabel(const char* name)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString ownVersionText()
{
    int major = 0;
    int minor = 0;
    int patch = 0;
    // A version macro of "1, 2, 3" gives V1.2.3; parts that cannot be read stay 0.
    std::sscanf(PANELIX_FILE_VERSION, "%d, %d, %d", &major, &minor, &patch);
    return QStringLiteral("V%1.%2.%3").arg(major).arg(minor).arg(patch);
}

// The folder this library was loaded from, where the suite's libraries live.
QString libraryFolder()
{
    Dl_info info{};
    // The address of a function in this library makes dladdr name this library and not the program
    // that loaded it.
    if (dladdr(reinterpret_cast<void*>(&ownVersionText), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

}  // namespace

DevicePage::DevicePage(panelix::PageRecord record, Kind kind, QWidget* parent)
    : QWidget(parent), record_(std::move(record))
{
    setWindowTitle(tr("Settings"));
    setProperty("adapterQueried", false);
    auto* layout = new QVBoxLayout(this);

    auto* name = new QLabel(QString::fromStdString(record_.deviceName));
    name->setObjectName(controlName(1001));
    QFont large = name->font();
    large.setPointSize(large.pointSize() + 4);
    large.setBold(true);
    name->setFont(large);
    layout->addWidget(name);

    statusLine_ = new QLabel(tr("Device Info"));
    statusLine_->setObjectName(controlName(1049));
    statusLine_->setFont(large);
    statusLine_->setToolTip(tr("Error Starting Driver: Double click to open event viewer with error details"));
    layout->addWidget(statusLine_);

    auto* middle = new QHBoxLayout;
    middle->addWidget(infoGroup(), 1);
    // Without this group capabilityBoxes_ stays empty, and showAdapterInfo has no boxes to set.
    if (kind == Kind::Full)
        middle->addWidget(capabilityGroup());
    layout->addLayout(middle);
    layout->addWidget(settingsGroup());
    layout->addWidget(libraryList(), 1);
    auto* version = new QLabel(ownVersionText());
    version->setObjectName(controlName(1051));
    layout->addWidget(version, 0, Qt::AlignRight);

    // A device that does not run is not asked: its texts say so at once.
    const bool query = record_.running && record_.baseNet >= 0;
    // Without a query adapter_ keeps its defaults: a running device whose net is unknown shows
    // "n/a" for the adapter's values, a stopped one mostly "---" or "Device not ready".
    if (!query) {
        showAdapterInfo();
        return;
    }
    const int net = record_.baseNet;
    // The worker writes adapter_ and the page reads it only after finished, so there is no lock;
    // page code must not touch adapter_ in between. The net is copied so that the thread stays off
    // record_.
    query_ = QThread::create([this, net] { adapter_ = panelix::queryAdapterInfo(net); });
    // Connected before start, so a quick answer is not missed. The signal comes from the worker,
    // and Qt queues the slot to the page's own thread, where widgets may be touched.
    connect(query_, &QThread::finished, this, &DevicePage::showAdapterInfo);
    query_->start();
}

DevicePage::~DevicePage()
{
    if (query_) {
        // The worker writes into this page, so it must end before the members go; closing the page
        // may have to wait for the adapter. The caller owns a thread made by QThread::create.
        query_->wait();
        delete query_;
    }
}

QWidget* DevicePage::infoGroup()
{
    // The status line above stands as its heading.
    auto* group = new QGroupBox;
    auto* form = new QFormLayout(group);
    // Each row ties a label to a member of PageTexts, so showAdapterInfo can fill them all in one
    // loop and a new text needs only an entry here.
    const std::pair<const char*, std::pair<const char*, std::string panelix::PageTexts::*>> rows[] = {
        {"Bus type:", {"busTypeText", &panelix::PageTexts::busType}},
        {"Driver:", {"driverVersionText", &panelix::PageTexts::driverVersion}},
        {"Firmware:", {"firmwareVersionText", &panelix::PageTexts::firmwareVersion}},
        {"Hardware:", {"hardwareVersionText", &panelix::PageTexts::hardwareVersion}},
        {"Serial number:", {"serialNumberText", &panelix::PageTexts::serialNumber}},
        {"Timestamp:", {"timestampFrequencyText", &panelix::PageTexts::timestampFrequency}},
        {"Controller:", {"controllerText", &panelix::PageTexts::controller}},
    };
    for (const auto& [caption, value] : rows) {
        auto* label = valueLabel(value.first);
        infoTexts_.emplace_back(label, value.second);
        if (value.second == &panelix::PageTexts::busType) {
            auto* row = new QHBoxLayout;
            row->addWidget(label);
            ports_ = valueLabel("");
            ports_->setObjectName(controlName(1050));
            row->addWidget(ports_);
            row->addStretch(1);
            form->addRow(tr(caption), row);
        } else {
            form->addRow(tr(caption), label);
        }
    }
    return group;
}

QWidget* DevicePage::capabilityGroup()
{
    auto* group = new QGroupBox(tr("Capabilities"));
    auto* grid = new QGridLayout(group);
    // The adapter has not been asked yet, so only the labels are used here; the states come with
    // showAdapterInfo.
    const auto texts = panelix::pageTexts(record_, adapter_);
    constexpr int kRows = 7;
    int index = 0;
    for (const auto& capability : texts.capabilities) {
        auto* box = new QCheckBox(QString::fromStdString(capability.text));
        // The boxes only show what the adapter can do.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        // Fills column by column: index 9 lands in row 2 of column 1, both counted from 0.
        grid->addWidget(box, index % kRows, index / kRows);
        // The order must stay that of PageTexts::capabilities, which showAdapterInfo reads by the
        // same index.
        capabilityBoxes_.push_back(box);
        ++index;
    }
    return group;
}

QWidget* DevicePage::settingsGroup()
{
    auto* group = new QGroupBox(tr("Settings"));
    auto* grid = new QGridLayout(group);
    const std::uint32_t caps = record_.devCapabilities;

    auto* netLabel = new QLabel(tr("&Base net:"));
    baseNet_ = new QSpinBox;
    baseNet_->setObjectName(controlName(1006));
    // An unknown base net shows empty and is not a number at Apply.
    baseNet_->setRange(-1, 255);
    // Qt shows this text in place of the minimum, -1. It is a space because an empty text would
    // turn the feature off.
    baseNet_->setSpecialValueText(QStringLiteral(" "));
    baseNet_->setValue(record_.baseNet);
    netLabel->setBuddy(baseNet_);
    grid->addWidget(netLabel, 0, 0);
    grid->addWidget(baseNet_, 0, 1);

    smartDisconnect_ = new QCheckBox(tr("Smart &Disconnect"));
    smartDisconnect_->setObjectName(controlName(1016));
    smartDisconnect_->setEnabled((caps & panelix::kCapSmartDisconnect) != 0);
    smartDisconnect_->setChecked(record_.smartDisconnect != 0);
    grid->addWidget(smartDisconnect_, 1, 0, 1, 2);

    const bool latch = (caps & panelix::kCapTimestampLatch) != 0;
    grid->addWidget(new QLabel(tr("Timestamp latch:")), 2, 0);
    endOfFrame_ = new QRadioButton(tr("EOF"));
    endOfFrame_->setObjectName(controlName(1045));
    startOfFrame_ = new QRadioButton(tr("SOF"));
    startOfFrame_->setObjectName(controlName(1046));
    // Without the capability the choice is shown but cannot be changed. A stored value other than
    // 0 selects SOF.
    for (auto* button : {endOfFrame_, startOfFrame_})
        button->setEnabled(latch);
    (record_.modeTimestamp == 0 ? endOfFrame_ : startOfFrame_)->setChecked(true);
    auto* latchRow = new QHBoxLayout;
    latchRow->addWidget(endOfFrame_);
    latchRow->addWidget(startOfFrame_);
    latchRow->addStretch(1);
    grid->addLayout(latchRow, 2, 1);

    auto* driverSettings = new QPushButton(tr("Driver Settings"));
    driverSettings->setObjectName(controlName(1054));
    grid->addWidget(driverSettings, 0, 3);
    grid->setColumnStretch(2, 1);
    connect(driverSettings, &QPushButton::clicked, this, &DevicePage::openDriverSettings);

    // Connected last, so that setting the stored values above does not count as a change.
    connect(baseNet_, qOverload<int>(&QSpinBox::valueChanged), this, &DevicePage::changed);
    connect(smartDisconnect_, &QCheckBox::toggled, this, &DevicePage::changed);
    // The two buttons exclude each other, so watching one is enough and a switch emits changed()
    // once.
    connect(endOfFrame_, &QRadioButton::toggled, this, &DevicePage::changed);
    return group;
}

QWidget* DevicePage::libraryList()
{
    auto* list = new QTreeWidget;
    list->setObjectName(QStringLiteral("libraryList"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({tr("Filename"), tr("Description"), tr("Version")});
    list->setColumnWidth(0, 80);
    list->setColumnWidth(1, 225);
    list->setColumnWidth(2, 50);
    const QString folder = libraryFolder();
    const std::pair<const char*, const char*> rows[] = {{"libvylan.so", "VYLAN library"},
                                                        {"libObexa.so", "CAL/CANopen library"}};
    // A file missing from the folder gets no row. mid(1) drops the V, so "V1.2.3" becomes "1.2.3".
    for (const auto& [file, description] : rows) {
        if (QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(file)))
            new QTreeWidgetItem(list, {QLatin1String(file), tr(description), ownVersionText().mid(1)});
    }
    list->setMinimumHeight(60);
    return list;
}

void DevicePage::showAdapterInfo()
{
    // Puts the version word in the record, where writeDeviceSettings needs it for the trace mask;
    // without a query the word is 0.
    panelix::applyDriverVersion(record_, adapter_.driverVersionWord);
    const auto texts = panelix::pageTexts(record_, adapter_);
    for (const auto& [label, member] : infoTexts_)
        label->setText(QString::fromStdString(texts.*member));
    statusLine_->setText(QString::fromStdString(texts.statusLine));
    ports_->setText(QString::fromStdString(texts.ports));
    for (std::size_t i = 0; i < capabilityBoxes_.size(); ++i) {
        capabilityBoxes_[i]->setChecked(texts.capabilities[i].present);
        capabilityBoxes_[i]->setEnabled(texts.capabilities[i].present);
    }
    // Set even when no query was made, and before the notice, so that it does not wait for the
    // user.
    setProperty("adapterQueried", true);
    if (adapter_.firmwareUpdate)
        win::MessageBox(this,
                        tr("Your CAN hardware requires a firmware update\nand is not operable until this is performed "
                           "!!\n\nPlease refer to the VYLAN Installation Manual for\ninformation how to update the "
                           "firmware."),
                        tr("Important Notice"), win::MB_OK | win::MB_ICONWARNING);
}

void DevicePage::openDriverSettings()
{
    // MB_DEFBUTTON2 makes Cancel the default, so Enter pressed by habit does not open the dialog.
    const int answer = win::MessageBox(
        this,
        tr("Changing parameters in following dialog has a system-wide effect and may have a negative impact on the "
           "overall system performance.\n\nDo you want to continue ?"),
        tr("Change CAN Driver and System Settings ..."), win::MB_OKCANCEL | win::MB_ICONWARNING | win::MB_DEFBUTTON2);
    if (answer != win::IDOK)
        return;
    // OK leaves the choice in the page record; changed() then reports it, and apply() writes it.
    DriverSettingsDialog dialog(record_, this);
    if (dialog.exec() == QDialog::Accepted)
        emit changed();
}

void DevicePage::apply()
{
    // -1 is the empty field. Nothing at all is written then, the other settings included.
    if (baseNet_->value() < 0)
        return;
    // Net, Smart Disconnect and latch come from the controls, the rest from record_, which the
    // driver settings may have changed. The latch is stored as 0 for EOF and 1 for SOF.
    panelix::writeDeviceSettings(record_, baseNet_->value(), smartDisconnect_->isChecked(),
                                 endOfFrame_->isChecked() ? 0 : 1);
}
