#pragma once

#include "core/frame_records.h"
#include "shell/services/monitor_net.h"
#include "shell/services/monitor_seams.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <memory>
#include <set>
#include <string>
#include <vector>

class DropDownComboBox;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;

// Binds the main window's net controls to the net model: the Net box with
// its scan and the device watch, the Bitrate box, and the ID filter with
// From, To, "&29-Bit", "&Add >", "< &Del", "x" and its list.
class NetControls : public QObject {
    Q_OBJECT

public:
    struct Widgets {
        DropDownComboBox* net = nullptr;
        DropDownComboBox* bitrate = nullptr;
        QLabel* bitrateLabel = nullptr;
        QLineEdit* from = nullptr;
        QLineEdit* to = nullptr;
        QCheckBox* range29 = nullptr;
        QAbstractButton* add = nullptr;
        QAbstractButton* del = nullptr;
        QAbstractButton* clear = nullptr;
        QListWidget* ranges = nullptr;
    };
    NetControls(QWidget* window, Widgets widgets, std::shared_ptr<MonitorNet> net, NetEnumeration& enumeration,
                std::function<bool()> running);
    ~NetControls() override;

    // The model changed: the fields show it again.
    void ShowModel();
    // While a net runs the Bitrate field shows what the driver reports; the
    // model keeps what the user chose.
    void ShowDriverBitrate(const net::DriverBitrateView& view);
    void SetDecimalIds(bool decimal);

    // Commands.
    void OnAddRange();
    void OnDeleteRange();
    // "Enable selected IDs" / "Disable selected IDs": the identifiers of the
    // frames, each as a range of its own; events are left out.
    void EnableFrameIds(const std::vector<CapturedFrame>& frames, bool enable);
    // The Bitrate list follows the net in the Net field, asked off the GUI
    // thread (user bit rates, CAN FD entries of a CAN FD board).
    void OnNetChanged();
    // Asks the net off the GUI thread, then opens the configurator or says
    // why it cannot; a second command while the net is asked is ignored.
    void OnBitrateConfigurator();
    bool IsProbingNet() const { return probing_; }
    // The CANopen protocol identifiers chosen per node become enables.
    void OnCanopenIds();
    // A board socket came or went in the runtime folder.
    void OnDeviceChange();
    void RefreshIdFilterList();

    // What the bit-rate configurator needs of the main window: the folder
    // its import starts in, and who hears that the user's bit rates changed.
    std::function<std::string()> profileFolder;
    std::function<void()> bitrateTableChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct NetAnswer {
        int probe = -1;
        net::NetInterfaceRecord iface;
    };
    void endProbe();
    bool wantsNetInterface(std::int32_t number) const;
    // The list rebuilt for the net's interface (none: the net did not answer).
    void fitBitrateList(const net::NetInterfaceRecord* iface);
    // Before a net opens: asked at once, the opening waits anyway.
    void fitBitrateListNow();
    void showBitrateConfigurator(std::int32_t number, int probe, const net::NetInterfaceRecord& iface);
    void takeBitrateText();
    void showBitrateLabel(const char* text);
    void onRangeSelected(int row);
    void onRangeActivated(int row);
    void watchBoards();
    std::set<std::string> boardSockets() const;

    QWidget* window_;
    Widgets widgets_;
    std::shared_ptr<MonitorNet> net_;
    NetEnumeration& enumeration_;
    std::function<bool()> running_;
    std::unique_ptr<net::IdEnableProgress> progress_;
    QTimer* netChangedTimer_;
    QFileSystemWatcher* watcher_ = nullptr;
    std::set<std::string> boards_;
    std::vector<std::pair<std::int32_t, std::int32_t>> rangeRows_;
    bool showing_ = false;
    bool probing_ = false;  // the configurator's net is being asked
    QPointer<QThread> probeWorker_;
    QPointer<QThread> netWorker_;  // the net of the Net field being asked
    bool decimal_ = false;
};
