/*
 * Keeps the contents of the playback display as plain values in state_: texts, style sheets and
 * flags for the buttons, the bus label and the progress. handleEvent takes the playback events and
 * passes their data to the methods that update this state. Both end modes, stopped and finished,
 * go through playbackEnded, which puts the button texts back for a new start. controlEnablingOf
 * stands apart from the state and works out from its arguments alone which controls can be used.
 */
#include "replay/play_display.h"

#include "replay/play_events.h"

namespace replay {

namespace {

// Starts with a semicolon so that it can follow a colour setting; alone it serves as the neutral
// style.
const QString kBusPadding = QStringLiteral(";padding-left:4;padding-right:4");

QString modeStyle(const char* colour)
{
    return QStringLiteral("background-color:%1;margin:2px;margin-left:1px").arg(QLatin1String(colour));
}

}  // namespace

ControlEnabling controlEnablingOf(int mode, bool tableHasRows, bool repeatChecked, bool netHasHwSchedule)
{
    // Paused counts as playing, and so does an unknown mode.
    const bool playing = mode != kModeStopped && mode != kModeFinished;
    const bool idle = !playing && tableHasRows;
    ControlEnabling e;
    e.pauseButton = playing;
    e.netAndBitrate = idle;
    // A checked repeat button stays usable during playback, so repeating can be switched off but
    // not on.
    e.repeatButton = (idle || repeatChecked) && tableHasRows;
    e.repeatSettings = idle;
    e.hardwareSchedule = idle && netHasHwSchedule;
    e.enableColumn = idle;
    e.backCalculation = idle;
    return e;
}

void PlayDisplay::setPlayMode(int mode)
{
    state_.mode = mode;
    switch (mode) {
    case kModeStopped:
        state_.modeText = QStringLiteral("STOPPED");
        state_.modeStyle = modeStyle("blue");
        state_.countdown = QStringLiteral("(stopped)");
        // Has to be cleared before playbackEnded, which would otherwise request closing. Only a
        // finished playback started by command line does that.
        state_.runByCommandLine = false;
        playbackEnded();
        break;
    case kModeRunning:
        state_.modeText = QStringLiteral("RUNNING");
        state_.modeStyle = modeStyle("green");
        state_.pauseButtonText = QStringLiteral("Pause");
        // Padded to six characters, the same length as "Start ".
        state_.startButtonText = QStringLiteral("Stop  ");
        break;
    case kModePaused:
        state_.modeText = QStringLiteral("PAUSE");
        state_.modeStyle = modeStyle("yellow");
        state_.countdown = QStringLiteral("(paused)");
        state_.pauseButtonText = QStringLiteral("Resume");
        state_.runByCommandLine = false;
        break;
    case kModeFinished:
        state_.modeText = QStringLiteral("FINISHED");
        state_.modeStyle = modeStyle("orange");
        state_.startChecked = false;
        playbackEnded();
        break;
    default:
        state_.modeText = QStringLiteral("?????");
        state_.modeStyle.clear();
    }
}

void PlayDisplay::showPlayProgress(int progress, int frameNumber, int waitMs)
{
    // Frame number 0 blanks the field, whereas setProgress shows it as "0".
    state_.frameText = frameNumber == 0 ? QString() : QString::number(frameNumber);
    state_.countdown = waitMs == 0 ? QStringLiteral("(stopped)") : QStringLiteral("%1 ms").arg(waitMs);
    state_.progressValue = progress;
}

void PlayDisplay::setProgress(int value, int maximum, int frameNumber)
{
    state_.frameText = QString::number(frameNumber);
    state_.countdown = QStringLiteral("(stopped)");
    state_.progressMaximum = maximum;
    state_.progressValue = value;
}

void PlayDisplay::showRepetitions(int count)
{
    // A count of 0 leaves an earlier number on display; resetPlayStatus is what hides it.
    if (count == 0)
        return;
    state_.repetitionsVisible = true;
    state_.repetitionsText = QString::number(count);
}

void PlayDisplay::resetPlayStatus()
{
    state_.repetitionsVisible = false;
    state_.repetitionsText.clear();
    state_.countdown = QStringLiteral("(stopped)");
    state_.busText.clear();
    state_.busStyle = kBusPadding;
    state_.busFramed = false;
    // Reverses the disabling done by playbackEnded.
    state_.busEnabled = true;
}

// Error frames turn the label red even in state 1, which is orange by itself. With final set, a
// state without errors leaves the last problem on display instead of clearing it.
void PlayDisplay::updateBusLabel(int busState, int errorFrames, bool final)
{
    if (busState != 0 || errorFrames != 0) {
        const bool warningOnly = busState == 1 && errorFrames == 0;
        state_.busStyle = warningOnly ? QStringLiteral("color:rgb(255,150,0)") + kBusPadding
                                      : QStringLiteral("color:red") + kBusPadding;
        QString text = QStringLiteral("Bus: ");
        if (busState == 2)
            text += QStringLiteral("Passive");
        else if (busState == 3)
            text += QStringLiteral("Off");
        else if (busState == 1)
            text += QStringLiteral("Warn");
        if (errorFrames != 0)
            text += QStringLiteral("\nError frames");
        state_.busText = text;
        state_.busFramed = true;
    } else if (!final) {
        state_.busFramed = false;
        state_.busText.clear();
        state_.busStyle = kBusPadding;
    }
}

// Chooses the colour by pauseChecked and not by the mode, so it suits only running or paused
// playback; a step after the end would paint the label green.
void PlayDisplay::blinkStep()
{
    if (state_.pauseChecked)
        state_.modeStyle = modeStyle(state_.blinkPhase ? "lightyellow" : "yellow");
    else
        state_.modeStyle = modeStyle(state_.blinkPhase ? "lightgreen" : "green");
    state_.blinkPhase = !state_.blinkPhase;
}

bool PlayDisplay::handleEvent(const QEvent* event, int repeatCount)
{
    // The casts below rest on the type number alone, so each number must belong to one event
    // class. False tells the caller that the event was not handled here.
    switch (static_cast<int>(event->type())) {
    case kPlayEventType: {
        const auto* play = static_cast<const PlayEvent*>(event);
        showPlayProgress(play->progress, play->frameNumber, play->waitMs);
        showRepetitions(repeatCount);
        return true;
    }
    case kCanErrorEventType:
        setPlayLabelRed(true);
        return true;
    case kModeEventType:
        setPlayMode(static_cast<const ModeEvent*>(event)->mode);
        return true;
    default:
        return false;
    }
}

// Leaves busText alone, so the last bus problem remains in the disabled label.
void PlayDisplay::playbackEnded()
{
    state_.pauseChecked = false;
    state_.pauseButtonText = QStringLiteral("Pause");
    state_.startButtonText = QStringLiteral("Start ");
    state_.busStyle = kBusPadding;
    state_.busEnabled = false;
    if (state_.runByCommandLine)
        state_.closeRequested = true;
}

}  // namespace replay
