#pragma once

#include "faultor/engine.h"
#include "faultor/waveform.h"

#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <array>
#include <map>
#include <thread>

class QAction;
class QLabel;
class QMenu;

namespace faultor {

class VylanBinding;
class UserDialogs;

// The main window "Faultor": a mirror of the engine's controls, menus and
// status bar that hands every user action to the engine's dispatch, the
// net enumeration on a thread of its own and the status poll.
class FaultorMain : public QMainWindow {
    Q_OBJECT

public:
    // The event that hands the enumeration's net table to the window.
    static QEvent::Type netsEnumeratedEvent();
    static constexpr int kPollIntervalMs = 300;
    static constexpr int kClientHeight = 540;

    FaultorMain(VylanBinding& binding, UserDialogs& dialogs, const WindowPlacement& placement);
    ~FaultorMain() override;

    // Start-up after the window exists: settings, layout, net enumeration,
    // status poll.
    void start();
    FaultorEngine& engine() { return engine_; }
    QWidget* controlWidget(int id) const;
    QAction* menuAction(int id) const;
    QLabel* statusLabel(int field) const { return statusLabels_[size_t(field)]; }
    int pollCount() const { return polls_; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildMenu();
    void buildStatusBar();
    void buildControls();
    void buildEditorRow(int base, int y);
    void buildLowerControls();
    QWidget* makeControl(int id, const QRect& geometry);
    void addLabel(const QString& text, const QRect& geometry);
    void setTooltips();
    void showControl(int id);
    void showAllControls();
    void showMenus();
    void showStatus();
    void showEvents();
    void renderPattern(int base);
    void placeMovingControls();
    void LayoutWindow();
    void applyPlacement();
    void startNetEnumeration();
    void poll();

    FaultorEngine engine_;
    VylanBinding& binding_;
    WaveformFonts fonts_;
    QWidget* client_ = nullptr;
    std::map<int, QWidget*> controls_;
    std::map<int, QAction*> menuActions_;
    std::map<int, QRect> geometry_;
    std::array<QLabel*, kStatusFields> statusLabels_{};
    std::array<QPixmap, 5> lamps_;
    std::array<QImage, 2> waveforms_;
    QTimer pollTimer_;
    int polls_ = 0;
    bool polling_ = false;
    bool laidOut_ = false;
    std::thread enumeration_;
};

}  // namespace faultor
