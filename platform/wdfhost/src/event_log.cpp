/*
 * Writes the host's log, one line per entry, to a file and to standard error. Driver entries
 * arrive through writeEventLog, which needs a live EventLog; the host's own notes come through
 * logHostProblem, which can do without one. Both are stamped with local time, flattened to a
 * single line and passed to append, where a mutex keeps lines from different threads apart.
 */
#include "event_log.h"

#include "wdfhost/framework.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace wdf {
namespace {

// The log the free functions write to: set by the latest EventLog constructed, cleared when that
// one is destroyed.
EventLog* activeLog = nullptr;

const char* severityName(uint32_t messageId)
{
    static const char* const names[] = {"Success", "Information", "Warning", "Error"};
    // The top two bits are the severity: 0xC0000005 >> 30 is 3, "Error". A 32-bit id cannot give
    // an index above 3.
    return names[messageId >> 30];
}

std::string timeText()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, int(millis));
    return text;
}

// One entry is one line: the texts end in CR LF, which the line end replaces.
std::string oneLine(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    // Line breaks inside the text become blanks, so an insert cannot split an entry.
    for (auto& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

}  // namespace

EventLog::EventLog(std::filesystem::path file, const Driver& driver) : file_(std::move(file)), driver_(driver)
{
    activeLog = this;
}

EventLog::~EventLog()
{
    if (activeLog == this)
        activeLog = nullptr;
}

// Up to two digits are read, greedily: with two inserts, "%2" becomes inserts[1], but "%12" is
// number 12 and stays as written rather than becoming %1 followed by "2". "%0" stays too. Inserted
// text is not scanned again, so a percent sign in it is harmless.
std::string formatMessage(const std::string& text, const std::vector<std::string>& inserts)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 1 >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            out += text[i];
            continue;
        }
        size_t digits = 1;
        if (i + 2 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 2])))
            digits = 2;
        const size_t number = std::stoul(text.substr(i + 1, digits));
        if (number >= 1 && number <= inserts.size())
            out += inserts[number - 1];
        else
            out += text.substr(i, digits + 1);
        // Skips the digits; the loop's own step skips the percent sign.
        i += digits;
    }
    return out;
}

void EventLog::write(uint32_t messageId, uint32_t uniqueValue, const std::string& source,
                     const std::vector<std::string>& strings)
{
    // The source is %1, so the caller's strings start at %2.
    std::vector<std::string> inserts{source};
    inserts.insert(inserts.end(), strings.begin(), strings.end());
    std::string text = driver_.messageText(messageId);
    if (text.empty()) {
        text = "(no message text)";
        for (const auto& s : strings)
            text += " " + s;
    }
    char head[96];
    std::snprintf(head, sizeof head, "%s 0x%08X unique 0x%X: ", severityName(messageId), messageId, uniqueValue);
    append(timeText() + " " + head + oneLine(formatMessage(text, inserts)));
}

void EventLog::writeHostLine(const std::string& text)
{
    append(timeText() + " phantbusd: " + oneLine(text));
}

// The file is opened for each line and no descriptor is kept between lines. If it cannot be
// opened, the line still reaches standard error.
void EventLog::append(const std::string& line)
{
    std::lock_guard lock(mutex_);
    // Never through a link that someone put in place of the log.
    const int fd = open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const std::string record = line + '\n';
        [[maybe_unused]] const ssize_t ignored = ::write(fd, record.data(), record.size());
        close(fd);
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

void logHostProblem(const std::string& text)
{
    if (activeLog)
        activeLog->writeHostLine(text);
    else
        std::fprintf(stderr, "phantbusd: %s\n", text.c_str());
}

NTSTATUS writeEventLog(const Device* device, uint32_t messageId, uint32_t uniqueValue,
                       const std::vector<std::string>& strings)
{
    if (!activeLog)
        return STATUS_UNSUCCESSFUL;
    activeLog->write(messageId, uniqueValue, device ? device->name() : std::string(), strings);
    return STATUS_SUCCESS;
}

}  // namespace wdf
