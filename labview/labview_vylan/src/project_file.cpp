/*
 * Parses a project file in one pass into a ProjectDefinition. readProjectFile collects bytes into
 * lines and hands each to a Reader, which remembers the current section and passes the line to
 * that section's parser; a false result anywhere ends the reading and yields nothing. Signals hold
 * only a numeric id while lines are read, and finish() links them to their objects afterwards, so
 * the two sections may come in either order. SignalHash does the name lookup, both for spotting
 * duplicates here and for callers.
 */
#include "project_file.h"

#include "debug_print.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

namespace vibridge {
namespace {

// Counts the bytes before the newline, a carriage return included: 255 bytes still pass, the 256th
// makes the line too long.
constexpr size_t kMaxLineLength = 255;

enum class Section { None, Config, Objects, Signals };

// An integer in C notation; text after it is ignored and only an overflow
// of 32 bits fails.
bool parseNumber(const std::string& text, uint32_t& value)
{
    // strtoll sets errno on overflow but doesn't clear it on success, so a stale ERANGE would
    // refuse a good number.
    errno = 0;
    // Base 0 reads "0x10" as 16 and "010" as 8. Text without digits gives 0 and counts as a
    // success.
    const long long number = std::strtoll(text.c_str(), nullptr, 0);
    if (errno == ERANGE || number < INT32_MIN || number > static_cast<long long>(UINT32_MAX))
        return false;
    // Negative values wrap into the unsigned range: "-1" becomes 0xFFFFFFFF.
    value = static_cast<uint32_t>(number);
    return true;
}

std::vector<std::string> tokens(const std::string& line)
{
    std::vector<std::string> found;
    size_t at = 0;
    while ((at = line.find_first_not_of(" \t", at)) != std::string::npos) {
        const size_t end = line.find_first_of(" \t", at);
        // For the last token `end` is npos; substr clips the oversized count to the end of the
        // line, and the next search from npos finds nothing and ends the loop.
        found.push_back(line.substr(at, end - at));
        at = end;
    }
    return found;
}

// Stored names and looked-up names both pass through here, so a longer name still finds its
// signal, and two names that share their first 16 characters count as the same.
std::string cutName(const std::string& name)
{
    return name.substr(0, kSignalNameLength);
}

class Reader {
public:
    bool line(const std::string& text, int number);
    bool finish();
    ProjectDefinition project;

private:
    bool header(const std::string& text);
    void configLine(const std::string& text, int number, bool& refused);
    bool objectLine(const std::string& text, int number);
    bool signalLine(const std::string& text, int number);

    Section section_ = Section::None;
    // A count, because this section may repeat, with later values replacing earlier ones; the
    // other two sections are refused on their second appearance.
    int configSections_ = 0;
    bool objectsSeen_ = false;
    bool signalsSeen_ = false;
};

bool Reader::header(const std::string& text)
{
    if (strcasecmp(text.c_str(), "[CANConfig]") == 0) {
        if (++configSections_ > 1)
            debugPrint("Multiple sections [CANConfig] found. Not recommended, values may be overriden!\n");
        section_ = Section::Config;
        return true;
    }
    if (strcasecmp(text.c_str(), "[CANObjects]") == 0) {
        if (objectsSeen_) {
            debugPrint("No more than one section [CANObjects] allowed!\n");
            return false;
        }
        objectsSeen_ = true;
        section_ = Section::Objects;
        return true;
    }
    if (strcasecmp(text.c_str(), "[CANSignals]") == 0) {
        if (signalsSeen_) {
            debugPrint("No more than one section [CANSignals] allowed!\n");
            return false;
        }
        signalsSeen_ = true;
        section_ = Section::Signals;
        return true;
    }
    debugPrint("Illegal section declaration!\n");
    return false;
}

// Sets `refused` only for a Net or Baud number that doesn't parse. A line without '=' or with an
// unknown key is reported and skipped, and reading goes on.
void Reader::configLine(const std::string& text, int number, bool& refused)
{
    const size_t equals = text.find('=');
    if (equals == std::string::npos) {
        debugPrint("Section [CANConfig]: Invalid line, skipping (line: %d)\n", number);
        return;
    }
    // The key isn't trimmed, so "Net =42" counts as unknown, while blanks after the '=' are
    // skipped by strtoll.
    const std::string key = text.substr(0, std::min(equals, kSignalNameLength));
    const std::string value = text.substr(equals + 1);
    uint32_t parsed = 0;
    if (strcasecmp(key.c_str(), "Net") == 0) {
        if (!parseNumber(value, parsed)) {
            debugPrint("Section [CANConfig]: Error on Net (%s, Line: %d)!!!\n", value.c_str(), number);
            refused = true;
            return;
        }
        project.net = static_cast<int32_t>(parsed);
    } else if (strcasecmp(key.c_str(), "Baud") == 0) {
        if (!parseNumber(value, parsed)) {
            debugPrint("Section [CANConfig]: Error on Baud (%s, Line: %d)!!!\n", value.c_str(), number);
            refused = true;
            return;
        }
        project.baud = parsed;
    } else {
        debugPrint("Section [CANConfig]: Unknown value definition (%s, Line: %d), skipping\n", key.c_str(), number);
    }
}

bool Reader::objectLine(const std::string& text, int number)
{
    const auto fields = tokens(text);
    if (fields.size() < 2) {
        debugPrint("Section [CANObjects]: Object definition: Not enough data (Line: %d)!\n", number);
        return false;
    }
    // Zeroed first, so data bytes left off the line are 0: "0x101 8" declares eight zero bytes.
    CMSG_T object{};
    uint32_t value = 0;
    if (!parseNumber(fields[0], value)) {
        debugPrint("Section [CANObjects]: Error on id (%s, Line: %d)!!!\n", fields[0].c_str(), number);
        return false;
    }
    object.id = static_cast<int32_t>(value);
    if (!parseNumber(fields[1], value)) {
        debugPrint("Section [CANObjects]: Error on len (%s, Line: %d)!!!\n", fields[1].c_str(), number);
        return false;
    }
    object.len = static_cast<uint8_t>(value);
    // Fields 2 to 9 fill data[0] to data[7]; further fields are ignored without being parsed.
    for (size_t i = 2; i < fields.size() && i < 10; ++i) {
        if (!parseNumber(fields[i], value)) {
            debugPrint("Section [CANObjects]: Error on data (%s, Line: %d)!!!\n", fields[i].c_str(), number);
            return false;
        }
        object.data[i - 2] = static_cast<uint8_t>(value);
    }
    // emplace leaves an existing entry alone and reports false, so a second object with the same
    // id refuses the whole file.
    return project.objects.emplace(static_cast<uint32_t>(object.id), object).second;
}

bool Reader::signalLine(const std::string& text, int number)
{
    const auto fields = tokens(text);
    if (fields.size() != 4) {
        debugPrint("Section [CANSignals]: Incomplete signal definition! (Line: %d)\n", number);
        return false;
    }
    CanSignal signal;
    signal.name = cutName(fields[0]);
    if (!parseNumber(fields[1], signal.id)) {
        debugPrint("Section [CANSignals]: Error on id (%s, Line: %d)!!!\n", fields[1].c_str(), number);
        return false;
    }
    if (!parseNumber(fields[2], signal.firstBit)) {
        debugPrint("Section [CANSignals]: Error on Bit min (%s, Line: %d)!!!\n", fields[2].c_str(), number);
        return false;
    }
    if (!parseNumber(fields[3], signal.lastBit)) {
        debugPrint("Section [CANSignals]: Error on: Bit max (%s, Line: %d)!!!\n", fields[3].c_str(), number);
        return false;
    }
    // Unlike a repeated object id, a repeated name doesn't refuse the file: the first definition
    // stays and this one is dropped.
    if (project.signals.find(signal.name)) {
        debugPrint("Section [CANSignals]: Double signal definition: %s\n", signal.name.c_str());
        return true;
    }
    project.signals.add(std::move(signal));
    return true;
}

bool Reader::line(const std::string& text, int number)
{
    // Covers empty lines and the single blank that remains of an empty line ended by CR LF.
    if (text.size() < 2 || text[0] == '#')
        return true;
    if (text[0] == '[')
        return header(text);
    switch (section_) {
    // Content ahead of the first section header refuses the file.
    case Section::None:
        debugPrint("Section ILLEGAL\n");
        return false;
    case Section::Config: {
        bool refused = false;
        configLine(text, number, refused);
        return !refused;
    }
    case Section::Objects:
        return objectLine(text, number);
    case Section::Signals:
        return signalLine(text, number);
    }
    return false;
}

bool Reader::finish()
{
    // Runs after the last line, when the object map is complete. A signal without an object is
    // only reported and keeps its null pointer.
    project.signals.forEach([this](CanSignal& signal) {
        const auto object = project.objects.find(signal.id);
        if (object == project.objects.end())
            debugPrint("No CAN object for signal: %s (CAN ID: %d)\n", signal.name.c_str(), static_cast<int>(signal.id));
        else
            signal.object = &object->second;
    });
    return true;
}

}  // namespace

size_t SignalHash::bucketOf(const std::string& name)
{
    // Multiply-by-33 hash with 32-bit wraparound; the low byte picks one of the 256 buckets. "a"
    // gives 5381 * 33 + 97 = 177670, which lands in bucket 6.
    uint32_t hash = 5381;
    for (const char c : name)
        hash = hash * 33 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    return hash & 0xFF;
}

// The returned pointer stays valid when more signals are added, since list nodes don't move.
CanSignal* SignalHash::find(const std::string& name)
{
    const std::string wanted = cutName(name);
    for (auto& signal : buckets_[bucketOf(wanted)])
        if (strcasecmp(signal.name.c_str(), wanted.c_str()) == 0)
            return &signal;
    return nullptr;
}

void SignalHash::add(CanSignal signal)
{
    // Computed before the move below, which may leave the name empty. The name must already be cut
    // to 16 characters, because find() hashes the cut form; duplicates aren't checked here.
    const size_t bucket = bucketOf(signal.name);
    buckets_[bucket].push_front(std::move(signal));
    ++count_;
}

std::optional<ProjectDefinition> readProjectFile(const char* path)
{
    // The deleter closes the file on each return path, and isn't called when fopen gave null.
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file)
        return std::nullopt;
    Reader reader;
    std::string text;
    int number = 1;
    bool tooLong = false;
    for (;;) {
        const int byte = std::fgetc(file.get());
        if (byte == EOF || byte == '\n') {
            if (tooLong) {
                debugPrint("Line too long, more than 255 characters (Line: %d)!\n", number);
                return std::nullopt;
            }
            // A last line without a newline is still parsed, but the empty rest after a final
            // newline isn't handed on as a line.
            if ((byte != EOF || !text.empty()) && !reader.line(text, number))
                return std::nullopt;
            if (byte == EOF)
                break;
            text.clear();
            ++number;
            continue;
        }
        // Excess bytes are dropped, so the buffer stays bounded; the refusal waits for the line's
        // end.
        if (text.size() == kMaxLineLength) {
            tooLong = true;
            continue;
        }
        // Carriage returns and bytes outside ASCII become blanks, which tokens() treats as
        // separators.
        text.push_back(byte == '\r' || byte >= 0x80 ? ' ' : static_cast<char>(byte));
    }
    reader.finish();
    // Moving the map keeps its nodes in place, so the signals' object pointers stay valid; a
    // copy's signals would still point into the source's objects.
    return std::move(reader.project);
}

}  // namespace vibridge
