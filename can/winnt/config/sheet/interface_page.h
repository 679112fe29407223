#pragma once

#include <setrix/instance_view.h>
#include <setrix/interface_config.h>

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;

// One interface type's page: its instances one at a time, with the type's
// own fields. The shown instance is stored into the row before another is
// shown and when the sheet applies.
class InterfacePage : public QWidget {
    Q_OBJECT
public:
    InterfacePage(setrix::InterfaceRow& row, const std::vector<int>& virtualComPorts, QWidget* parent = nullptr);

    // Takes the fields into the row (with the I/O port and irq check).
    void storeShownInstance();
    int shownInstance() const { return shown_; }

signals:
    void changed();

private:
    void buildInstanceChooser(class QVBoxLayout* layout);
    void buildFields(class QFormLayout* form);
    void showInstance(int instance);
    setrix::InstanceView viewOfFields() const;
    void switchTo(int instance);
    void addInstance();
    void deleteInstance();
    void resetToDefaults();
    void markChanged();
    void selectListEntry(int instance);

    setrix::InterfaceRow& row_;
    int shown_ = 0;
    bool filling_ = false;
    QListWidget* list_ = nullptr;
    QButtonGroup* instanceButtons_ = nullptr;
    QComboBox* ioBase_ = nullptr;
    QComboBox* irq_ = nullptr;
    QComboBox* comPort_ = nullptr;
    QLineEdit* peerName_ = nullptr;
    QLineEdit* peerPort_ = nullptr;
    QLineEdit* connTimeout_ = nullptr;
    QLineEdit* cmdTimeout_ = nullptr;
    QLineEdit* keepAliveTime_ = nullptr;
    QLineEdit* serverSendTimeout_ = nullptr;
    QCheckBox* enabled_ = nullptr;
    QCheckBox* smartDisconnect_ = nullptr;
    QSpinBox* net_ = nullptr;
    QRadioButton* manual_ = nullptr;
    QRadioButton* automatic_ = nullptr;
};
