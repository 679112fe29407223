/*
 * Builds, searches and edits a tree of named keys that hold ordered values. Subkeys are found
 * through a map keyed by folded name, values by a linear scan that folds while comparing, so both
 * ignore ASCII case yet keep the spelling first stored. Paths are split first and then walked one
 * component at a time; a path without components means the starting node itself.
 */
#include "key_tree.h"

#include <algorithm>

namespace reg::detail {
namespace {

char foldChar(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Serves const and mutable lists alike. The result points into the vector, so adding or erasing a
// value can invalidate it.
template <typename Values>
auto findNamed(Values& values, std::string_view name) -> decltype(&values.front())
{
    const auto found =
        std::ranges::find_if(values, [&](const NamedValue& entry) { return sameName(entry.name, name); });
    return found == values.end() ? nullptr : &*found;
}

template <typename Node>
Node* findPath(Node& start, const std::vector<std::string_view>& components)
{
    Node* node = &start;
    for (auto component : components) {
        node = node->subkey(component);
        if (!node)
            return nullptr;
    }
    return node;
}

}  // namespace

std::string foldCase(std::string_view name)
{
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(), foldChar);
    return folded;
}

bool sameName(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return foldChar(x) == foldChar(y); });
}

bool splitPath(std::string_view path, std::vector<std::string_view>& components)
{
    components.clear();
    if (path.empty())
        return true;
    // For "a\b" this pushes "a", then "b", and stops because no separator is left. The components
    // are views, so the caller's text must outlive them.
    for (;;) {
        const auto separator = path.find('\\');
        const auto component = path.substr(0, separator);
        if (component.empty())
            return false;
        components.push_back(component);
        if (separator == std::string_view::npos)
            return true;
        path.remove_prefix(separator + 1);
    }
}

KeyNode* KeyNode::subkey(std::string_view subName) const
{
    const auto found = subkeys.find(foldCase(subName));
    return found == subkeys.end() ? nullptr : found->second.get();
}

const KeyNode* KeyNode::find(const std::vector<std::string_view>& components) const
{
    return findPath(*this, components);
}

KeyNode* KeyNode::find(const std::vector<std::string_view>& components)
{
    return findPath(*this, components);
}

KeyNode& KeyNode::ensureSubkey(std::string_view subName)
{
    // A missing name gets a null slot here that must be filled at once, as writing the tree
    // dereferences each child.
    auto& slot = subkeys[foldCase(subName)];
    if (!slot) {
        slot = std::make_unique<KeyNode>();
        slot->name = subName;
    }
    return *slot;
}

const NamedValue* KeyNode::findValue(std::string_view valueName) const
{
    return findNamed(values, valueName);
}

void KeyNode::setValue(std::string_view valueName, Value value)
{
    if (auto* existing = findNamed(values, valueName))
        existing->value = std::move(value);
    else
        values.push_back({std::string(valueName), std::move(value)});
}

bool KeyNode::eraseValue(std::string_view valueName)
{
    return std::erase_if(values, [&](const NamedValue& entry) { return sameName(entry.name, valueName); }) > 0;
}

}  // namespace reg::detail
