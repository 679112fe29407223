#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace wdf {

class Driver;

// The host's event log: one line per entry, appended to a file in the
// runtime folder and copied to standard error.
class EventLog {
public:
    EventLog(std::filesystem::path file, const Driver& driver);
    ~EventLog();

    void write(uint32_t messageId, uint32_t uniqueValue, const std::string& source,
               const std::vector<std::string>& strings);
    void writeHostLine(const std::string& text);

    const std::filesystem::path& file() const { return file_; }

private:
    void append(const std::string& line);

    std::filesystem::path file_;
    const Driver& driver_;
    std::mutex mutex_;
};

// The text with %1 ... %99 replaced by the inserts (%1 is inserts[0]); a
// number without insert stays as it is.
std::string formatMessage(const std::string& text, const std::vector<std::string>& inserts);

// The host's own notes (driver misuse, socket trouble) in the same log.
void logHostProblem(const std::string& text);

}  // namespace wdf
