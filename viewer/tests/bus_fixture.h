#pragma once

// Nodes of our own on virtual net 42 and what the tests need around them:
// a raw listener on the bus and the driver program.

#include "testsupport/child_process.h"
#include "vylan/vylan.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '\n' << texts.join(QLatin1Char('\n')).toStdString() << '\n';
}

namespace dictora::test {

constexpr int kNet = 42;

// Gives net 42 a bit rate once per test process.
void setUpBus();

// dictora-test-node in a child process; started once it listens.
class NodeProcess {
public:
    explicit NodeProcess(int node, const std::vector<std::string>& options = {});
    // The lines it printed so far, "ready" left out.
    std::vector<std::string> lines() const;
    // The lines once there are at least count of them (or when they never come).
    std::vector<std::string> linesOnceThere(size_t count) const;

private:
    std::filesystem::path output_;
    std::unique_ptr<orvek::test::ChildProcess> process_;
};

// A VYLAN handle that receives every 11-bit identifier of the net.
class BusListener {
public:
    BusListener();
    ~BusListener();
    BusListener(const BusListener&) = delete;
    BusListener& operator=(const BusListener&) = delete;
    // Every frame that arrives until the bus stays quiet for quietMs.
    std::vector<CMSG> frames(int quietMs = 300);

private:
    VYLAN_HANDLE handle_ = VYLAN_NO_HANDLE;
};

// Runs dictora-engine; its exit code and its lines split at TABs.
struct EngineRun {
    int exitCode = -1;
    std::vector<QStringList> lines;
    std::string err;
    // The lines that start with kind, without it.
    std::vector<QStringList> linesOf(const QString& kind) const;
};
EngineRun runEngine(const std::vector<std::string>& args);

}  // namespace dictora::test
