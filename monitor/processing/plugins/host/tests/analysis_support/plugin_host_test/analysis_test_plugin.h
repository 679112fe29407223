#pragma once

#include "plugin_host/dll_plugin.h"
#include "processing/plugin_binding.h"
#include "win/library.h"

#include <cstdint>
#include <string>

namespace plugins {

// One of the test plug-ins that analyse frames (tp_analysis, tp_analysis_fd,
// tp_analysis_off), loaded by the host as the monitor loads it, with what
// the plug-in saw readable by the test.
class AnalysisTestPlugin {
public:
    explicit AnalysisTestPlugin(const std::string& file);
    ~AnalysisTestPlugin();
    AnalysisTestPlugin(const AnalysisTestPlugin&) = delete;
    AnalysisTestPlugin& operator=(const AnalysisTestPlugin&) = delete;

    bool Loaded() const { return loaded_; }
    const std::string& ErrorText() const { return plugin_.ErrorText(); }
    const processing::AnalysisPlugin& Analysis() const { return analysis_; }

    unsigned Calls() const;
    unsigned FdCalls() const;
    unsigned MarkBits() const;
    unsigned FirstFrameCalls() const;
    unsigned LastContextFlags() const;
    std::string NotifyLog() const;
    void SetNotifyOut(int out) const;
    // The plug-in's display text for a frame with this private memory.
    std::string Display(const std::uint8_t* privateMemory) const;

private:
    template <typename Function>
    Function* entry(const char* name) const
    {
        return reinterpret_cast<Function*>(win::GetProcAddress(module_, name));
    }

    CDllPlugin plugin_;
    bool loaded_ = false;
    win::HMODULE module_ = nullptr;
    processing::AnalysisPlugin analysis_;
};

}  // namespace plugins
