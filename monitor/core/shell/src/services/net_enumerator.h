#pragma once

#include "shell/services/monitor_net.h"
#include "shell/services/monitor_seams.h"

#include <memory>
#include <thread>

// One worker thread at a time probes all nets and fills the Net box. It
// reaches the box only through queued calls, so a window that goes away or
// a GUI thread that waits for it never dead-locks with it.
class NetEnumerator final : public NetEnumeration {
public:
    explicit NetEnumerator(std::shared_ptr<MonitorNet> net);
    ~NetEnumerator() override;

    void StartNetEnum(QComboBox* netBox) override;
    bool WaitForEnd(std::chrono::milliseconds limit) override;

private:
    struct Shared;

    std::shared_ptr<MonitorNet> net_;
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
};
