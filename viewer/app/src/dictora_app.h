#pragma once

#include <QStringList>

#include <cstdint>
#include <utility>

// The program's start: the command line, the usage text, the batch
// download (no window, no registry) or the main dialog. Its exit code.
int runDictora(const QStringList& arguments);

namespace dictora {
struct CommandLineSettings;
}
// The net (-n when 0 or more, else the registry's "net") and the node (-m
// when above 0, else "module").
std::pair<int32_t, int32_t> startNetAndNode(const dictora::CommandLineSettings& settings);
