#pragma once

#include <QEvent>

// The events a playback thread posts to its window.
namespace replay {

enum PlayEventType {
    kModeEventType = 1000,
    kPlayEventType = 1001,
    kCanErrorEventType = 1002,
};

enum PlayMode { kModeStopped = 0, kModeRunning = 1, kModePaused = 2, kModeFinished = 3 };

class ModeEvent : public QEvent {
public:
    explicit ModeEvent(int mode) : QEvent(QEvent::Type(kModeEventType)), mode(mode) { }
    const int mode;
};

class PlayEvent : public QEvent {
public:
    PlayEvent(int progress, int frameNumber, int waitMs)
        : QEvent(QEvent::Type(kPlayEventType)), progress(progress), frameNumber(frameNumber), waitMs(waitMs)
    { }
    const int progress;
    const int frameNumber;
    const int waitMs;  // before the next frame; 0 for none
};

// A send call returned an error.
class CanErrorEvent : public QEvent {
public:
    CanErrorEvent() : QEvent(QEvent::Type(kCanErrorEventType)) { }
};

}  // namespace replay
