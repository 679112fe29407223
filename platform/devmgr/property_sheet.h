#pragma once

#include <panelix/devices.h>

#include <QDialog>

#include <memory>
#include <string>

class QDialogButtonBox;
class QPushButton;
class QTabWidget;

// "<name> Properties": the pages that the provider library of the device's
// class hands back from its EnumPropPages, with OK, Cancel and Apply. OK
// and Apply have every page apply its settings; Apply is enabled once a page
// reports a change.
class PropertySheet : public QDialog {
    Q_OBJECT
public:
    // Nothing, with the reason in error, when the class has no provider or
    // the provider offers no page.
    static std::unique_ptr<PropertySheet> forDevice(const panelix::Device& device, std::string& error);

    QTabWidget* pages() const { return pages_; }
    QPushButton* applyButton() const { return apply_; }

    void accept() override;

private slots:
    void pageChanged();

private:
    explicit PropertySheet(const panelix::Device& device);
    void applyPages();
    static int takePage(void* page, void* sheet);

    QTabWidget* pages_;
    QDialogButtonBox* buttons_;
    QPushButton* apply_;
};
