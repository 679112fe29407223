#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/id_hash_table.h"

// Texts for CAN identifiers from an ID description file: a title line,
// then lines "identifier<TAB>29-bit flag<TAB>remote flag<TAB>description".
// Lookups are read-only, so one loaded map may serve several threads.
namespace processing {

class CIdDescriptionMap {
public:
    CIdDescriptionMap();
    ~CIdDescriptionMap();
    CIdDescriptionMap(const CIdDescriptionMap&) = delete;
    CIdDescriptionMap& operator=(const CIdDescriptionMap&) = delete;

    // True when at least one description was stored. An empty path leaves
    // "<none>" as the file name, a file that cannot be opened "<error open
    // file> " and the path.
    bool Load(const std::string& path, char separator = '\t');

    // Never null: "<VYLAN Event>" for events 0..3, "<Event Message>" for
    // other events, else the identifier's text or "".
    const char* Lookup(std::uint32_t id, bool ext29, bool remote, bool event) const;

    std::string GetFileName() const { return path_; }
    bool IsLoaded() const { return loaded_; }
    void Clear();

private:
    struct Texts {
        std::string data;
        std::string remote;
        bool hasData = false;
        bool hasRemote = false;
    };
    static void releaseTexts(void* texts);
    bool store(std::uint32_t id, bool ext29, bool remote, const std::string& description);
    const Texts* find(std::uint32_t id, bool ext29) const;

    std::array<Texts, 2048> standard_;
    std::unique_ptr<IdHashTable> hash_;
    bool loaded_ = false;
    bool hashUsed_ = false;
    std::string path_;
};

}  // namespace processing
