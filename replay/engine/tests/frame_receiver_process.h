#pragma once

// The receiving end of a replay test: rewynd_frame_receiver in a process of
// its own records what arrives on the net until the net has been quiet for
// idleMs, then ends.

#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"
#include "testsupport/wait.h"
#include "vylan/vylan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace replay::test {

class FrameReceiverProcess {
public:
    FrameReceiverProcess(int net, int idleMs)
    {
        const std::filesystem::path ready = folder_ / "ready";
        process_ = std::make_unique<orvek::test::ChildProcess>(
            orvek::test::binPath("rewynd_frame_receiver").string(),
            std::vector<std::string>{std::to_string(net), (folder_ / "frames").string(), ready.string(),
                                     std::to_string(idleMs)});
        EXPECT_TRUE(orvek::test::waitUntil([&] { return std::filesystem::exists(ready); }))
            << "the receiver never opened the net";
    }

    // Everything received, once the receiver has ended.
    std::vector<CMSG_X> frames()
    {
        EXPECT_EQ(process_->waitForExit(std::chrono::seconds(60)), 0);
        std::ifstream in(folder_ / "frames", std::ios::binary);
        std::vector<CMSG_X> all;
        CMSG_X frame;
        while (in.read(reinterpret_cast<char*>(&frame), sizeof frame))
            all.push_back(frame);
        return all;
    }

private:
    std::filesystem::path folder_ = orvek::test::makeScratchFolder("receiver");
    std::unique_ptr<orvek::test::ChildProcess> process_;
};

}  // namespace replay::test
