/*
 * Loads the bridge once per suite and gives each test its own scratch folder, with the debug
 * output directed to a file there. Tests write project files, open them through open() and read
 * what the bridge printed through messages(). The loaded library is shared by the tests of a
 * suite, so TearDown closes the slots to keep one test's project from reaching the next.
 */
#pragma once

// The LabVIEW stand-in around libvibridge.so for the tests: the bridge loaded
// by name, its debug messages read back, project files in a scratch folder.

#include "labview/bridge.h"
#include "labview/dbg_printf.h"

#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

constexpr int32_t kNet = 42;

class BridgeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bridge_ = std::make_unique<labview::Bridge>(orvek::test::binPath("libvibridge.so").string());
    }
    static void TearDownTestSuite() { bridge_.reset(); }

    void SetUp() override
    {
        folder_ = orvek::test::makeScratchFolder("vibridge");
        log_ = folder_ / "debug.txt";
        labview::setDebugFile(log_.string());
    }

    void TearDown() override
    {
        // Goes through slots 0 to 254 whether or not a project is open there, so results are
        // ignored.
        for (int32_t slot = 0; slot < 255; ++slot)
            bridge().CanProjectClose(slot);
    }

    static labview::Bridge& bridge() { return *bridge_; }

    std::string writeFile(const std::string& text, const std::string& name = "project.cpj")
    {
        const auto path = folder_ / name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is used.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // The messages since the last call.
    std::string messages()
    {
        std::ifstream in(log_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        in.close();
        // Removing the file is what limits the next call to newer messages.
        std::filesystem::remove(log_);
        return text.str();
    }

    struct Opened {
        VYLAN_RESULT result = 0;
        int32_t net = -1;
        uint32_t baud = 0xFFFFFFFFu;
        uint64_t frequency = 0;
        int32_t objects = 0;
        int32_t signals = 0;
        int32_t slot = -1;
    };

    // Opens with the file's net and bit rate unless given.
    Opened open(const std::string& path, int32_t net = -1, uint32_t baud = 0xFFFFFFFFu)
    {
        Opened opened;
        // Net and bit rate are passed by address, so the returned struct shows what the call left
        // in them.
        opened.net = net;
        opened.baud = baud;
        opened.result = bridge().CanProjectOpen(path.c_str(), &opened.net, &opened.baud, &opened.frequency,
                                                &opened.objects, &opened.signals, &opened.slot);
        return opened;
    }

    std::string peerProgram() const { return orvek::test::binPath("vibridge_peer").string(); }

    std::filesystem::path folder_;
    std::filesystem::path log_;
    static inline std::unique_ptr<labview::Bridge> bridge_;
};
