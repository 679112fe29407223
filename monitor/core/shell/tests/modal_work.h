#pragma once

// Work on the modal window of a type once the window under test shows it.

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>

// Runs work on the modal window of that type once it is shown (work
// usually closes it); the flag tells that work has run.
template <typename Modal>
std::shared_ptr<bool> onModal(std::function<void(Modal&)> work)
{
    auto done = std::make_shared<bool>(false);
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, done, work = std::move(work)] {
        auto* modal = qobject_cast<Modal*>(QApplication::activeModalWidget());
        if (!modal)
            return;
        poll->stop();
        poll->deleteLater();
        *done = true;
        work(*modal);
    });
    poll->start();
    return done;
}
