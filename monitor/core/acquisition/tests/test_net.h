#pragma once

#include "acquisition/acquisition_engine.h"
#include "net/acceptance_filter.h"
#include "net/bitrate_box.h"
#include "net/id_enables.h"
#include "net/net_session.h"

#include <string>
#include <vector>

// The net side of the acquisition over the driver host: the linked VYLAN
// entry points, a net session on one net at 1 Mbit/s with every identifier
// enabled, and messages kept for the test.
class TestNet final : public AcquisitionNet, public net::MessageSink {
public:
    explicit TestNet(std::int32_t netNumber);

    bool OpenNet(bool remote) override;
    void CloseNet() override { session.CloseNet(); }
    bool StopReception(net::ReceiveThreadControl* thread, std::chrono::milliseconds limit) override
    {
        return session.StopReception(thread, limit);
    }
    const net::OpenNetState& State() const override { return session.State(); }
    const NetEntryPoints& EntryPoints() const override { return vylan; }
    CAcceptanceFilter* Filter() override { return &filter; }
    net::MessageSink& Sink() override { return *this; }
    bool LinMode() const override { return false; }
    void FillRunInfo(processing::LogRunInfo&) override { }

    int Show(const std::string& text, const std::string&, unsigned) override
    {
        messages.push_back(text);
        return net::kIdOk;
    }
    void SetRemoteError(const std::string& text) override { remoteErrors.push_back(text); }

    std::int32_t number;
    std::string bitrate = "1000";
    bool hardwareTimestamps = true;
    NetEntryPoints vylan;
    net::IdEnableTables tables;
    CAcceptanceFilter filter{vylan, *this};
    net::NetSession session{vylan, *this, tables, filter};
    std::vector<std::string> messages;
    std::vector<std::string> remoteErrors;
};
