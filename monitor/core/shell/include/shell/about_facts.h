#pragma once

#include "dialogs/about_text.h"

class CStatisticsEngine;
class MonitorNet;
class PluginHost;

// What the About box reports of the program, the active plug-in, the open
// net and its bit rate. statistics may be null; logFilesShown gives the
// layout without net.
AboutFacts GatherAboutFacts(MonitorNet& net, CStatisticsEngine* statistics, const PluginHost& plugins,
                            bool logFilesShown);
