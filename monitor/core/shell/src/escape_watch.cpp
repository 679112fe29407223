/*
 * Holds back input while long work occupies the GUI thread, yet lets the user break it off. An
 * application-wide event filter swallows keys, mouse buttons, wheel and close events and notes an
 * Escape; the work must call StopWanted regularly to let events run.
 */
#include "escape_watch.h"

#include "win/messagebox.h"

#include <QCoreApplication>
#include <QKeyEvent>

EscapeWatch::EscapeWatch(QWidget* window, QString question, QString caption)
    : window_(window), question_(std::move(question)), caption_(std::move(caption))
{
    QCoreApplication::instance()->installEventFilter(this);
}

EscapeWatch::~EscapeWatch()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool EscapeWatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            escapePressed_ = true;
        return true;
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Close:
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

bool EscapeWatch::StopWanted()
{
    QCoreApplication::processEvents();
    if (!escapePressed_)
        return false;
    // Reset before asking, so after No only a new Escape asks again.
    escapePressed_ = false;
    // The filter would swallow the input for the question too, so it is lifted until the answer is
    // there.
    QCoreApplication::instance()->removeEventFilter(this);
    const int answer =
        win::MessageBox(window_, question_, caption_, win::MB_YESNO | win::MB_ICONQUESTION | win::MB_TASKMODAL);
    QCoreApplication::instance()->installEventFilter(this);
    return answer == win::IDYES;
}
