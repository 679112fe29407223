#pragma once

#include "registry/registry.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The in-memory form of one registry root.
namespace reg::detail {

// Names compare with ASCII letters folded to lower case, as Windows does for
// the characters a Windows-1252 text shares with ASCII.
std::string foldCase(std::string_view name);
bool sameName(std::string_view a, std::string_view b);

// Splits a key path at its backslashes ("" has no components). Returns false
// when a component is empty ("a\\\\b", "\\a", "a\\").
bool splitPath(std::string_view path, std::vector<std::string_view>& components);

struct NamedValue {
    std::string name;
    Value value;
};

struct KeyNode {
    std::string name;  // case as first written
    std::vector<NamedValue> values;  // in order of creation
    std::map<std::string, std::unique_ptr<KeyNode>> subkeys;  // by folded name

    KeyNode* subkey(std::string_view subName) const;
    const KeyNode* find(const std::vector<std::string_view>& components) const;
    KeyNode* find(const std::vector<std::string_view>& components);
    // The subkey, created with this spelling when it is missing.
    KeyNode& ensureSubkey(std::string_view subName);

    const NamedValue* findValue(std::string_view valueName) const;
    // Replaces the data of an existing value (keeping its name and place) or
    // appends a new one.
    void setValue(std::string_view valueName, Value value);
    bool eraseValue(std::string_view valueName);
};

}  // namespace reg::detail
