#pragma once

// The receiving end of a replay test: rewynd_frame_receiver in a process of
// its own records what arrives on the net until the test has what it waits
// for (the receiver would end once the net has been quiet for a minute).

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
    explicit FrameReceiverProcess(int net)
    {
        // Longer than any pause of a run: only the test ends the recording.
        constexpr int kIdleMs = 60000;
        const std::filesystem::path ready = folder_ / "ready";
        process_ = std::make_unique<orvek::test::ChildProcess>(
            orvek::test::binPath("rewynd_frame_receiver").string(),
            std::vector<std::string>{std::to_string(net), (folder_ / "frames").string(), ready.string(),
                                     std::to_string(kIdleMs)});
        EXPECT_TRUE(orvek::test::waitUntil([&] { return std::filesystem::exists(ready); }))
            << "the receiver never opened the net";
    }

    // Everything received once the expected number of frames is in: what
    // came with them too, so that a frame too many still shows.
    std::vector<CMSG_X> frames(std::size_t expected)
    {
        const std::filesystem::path file = folder_ / "frames";
        EXPECT_TRUE(orvek::test::waitUntil([&] {
            std::error_code error;
            return std::filesystem::file_size(file, error) >= expected * sizeof(CMSG_X);
        })) << "fewer frames than expected arrived";
        process_->kill();
        std::ifstream in(file, std::ios::binary);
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
