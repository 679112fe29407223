/*
 * Builds the settings dialog from the rows marked present and finds the COM ports of attached USB
 * adapters. A change on a page enables Apply; applying first collects what the pages show into the
 * rows and then writes those rows to the registry. The rows belong to the caller and are held by
 * reference, so they must outlive the dialog.
 */
#include "control_panel.h"

#include "interface_page.h"

#include <panelix/devices.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstdio>

namespace {

QWidget* aboutPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* version = new QLabel(QStringLiteral("CAN Control Version %1.%2.%3").arg(1).arg(6).arg(0));
    version->setObjectName(QStringLiteral("control1001"));
    layout->addWidget(version);
    layout->addStretch(1);
    return page;
}

}  // namespace

std::vector<int> usbComPorts()
{
    std::vector<int> ports;
    for (const auto& device : panelix::enumerateDevices()) {
        int port = 0;
        char end = 0;
        // Two conversions must succeed: "USB 1 (COM7)" gives 7 and ')', while a name that breaks
        // off after the digit gives only one and is skipped.
        if (device.deviceClass == "Ports" &&
            std::sscanf(device.friendlyName.c_str(), "USB 1 (COM%d%c", &port, &end) == 2 && end == ')')
            ports.push_back(port);
    }
    return ports;
}

ControlPanel::ControlPanel(std::vector<setrix::InterfaceRow>& rows, const std::vector<int>& virtualComPorts,
                           QWidget* parent)
    : QDialog(parent), rows_(rows), pages_(new QTabWidget)
{
    setWindowTitle(tr("CAN Control Panel"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
    apply_ = buttons->button(QDialogButtonBox::Apply);
    apply_->setEnabled(false);
    for (auto& row : rows_) {
        if (!row.present)
            continue;
        auto* page = new InterfacePage(row, virtualComPorts);
        interfacePages_.push_back(page);
        pages_->addTab(page, page->windowTitle());
        connect(page, &InterfacePage::changed, apply_, [this] { apply_->setEnabled(true); });
    }
    pages_->addTab(aboutPage(), tr("About"));
    pages_->setCurrentIndex(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);
    // accept is virtual, so this reaches the override below, which applies before closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, &ControlPanel::apply);
}

void ControlPanel::apply()
{
    // All pages store before any row is written; the other way round the edits still on screen
    // would miss the registry.
    for (auto* page : interfacePages_)
        page->storeShownInstance();
    for (const auto& row : rows_)
        if (row.present)
            setrix::writeInterfaceConfig(row);
    apply_->setEnabled(false);
}

void ControlPanel::accept()
{
    apply();
    QDialog::accept();
}
