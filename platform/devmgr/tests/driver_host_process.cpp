/*
 * Runs the phantbusd binary as a child process for as long as the object lives, with its standard
 * error kept in a scratch file. The constructor blocks until the host's control socket exists; the
 * destructor asks the process to stop and passes a bad exit, with that file's text, to the
 * callback.
 */
#include "driver_host_process.h"

#include <testsupport/file_text.h>
#include <testsupport/test_folders.h>
#include <wdfhost/host.h>
#include <wdfhost/wire.h>

#include <chrono>
#include <thread>
#include <utility>

using namespace std::chrono_literals;

DriverHostProcess::DriverHostProcess(BadExit onBadExit)
    : onBadExit_(std::move(onBadExit)), log_(orvek::test::makeScratchFolder("host") / "stderr.txt"),
      process_(orvek::test::binPath("phantbusd").string(), {}, {}, log_.string())
{
    // The host opens its control socket once every board's socket listens.
    const auto control = orvek::test::runtimeFolder() / wdf::wire::kHostControlSocket;
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    // A child that dies early ends the wait at once instead of using up the two minutes.
    while (!std::filesystem::exists(control) && process_.running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
}

DriverHostProcess::~DriverHostProcess()
{
    process_.terminate();
    const auto exit = process_.waitForExit(20s);
    // An empty result also differs from the expected code, so it is reported too.
    if (exit != std::optional<int>(wdf::kHostExitOk))
        onBadExit_(exit, orvek::test::readFile(log_));
}
