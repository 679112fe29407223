/*
 * Gives the tests scratch files, an answer to modal dialogs, and probes for text colour, processes
 * and standard error. whenModal() has to be called before the action that opens the dialog,
 * because exec() blocks the caller while the timer keeps polling inside the dialog's event loop.
 * StderrCapture redirects descriptor 2 of the whole process, so it catches output from any code
 * that writes there until it is destroyed.
 */
#include "script_fixture.h"

#include "testsupport/test_folders.h"

#include <QApplication>
#include <QDir>
#include <QTextBlock>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace macrune::test {

QString scratchFolder()
{
    return QString::fromStdString(orvek::test::makeScratchFolder("macrune").string());
}

QString writeFile(const QString& folder, const QString& name, const QByteArray& text, bool executable)
{
    const QString path = QDir(folder).absoluteFilePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QColor colourOf(const QTextDocument& document, const QString& text)
{
    const QTextCursor found = document.find(text);
    // A text that does not occur gives an invalid colour, which equals none of the named colours
    // tests compare with.
    if (found.isNull())
        return {};
    // QTextCursor takes only a non-const document; the cursor is used for reading alone.
    QTextCursor first(const_cast<QTextDocument*>(&document));
    first.setPosition(found.selectionStart() + 1);  // the format of the character before the position
    return first.charFormat().foreground().color();
}

void whenModal(const std::function<void(QWidget*)>& handle)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, handle] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before the handler runs, so an event loop inside the handler cannot trigger
            // it a second time. Deletion is deferred because this lambda belongs to the timer's
            // own connection.
            poll->stop();
            poll->deleteLater();
            handle(modal);
        }
    });
    poll->start(10);
}

bool processAlive(qint64 pid)
{
    // Signal 0 only checks for existence, and an error other than ESRCH, such as missing
    // permission, still means the process is there. The test for a positive id matters because
    // kill() takes 0 and negative ids as process groups.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH);
}

StderrCapture::StderrCapture()
{
    file_.open();
    // Text buffered earlier must reach the old target before the descriptor is switched.
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    dup2(file_.handle(), STDERR_FILENO);
}

StderrCapture::~StderrCapture()
{
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
}

QString StderrCapture::text()
{
    std::fflush(stderr);
    // Reads through a second file object, since moving the position of file_ would also move the
    // place where standard error writes next.
    QFile reader(file_.fileName());
    reader.open(QIODevice::ReadOnly);
    return QString::fromUtf8(reader.readAll());
}

}  // namespace macrune::test
