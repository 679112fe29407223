#pragma once

#include "shell/services/monitor_seams.h"

#include <string>

// Starts copies of this program (or of another one, for tests) placed
// after the window they are started from.
class ProcessInstanceStarter final : public InstanceStarter {
public:
    explicit ProcessInstanceStarter(std::string program);
    bool StartNewInstance(QWidget* window, int mode, const std::vector<std::string>& arguments) override;

private:
    std::string program_;
};
