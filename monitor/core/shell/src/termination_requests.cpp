/*
 * Turns SIGTERM and SIGINT into an ordinary close of the window: the signal handler writes one
 * byte to a socket pair, and the event loop reads it and closes the window outside the handler.
 */
#include "shell/termination_requests.h"

#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Global because a signal handler receives no object, so only one TerminationRequests may exist at
// a time.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

void setHandler(void (*handler)(int))
{
    struct sigaction action { };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace

TerminationRequests::TerminationRequests(QWidget* window) : window_(window)
{
    // Non-blocking, so a full buffer cannot hang the handler and the read loop ends once drained.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) { }
        window_->close();
    });
    setHandler(&onSignal);
}

TerminationRequests::~TerminationRequests()
{
    if (!notifier_)
        return;
    // Done before the descriptors close, so that a late signal does not write to a closed one.
    setHandler(SIG_DFL);
    delete notifier_;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}
