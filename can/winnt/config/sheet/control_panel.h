#pragma once

#include <setrix/interface_config.h>

#include <QDialog>

#include <vector>

class InterfacePage;
class QPushButton;
class QTabWidget;

// "CAN Control Panel": a page per interface type that has one, in table
// order, and the About page last. OK and Apply store every page's shown
// instance and write all rows; OK then closes.
class ControlPanel : public QDialog {
    Q_OBJECT
public:
    ControlPanel(std::vector<setrix::InterfaceRow>& rows, const std::vector<int>& virtualComPorts,
                 QWidget* parent = nullptr);

    QTabWidget* pages() const { return pages_; }
    QPushButton* applyButton() const { return apply_; }

    void accept() override;

private:
    void apply();

    std::vector<setrix::InterfaceRow>& rows_;
    std::vector<InterfacePage*> interfacePages_;
    QTabWidget* pages_;
    QPushButton* apply_;
};

// The virtual COM ports of the USB adapters: present devices of class
// Ports named "USB 1 (COM<n>)".
std::vector<int> usbComPorts();
