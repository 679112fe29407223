/*
 * Keeps one process-wide flag for LIN mode and decides whether to select it, either by option or
 * by a program name such as "Monitor_LIN", compared in lower case.
 */
#include "shell/lin_mode.h"

#include <algorithm>
#include <atomic>
#include <cctype>

namespace {
std::atomic<bool> linMode{false};
}

bool IsLinMode()
{
    return linMode.load(std::memory_order_relaxed);
}

void SetLinMode(bool lin)
{
    linMode.store(lin, std::memory_order_relaxed);
}

bool SelectsLinMode(bool linOption, const std::string& programName)
{
    std::string lower = programName;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return linOption || lower.find("_lin") != std::string::npos;
}
