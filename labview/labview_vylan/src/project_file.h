#pragma once

#include "vylan/vylan.h"

#include <array>
#include <cstdint>
#include <forward_list>
#include <map>
#include <optional>
#include <string>

namespace vibridge {

constexpr size_t kSignalNameLength = 16;
constexpr size_t kSignalBuckets = 256;

// A bit field of an object's data word.
struct CanSignal {
    uint32_t id = 0;
    std::string name;  // at most 16 characters
    uint32_t firstBit = 0;
    uint32_t lastBit = 0;
    CMSG_T* object = nullptr;  // none when the project has no object with the id
};

// Signals chained by the hash of their names; a new signal heads its chain.
class SignalHash {
public:
    static size_t bucketOf(const std::string& name);
    // The first signal of the name's chain whose name equals it ignoring
    // case; the name is cut to 16 characters first.
    CanSignal* find(const std::string& name);
    void add(CanSignal signal);
    int32_t size() const { return count_; }
    template <typename F>
    void forEach(F&& visit)
    {
        for (auto& chain : buckets_)
            for (auto& signal : chain)
                visit(signal);
    }

private:
    std::array<std::forward_list<CanSignal>, kSignalBuckets> buckets_;
    int32_t count_ = 0;
};

// What a project file declares. Objects are ordered by CAN id (a red-black
// tree); their addresses stay put while the project lives.
struct ProjectDefinition {
    int32_t net = 0;
    uint32_t baud = 0;
    std::map<uint32_t, CMSG_T> objects;
    SignalHash signals;
};

// Reads a project file, printing its messages through debugPrint; nothing
// when the file cannot be opened or is refused.
std::optional<ProjectDefinition> readProjectFile(const char* path);

}  // namespace vibridge
