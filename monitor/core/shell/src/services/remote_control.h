#pragma once

#include "remote/gui_call.h"
#include "remote/line_server.h"
#include "remote/remote_commands.h"
#include "shell/services/monitor_seams.h"

#include <memory>

// The TCP remote server of the main window: lines arrive on client threads,
// their commands run on the window's thread, and an exit or a stop releases
// every client that waits for it.
class RemoteControl final : public RemoteServer, private remote::CommandTarget {
public:
    RemoteControl();
    ~RemoteControl() override;
    RemoteControl(const RemoteControl&) = delete;
    RemoteControl& operator=(const RemoteControl&) = delete;

    void SetPort(std::int32_t port) override;
    void SetInterface(const std::string& listenAddress) override;
    bool Start(QObject* window, RemoteCommandHandler& handler) override;
    bool IsRunning() const override;
    bool IsCommandRunning() const override { return commandRunning_; }
    void StopAccept() override;
    bool Stop(std::chrono::milliseconds limit) override;

private:
    // remote::CommandTarget, on client threads.
    int Send(int code, const std::string& text, std::string& remoteError) override;
    void Post(int code) override;
    int execute(int code, const std::string& text);

    remote::LineServer server_;
    std::unique_ptr<remote::GuiCallGate> gate_;
    remote::Session session_;
    QObject* window_ = nullptr;
    RemoteCommandHandler* handler_ = nullptr;
    bool commandRunning_ = false;
};
