#pragma once

#include "testsupport/child_process.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace nodixtest {

struct RecordedDatagram {
    std::string from;  // "address:port"
    std::vector<uint8_t> bytes;
};

// The device simulator in a child process of the test, inside the test's
// network namespace, playing the devices of the given device-file text.
class SimulatorProcess {
public:
    explicit SimulatorProcess(const std::string& devices, bool allInterfaces = false);

    // Every datagram the simulator has received so far.
    std::vector<RecordedDatagram> received() const;
    // Waits until at least count datagrams are recorded (at most 5 s).
    std::vector<RecordedDatagram> waitForReceived(size_t count) const;
    // Replaces the devices and waits until the simulator has read them.
    void reload(const std::string& devices);
    std::string errors() const;

private:
    std::filesystem::path folder_;
    std::unique_ptr<orvek::test::ChildProcess> process_;
    int reloads_ = 0;
};

}  // namespace nodixtest
