#pragma once

#include <QString>

class QEvent;

// What the window shows of a run: mode, progress, countdown, repetitions,
// send errors and bus state, as data that the window's widgets take over.
namespace replay {

struct PlayDisplayState {
    int mode = -1;
    QString modeText;
    QString modeStyle;
    QString countdown = QStringLiteral("(stopped)");
    QString frameText;
    bool frameRed = false;
    int progressValue = 0;
    int progressMaximum = 100;
    bool repetitionsVisible = false;
    QString repetitionsText;
    QString pauseButtonText = QStringLiteral("Pause");
    QString startButtonText = QStringLiteral("Start ");
    bool startChecked = false;
    bool pauseChecked = false;
    QString busText;
    QString busStyle = QStringLiteral(";padding-left:4;padding-right:4");
    bool busFramed = false;
    bool busEnabled = true;
    bool blinkPhase = false;
    bool runByCommandLine = false;
    bool closeRequested = false;  // a run started by "--run" finished by itself
};

// Which controls take input in a play mode.
struct ControlEnabling {
    bool pauseButton = false;
    bool netAndBitrate = false;  // net and bit-rate boxes, BTR field
    bool repeatButton = false;  // repetitions can be switched off, not on, while playing
    bool repeatSettings = false;  // pause and count of the repetitions
    bool hardwareSchedule = false;
    bool enableColumn = false;  // the check items of the identifier table
    bool backCalculation = false;  // the switch of the back-calculation controls
    bool operator==(const ControlEnabling&) const = default;
};

// Playing means modes 1, 2 and unknown ones; idle means not playing with
// rows in the table.
ControlEnabling controlEnablingOf(int mode, bool tableHasRows, bool repeatChecked, bool netHasHwSchedule);

class PlayDisplay {
public:
    const PlayDisplayState& state() const { return state_; }
    PlayDisplayState& state() { return state_; }

    // Modes 0 stopped, 1 running, 2 paused, 3 finished; any other shows "?????".
    void setPlayMode(int mode);
    void showPlayProgress(int progress, int frameNumber, int waitMs);
    void setProgress(int value, int maximum, int frameNumber);
    void setPlayLabelRed(bool red) { state_.frameRed = red; }
    void showRepetitions(int count);
    void resetPlayStatus();
    // The bus label from a poll; a final poll keeps the last non-OK state.
    void updateBusLabel(int busState, int errorFrames, bool final);
    void blinkStep();
    // The events a playback thread posts; true when the event was one of them.
    bool handleEvent(const QEvent* event, int repeatCount);
    // The end of a run (modes 0 and 3).
    void playbackEnded();

private:
    PlayDisplayState state_;
};

}  // namespace replay
