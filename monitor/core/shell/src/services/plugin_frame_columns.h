#pragma once

#include "framelist/frame_row_cache.h"
#include "plugin_host/plugin.h"

// The active plug-in's columns in the frame list. What the plug-in returns
// is bounded here: no more values than its columns, no null texts, no text
// longer than a cell can take, and the frame and private memory it is
// handed are copies.
class PluginFrameColumns final : public framelist::FramePluginColumns {
public:
    explicit PluginFrameColumns(plugins::CPlugin& plugin) : plugin_(plugin) { }

    int DisplayColumnCount() const override;
    bool HandlesFd() const override { return plugin_.HandlesCanFd(); }
    std::vector<framelist::PluginCellText> Format(const FrameTimeRecord& time, const CapturedFrame& frame,
                                                  const std::uint8_t* privateMemory, bool detail) override;
    // What the acquisition and the log view keep: only a plug-in that analyses frames has any.
    std::uint32_t PrivateMemorySize() const override { return plugin_.HasAnalyze() ? plugin_.PrivateMemorySize() : 0; }
    std::string ColumnTitle(int column) const override;
    int ColumnAlignment(int column) const override;
    std::string StandardColumnTitle(int column) const override;

    bool staticView = false;

private:
    plugins::CPlugin& plugin_;
};

// The len byte a plug-in sees: no trigger marks, bit 7 exactly for CAN FD frames.
std::uint8_t PluginLenByte(const CapturedFrame& frame, const FrameTimeRecord& time);
