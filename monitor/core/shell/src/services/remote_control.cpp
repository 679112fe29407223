/*
 * Carries text commands from TCP clients to the window's thread and their results back. A line is
 * parsed on a client thread, which then calls Send or Post on this object: Send waits at the gate
 * for the result, Post only queues the work. Start has to come before both, because it sets the
 * window, handler and gate they use.
 */
#include "remote_control.h"

#include "shell/program_version.h"

#include <QObject>

RemoteControl::RemoteControl()
{
    const ProgramVersion version = GetProgramVersion();
    session_.major = version.major;
    session_.minor = version.minor;
}

RemoteControl::~RemoteControl()
{
    // Client threads call into this object, so the server gets up to five seconds to end before
    // the members go.
    Stop(std::chrono::seconds(5));
}

void RemoteControl::SetPort(std::int32_t port)
{
    server_.SetPort(port);
}

void RemoteControl::SetInterface(const std::string& listenAddress)
{
    server_.SetInterface(listenAddress);
}

bool RemoteControl::Start(QObject* window, RemoteCommandHandler& handler)
{
    if (server_.IsRunning())
        return false;
    window_ = window;
    handler_ = &handler;
    // Made before the server starts, as a client may call Send at once, and made anew because
    // StopAccept and Stop close the old gate.
    gate_ = std::make_unique<remote::GuiCallGate>([window](std::function<void()> work) {
        QMetaObject::invokeMethod(window, std::move(work), Qt::QueuedConnection);
    });
    return server_.Start(
        [this](const std::string& line) { return remote::ExecuteRemoteCommandLine(*this, session_, line); });
}

bool RemoteControl::IsRunning() const
{
    return server_.IsRunning();
}

// The window's thread is the one that would answer the waiting clients.
void RemoteControl::StopAccept()
{
    if (gate_)
        gate_->Close();
    server_.StopAccept();
}

bool RemoteControl::Stop(std::chrono::milliseconds limit)
{
    if (gate_)
        gate_->Close();
    return server_.Stop(limit);
}

int RemoteControl::Send(int code, const std::string& text, std::string& remoteError)
{
    // The work may outlive this call when the gate closes first.
    auto reason = std::make_shared<std::string>();
    const std::optional<int> result = gate_->Call([this, code, text, reason] {
        const int outcome = execute(code, text);
        *reason = handler_->RemoteErrorText();
        return outcome;
    });
    // No result means the gate closed first. The work may still be writing the reason then, so it
    // is not read.
    if (!result)
        return remote::kError;
    remoteError = *reason;
    return *result;
}

void RemoteControl::Post(int code)
{
    QMetaObject::invokeMethod(
        window_, [this, code] { execute(code, std::string()); }, Qt::QueuedConnection);
}

int RemoteControl::execute(int code, const std::string& text)
{
    // Lets code called by the handler see, through IsCommandRunning, that a remote command is
    // behind it.
    commandRunning_ = true;
    const int result = handler_->OnRemoteCommand(code, text);
    commandRunning_ = false;
    return result;
}
