#pragma once

#include "acquisition/frame_intake.h"
#include "acquisition/pre_trigger.h"
#include "acquisition/statistics_engine.h"
#include "log_contents.h"
#include "processing/log_writer.h"
#include "processing/trigger_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// Frame intake without a driver, with the capture buffer, statistics,
// trigger and pre-trigger writer it feeds and the writer of a trigger run's
// log.
struct IntakeParts {
    // Arms the trigger, whose conditions the test has set, as the start arms
    // it, and opens the log the run writes.
    ::testing::AssertionResult armLogging(const std::filesystem::path& path, bool preTriggerFile = false)
    {
        trigger.triggerMode = true;
        trigger.output.output_check = true;
        std::string message;
        if (!trigger.Arm(&message))
            return ::testing::AssertionFailure() << "trigger not armed: " << message;
        processing::LogWriterSettings settings;
        settings.path = path.string();
        settings.preTrigger = preTriggerFile;
        settings.runInfo.programVersion = {1, 10};
        if (!writer.Open(settings, &message))
            return ::testing::AssertionFailure() << message;
        logPath = path;
        intake.writer = &writer;
        intake.triggerActive = true;
        return ::testing::AssertionSuccess();
    }

    // Hands a batch to the intake as the receive thread does.
    template <class Record>
    void feed(std::vector<Record>& frames)
    {
        intake.ProcessReceivedFrames(reinterpret_cast<std::uint8_t*>(frames.data()), std::uint32_t(frames.size()),
                                     times.data());
    }

    // Closes the run's log once the pre-trigger frames are written, and
    // reads it back.
    LogContents closeLog()
    {
        using namespace std::chrono_literals;
        preTrigger.WaitUntilWritten(10s);
        intake.writer = nullptr;
        writer.Close(true);
        return ReadLog(logPath);
    }

    NetEntryPoints noDriver;
    CCaptureBuffer capture;
    CStatisticsEngine statistics{noDriver};
    processing::CTriggerSettings trigger;
    ReceptionFlags flags;
    PreTriggerWriter preTrigger{capture};
    FrameIntake intake{capture, statistics, trigger, flags, preTrigger};
    processing::CLogFileWriter writer{nullptr, nullptr, &trigger};
    std::filesystem::path logPath;
    std::vector<FrameTimeRecord> times = std::vector<FrameTimeRecord>(kReceiveBatch);
};
