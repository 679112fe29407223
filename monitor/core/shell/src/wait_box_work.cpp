/*
 * The GUI thread stays in a local event loop while a std::thread does the job; the thread's last
 * act is to post the quit that ends the loop.
 */
#include "wait_box_work.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>

#include <thread>

void RunWithWaitBox(QWidget* window, const QString& text, const std::function<void()>& work)
{
    QProgressDialog box(text, QString(), 0, 0, window);
    box.setWindowTitle(QStringLiteral("Lumora"));
    box.setWindowModality(Qt::ApplicationModal);
    box.setMinimumDuration(0);
    box.show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QEventLoop waiting;
    std::thread worker([&] {
        work();
        // Queued, so that even a job done before exec() begins ends the loop: the quit waits in
        // the event queue until the loop runs.
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    waiting.exec();
    worker.join();
    QApplication::restoreOverrideCursor();
}
