#pragma once

#include "processing/log_reader.h"
#include "processing/log_records.h"

#include <filesystem>
#include <vector>

// What a binary log holds: its frames (classic and CAN FD alike, as
// classic records with up to 8 bytes shown) and its other record types.
struct LogContents {
    std::vector<processing::LogFrameRecord> frames;
    std::vector<std::uint16_t> fdFlags;  // the time flags of CAN FD records, in order
    std::vector<std::uint16_t> otherTypes;
    std::vector<bool> pauseStates;
    bool readToEnd = false;
    std::string message;  // why the walk stopped early
};

inline LogContents ReadLog(const std::filesystem::path& path)
{
    using namespace processing;
    LogContents contents;
    LogRecordReader reader(ProgramVersion{99, 0});
    if (!reader.Open(path, &contents.message))
        return contents;
    for (;;) {
        const LogReadResult result = reader.Next();
        if (result != LogReadResult::Record) {
            contents.readToEnd = result == LogReadResult::End;
            contents.message = reader.Message();
            return contents;
        }
        const LogRecordView& record = reader.Record();
        if (record.type == kLogRecordFrame) {
            contents.frames.push_back(decodeLogFrameRecord(record.first<kLogFrameRecordSize>()));
        } else if (record.type == kLogRecordFdFrame) {
            const LogFdFrameRecord fd = decodeLogFdFrameRecord(record.all());
            LogFrameRecord frame;
            frame.time = fd.time;
            frame.id = fd.id;
            frame.len = fd.len;
            frame.lost = fd.lost;
            std::copy_n(fd.data.begin(), 8, frame.data.begin());
            contents.frames.push_back(frame);
            contents.fdFlags.push_back(fd.time.flags);
        } else {
            contents.otherTypes.push_back(record.type);
            if (record.type == kLogRecordPause)
                contents.pauseStates.push_back(decodeLogPauseRecord(record.first<kLogPauseRecordSize>()).paused != 0);
        }
    }
}
