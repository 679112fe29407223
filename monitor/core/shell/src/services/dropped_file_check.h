#pragma once

#include "shell/services/monitor_seams.h"

// Files the log-file viewer can take: the present mode's binary logs and
// text logs; folders are refused.
DroppedFileProblems CheckLogFiles(const std::vector<std::string>& files, bool lin);
