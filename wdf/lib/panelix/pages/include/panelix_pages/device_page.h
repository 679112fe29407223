#pragma once

#include <panelix/adapter_query.h>
#include <panelix/page_model.h>
#include <panelix/page_texts.h>

#include <QWidget>

class QCheckBox;
class QGridLayout;
class QLabel;
class QRadioButton;
class QSpinBox;
class QThread;

// The "Settings" page of a CAN device: what the driver and the adapter
// report, and the base net, Smart Disconnect and time-stamp latch settings
// with the driver settings behind them. A running device's adapter is
// queried off the GUI thread; the property "adapterQueried" turns true once
// its answer is shown. The sheet calls apply() and listens to changed().
class DevicePage : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Full, Reduced };  // the reduced page has no capability labels

    DevicePage(panelix::PageRecord record, Kind kind, QWidget* parent = nullptr);
    ~DevicePage() override;

public slots:
    // Writes the settings; nothing when the base net is not a number.
    void apply();

signals:
    void changed();

private:
    void showAdapterInfo();
    void openDriverSettings();
    QWidget* infoGroup();
    QWidget* capabilityGroup();
    QWidget* settingsGroup();
    QWidget* libraryList();

    panelix::PageRecord record_;
    panelix::AdapterInfo adapter_;
    QThread* query_ = nullptr;
    QLabel* statusLine_ = nullptr;
    QLabel* ports_ = nullptr;
    std::vector<std::pair<QLabel*, std::string panelix::PageTexts::*>> infoTexts_;
    std::vector<QCheckBox*> capabilityBoxes_;
    QSpinBox* baseNet_ = nullptr;
    QCheckBox* smartDisconnect_ = nullptr;
    QRadioButton* endOfFrame_ = nullptr;
    QRadioButton* startOfFrame_ = nullptr;
};
