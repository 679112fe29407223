/*
 * Runs the simulator as a child process and exchanges everything but one signal with it through
 * files in a scratch folder: the device list goes in, and a record of datagrams and status lines
 * come back. The test side learns of progress by polling those files. The constructor and reload()
 * therefore return only after the matching status line has appeared, and a wait that never
 * succeeds throws.
 */
#include "simulator_process.h"

#include "testsupport/test_folders.h"
#include "testsupport/wait.h"

#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace nodixtest {
namespace {

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
    const auto partial = path.string() + ".new";
    // The temporary stream closes at the end of this statement, so the text is complete before the
    // rename, which replaces the old file in one step. A reader never sees half a device list.
    std::ofstream(partial) << text;
    std::filesystem::rename(partial, path);
}

size_t countLines(const std::string& text, const std::string& line)
{
    size_t count = 0;
    std::istringstream lines(text);
    // Only whole lines count, so a longer message that contains the word does not match.
    for (std::string each; std::getline(lines, each);)
        count += each == line;
    return count;
}

// Polls until the condition holds; throws when it never does.
void waitUntil(const std::function<bool()>& condition, const char* what)
{
    if (!orvek::test::waitUntil(condition))
        throw std::runtime_error(std::string("simulator: ") + what);
}

}  // namespace

SimulatorProcess::SimulatorProcess(const std::string& devices, bool allInterfaces)
    : folder_(orvek::test::makeScratchFolder("nodixsim"))
{
    writeText(folder_ / "devices", devices);
    std::vector<std::string> args{(folder_ / "devices").string(), (folder_ / "record").string()};
    if (allInterfaces)
        args.push_back("--all-interfaces");
    process_ = std::make_unique<orvek::test::ChildProcess>(orvek::test::binPath("nodixsim").string(), args,
                                                           (folder_ / "out").string(), (folder_ / "err").string());
    // The wait also ends when the child has died, so that the check below can report the child's
    // own error text instead of a timeout.
    waitUntil([&] { return countLines(readText(folder_ / "out"), "listening") == 1 || !process_->running(); },
              "did not start");
    if (!process_->running())
        throw std::runtime_error("simulator ended: " + errors());
}

std::vector<RecordedDatagram> SimulatorProcess::received() const
{
    std::vector<RecordedDatagram> datagrams;
    std::istringstream lines(readText(folder_ / "record"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        RecordedDatagram datagram;
        std::string hex;
        fields >> datagram.from >> hex;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            datagram.bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        datagrams.push_back(std::move(datagram));
    }
    return datagrams;
}

std::vector<RecordedDatagram> SimulatorProcess::waitForReceived(size_t count) const
{
    waitUntil([&] { return received().size() >= count; }, "too few datagrams arrived");
    return received();
}

void SimulatorProcess::reload(const std::string& devices)
{
    // The file must be in place before the signal that makes the simulator read it.
    writeText(folder_ / "devices", devices);
    ::kill(process_->pid(), SIGHUP);
    ++reloads_;
    // The output keeps the lines of earlier reloads, so the second reload waits for two of them,
    // not one.
    waitUntil([&] { return countLines(readText(folder_ / "out"), "reloaded") == static_cast<size_t>(reloads_); },
              "did not reload");
}

std::string SimulatorProcess::errors() const
{
    return readText(folder_ / "err");
}

}  // namespace nodixtest
