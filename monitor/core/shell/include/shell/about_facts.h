#pragma once

#include "dialogs/about_text.h"

class CStatisticsEngine;
class MonitorNet;

// What the About box reports of the program, the open net and its bit
// rate. statistics may be null; logFilesShown gives the layout without net.
AboutFacts GatherAboutFacts(MonitorNet& net, CStatisticsEngine* statistics, bool logFilesShown);
