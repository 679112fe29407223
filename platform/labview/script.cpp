/*
 * Turns a script into lists of calls per thread name and runs them against the bridge. parseScript
 * splits the lines into words; runScript gives each name a thread, whose lines go one by one
 * through call, which picks the export by the call's name and word count. The threads share the
 * output stream and the success flag, both guarded by one mutex.
 */
#include "script.h"

#include <cstdlib>
#include <istream>
#include <mutex>
#include <ostream>
#include <sstream>
#include <thread>

namespace labview {
namespace {

// Base 0 lets the prefix choose the radix: "16", "0x10" and "020" all give 16. Text that is no
// number gives 0.
int32_t number(const std::string& text)
{
    return static_cast<int32_t>(std::strtoll(text.c_str(), nullptr, 0));
}

uint64_t wide(const std::string& text)
{
    return std::strtoull(text.c_str(), nullptr, 0);
}

// One call; returns false when the line is not understood.
bool call(Bridge& bridge, const std::vector<std::string>& words, size_t first, std::string& printed)
{
    const auto argument = [&](size_t i) -> const std::string& { return words[first + i]; };
    const size_t count = words.size() - first;
    const std::string& name = argument(0);
    std::ostringstream text;
    // The nested call begins two words further on: in "main repeat 3 poll 0 Speed" first goes from
    // 1 to 3, leaving the three words that poll expects. Each round overwrites printed, so the
    // last result stays; with a count of 0 nothing is called and printed remains empty.
    if (name == "repeat" && count >= 3) {
        const int32_t times = number(argument(1));
        for (int32_t i = 0; i < times; ++i)
            if (!call(bridge, words, first + 2, printed))
                return false;
        return true;
    }
    // The count includes the call's own name, so open with its three arguments makes 4.
    if (name == "open" && count == 4) {
        int32_t net = number(argument(2)), objects = 0, signals = 0, slot = -1;
        uint32_t baud = static_cast<uint32_t>(number(argument(3)));
        uint64_t frequency = 0;
        // The call fills the variables that are printed after it; this relies on C++17 evaluating
        // the operands of << from left to right.
        text << bridge.CanProjectOpen(argument(1).c_str(), &net, &baud, &frequency, &objects, &signals, &slot)
             << " slot " << slot << " net " << net << " baud " << baud << " objects " << objects << " signals "
             << signals;
    } else if (name == "close" && count == 2) {
        text << bridge.CanProjectClose(number(argument(1)));
    } else if (name == "update" && count == 4) {
        text << bridge.CanSignalUpdate(number(argument(1)), argument(2).c_str(), wide(argument(3)));
    } else if (name == "poll" && count == 3) {
        uint64_t value = 0, timestamp = 0;
        int32_t error = 0;
        text << bridge.CanSignalPoll(number(argument(1)), argument(2).c_str(), &value, &error, &timestamp) << " value "
             << value;
    } else if (name == "trigger" && count == 3) {
        text << bridge.CanSignalTrigger(number(argument(1)), argument(2).c_str());
    } else if (name == "object" && count == 3) {
        uint32_t len = 0;
        uint8_t data[8] = {};
        int32_t error = 0;
        uint64_t timestamp = 0;
        text << bridge.CanObjectPoll(number(argument(1)), static_cast<uint32_t>(wide(argument(2))), &len, data, &error,
                                     &timestamp)
             << " len " << len << " data";
        // Without the conversion to unsigned the stream would print each byte as a character.
        for (const uint8_t byte : data)
            text << ' ' << unsigned(byte);
    } else if (name == "send" && count == 5) {
        text << bridge.CanObjectSend(number(argument(1)), static_cast<uint32_t>(wide(argument(2))),
                                     static_cast<uint32_t>(wide(argument(3))), wide(argument(4)));
    } else {
        return false;
    }
    printed = text.str();
    return true;
}

}  // namespace

Script parseScript(std::istream& in)
{
    Script script;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> split;
        for (std::string word; words >> word;)
            split.push_back(word);
        // A line needs a thread and a call, so a lone word is skipped like a blank line.
        if (split.size() < 2 || split[0][0] == '#')
            continue;
        script[split[0]].push_back(std::move(split));
    }
    return script;
}

bool runScript(Bridge& bridge, const Script& script, std::ostream& out)
{
    std::mutex outMutex;
    bool understood = true;
    // The call itself runs outside the lock, so that calls of different threads can overlap; only
    // the printing and the flag are serialized. A line that is not understood ends its own
    // thread's list, while the other threads carry on.
    const auto runThread = [&](const std::string& name, const std::vector<std::vector<std::string>>& lines) {
        for (const auto& words : lines) {
            std::string printed;
            const bool known = call(bridge, words, 1, printed);
            std::lock_guard lock(outMutex);
            if (!known) {
                out << name << ' ' << words[1] << " -> not understood\n";
                understood = false;
                return;
            }
            out << name << ' ' << words[1] << " -> " << printed << '\n';
        }
    };
    // Runs on a fresh thread and joins it before returning, which is what puts "main" before the
    // others and "end" after them. A name that the script lacks is no error.
    const auto runAlone = [&](const std::string& name) {
        if (const auto found = script.find(name); found != script.end())
            std::thread(runThread, found->first, found->second).join();
    };
    runAlone("main");
    std::vector<std::thread> threads;
    for (const auto& [name, lines] : script)
        if (name != "main" && name != "end")
            threads.emplace_back(runThread, name, lines);
    for (auto& thread : threads)
        thread.join();
    runAlone("end");
    // Every thread has been joined by now, so the flag can be read without the mutex.
    return understood;
}

}  // namespace labview
