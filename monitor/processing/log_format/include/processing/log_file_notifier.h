#pragma once

#include <string>

namespace processing {

// What a text-conversion queue hears from the log-file writer about the
// files it opens and closes. Declared with the log format so that a queue
// does not depend on the writer.
enum class LogFileState : int {
    Opened = 0,
    Finished = 1,
    Discarded = 2,
};

class LogConvertNotifier {
public:
    virtual ~LogConvertNotifier() = default;
    virtual void StartThread() = 0;
    virtual void Notify(const std::string& fileName, const std::string& idDescriptionPath, LogFileState state) = 0;
};

}  // namespace processing
