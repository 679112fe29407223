/*
 * Implements a key as a root, a path and a shared store, with no pointer into the key tree. Each
 * access to the tree looks the path up again inside a store callback: reads go through inspect and
 * writes through change, and both answer kKeyDeleted when the path is gone. Typed queries are
 * built on queryValue and typed setters on setValue, so the byte layout of each type is decided
 * here. Failures come back as a status that names the key or value, not as exceptions thrown here.
 */
#include "registry/registry.h"

#include "key_tree.h"
#include "store.h"
#include "win/folders.h"

namespace reg {
namespace {

using detail::KeyNode;

Status failure(long code, const std::string& subject)
{
    return {code, subject + ": " + errorText(code)};
}

// Adds no backslash when either side is empty, so the root joined with "Software" gives
// "Software", and a key joined with "" keeps its own path.
std::string joinPath(std::string_view parent, std::string_view subPath)
{
    if (parent.empty() || subPath.empty())
        return std::string(parent.empty() ? subPath : parent);
    return std::string(parent) + '\\' + std::string(subPath);
}

std::string describeKey(Root root, std::string_view path)
{
    return joinPath(rootName(root), path);
}

// The components of a path that was checked when its key was opened.
std::vector<std::string_view> componentsOf(std::string_view path)
{
    // The views point into the path passed in, so that text has to outlive the vector.
    std::vector<std::string_view> components;
    detail::splitPath(path, components);
    return components;
}

// Starts with the last byte, the most significant one: bytes 2C 01 00 00 give 0x12C, which is 300.
// The cast to unsigned char keeps a byte such as 0xFF from being sign-extended.
std::uint64_t fromLittleEndian(std::string_view bytes)
{
    std::uint64_t number = 0;
    for (std::size_t i = bytes.size(); i-- > 0;)
        number = number << 8 | static_cast<unsigned char>(bytes[i]);
    return number;
}

// Writes the lowest byte first, so 800 in 4 bytes becomes 20 03 00 00. Bits beyond the given size
// are dropped.
std::string toLittleEndian(std::uint64_t number, std::size_t size)
{
    std::string bytes(size, '\0');
    for (auto& byte : bytes) {
        byte = char(number & 0xFF);
        number >>= 8;
    }
    return bytes;
}

// Stored texts end at their first zero byte, so a zero inside one would cut it short for readers.
bool isText(std::string_view text)
{
    return text.find('\0') == std::string_view::npos;
}

std::string terminated(std::string_view text)
{
    return std::string(text) + '\0';
}

}  // namespace

const char* rootName(Root root)
{
    return root == Root::Machine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

std::filesystem::path registryFile(Root root)
{
    return win::settingsFolder() / "registry" / (root == Root::Machine ? "machine.reg" : "user.reg");
}

Key::Key(Root root, std::string path, std::shared_ptr<Store> store)
    : root_(root), path_(std::move(path)), store_(std::move(store))
{ }

// The root is a key with an empty path, which lets absolute and relative paths share openSubkey.
Key Key::rootKey(Root root)
{
    return Key(root, {}, Store::forFile(registryFile(root)));
}

Result<Key> Key::open(Root root, std::string_view path)
{
    return rootKey(root).openSubkey(path, false);
}
Result<Key> Key::create(Root root, std::string_view path)
{
    return rootKey(root).openSubkey(path, true);
}
Result<Key> Key::open(std::string_view subPath) const
{
    return openSubkey(subPath, false);
}
Result<Key> Key::create(std::string_view subPath) const
{
    return openSubkey(subPath, true);
}

std::string Key::describe() const
{
    return describeKey(root_, path_);
}

std::string Key::describeValue(std::string_view name) const
{
    return describe() + " value \"" + std::string(name) + "\"";
}

// Lends the key's node to the reader for the length of the store's read call. Readers copy out
// what they need and keep no pointer to the node.
Status Key::inspect(const std::function<Status(const KeyNode&)>& reader) const
{
    if (!store_)
        return failure(kInvalidHandle, "registry key");
    const auto components = componentsOf(path_);
    return store_->read([&](const KeyNode& tree) {
        const KeyNode* node = tree.find(components);
        return node ? reader(*node) : failure(kKeyDeleted, describe());
    });
}

// The writing counterpart of inspect. A changer has to set changed whenever it alters the node,
// since that flag is how the store is told of the edit.
Status Key::change(const std::function<Status(KeyNode&, bool&)>& changer) const
{
    if (!store_)
        return failure(kInvalidHandle, "registry key");
    const auto components = componentsOf(path_);
    return store_->modify([&](KeyNode& tree, bool& changed) {
        KeyNode* node = tree.find(components);
        return node ? changer(*node, changed) : failure(kKeyDeleted, describe());
    });
}

Result<Key> Key::openSubkey(std::string_view subPath, bool create) const
{
    Result<Key> result;
    const auto fullPath = joinPath(path_, subPath);
    std::vector<std::string_view> components;
    if (!detail::splitPath(subPath, components)) {
        static_cast<Status&>(result) = failure(kBadPathname, describeKey(root_, fullPath));
        return result;
    }
    if (create) {
        static_cast<Status&>(result) = change([&](KeyNode& node, bool& changed) {
            KeyNode* at = &node;
            for (auto component : components) {
                // This test must come before ensureSubkey, which would create the very subkey it
                // looks for. For a\b\c with only a present, a leaves changed alone, b sets it, and
                // c needs no further test. Creating a path that exists in full reports no change.
                changed = changed || !at->subkey(component);
                at = &at->ensureSubkey(component);
            }
            return Status{};
        });
    } else {
        // A missing subkey answers kFileNotFound, while kKeyDeleted from inspect means that the
        // starting key itself is gone.
        static_cast<Status&>(result) = inspect([&](const KeyNode& node) {
            return node.find(components) ? Status{} : failure(kFileNotFound, describeKey(root_, fullPath));
        });
    }
    // After a failure, value stays a Key without a store, and reading or writing through it
    // answers kInvalidHandle.
    if (result.ok())
        result.value = Key(root_, fullPath, store_);
    return result;
}

Result<Value> Key::queryValue(std::string_view name) const
{
    Result<Value> result;
    // The callback fills in result.value before the returned status is assigned. The cast limits
    // that assignment to the Status part, so the value survives it.
    static_cast<Status&>(result) = inspect([&](const KeyNode& node) {
        const auto* entry = node.findValue(name);
        if (!entry)
            return failure(kFileNotFound, describeValue(name));
        result.value = entry->value;
        return Status{};
    });
    return result;
}

// Fetches the raw value and leaves it to convert to check type and size and fill in the result. A
// failed query passes its status on unchanged; a convert that returns false becomes kInvalidData.
// The converters check before they write, so value then keeps its default.
template <typename T, typename Convert>
Result<T> Key::typedValue(std::string_view name, Convert convert) const
{
    auto raw = queryValue(name);
    Result<T> result;
    static_cast<Status&>(result) = raw;
    if (raw.ok() && !convert(raw.value, result.value))
        static_cast<Status&>(result) = failure(kInvalidData, describeValue(name) + " has another type or size");
    return result;
}

Result<std::string> Key::queryString(std::string_view name) const
{
    return typedValue<std::string>(name, [](const Value& value, std::string& text) {
        if (value.type != REG_SZ && value.type != REG_EXPAND_SZ)
            return false;
        // Without a zero byte, find gives npos and substr takes all the data, so an unterminated
        // string is read whole.
        text = value.data.substr(0, value.data.find('\0'));
        return true;
    });
}

Result<std::uint32_t> Key::queryDword(std::string_view name) const
{
    return typedValue<std::uint32_t>(name, [](const Value& value, std::uint32_t& number) {
        // The size is checked as well as the type, because setValue accepts any bytes under any
        // type: a REG_DWORD of 3 bytes answers kInvalidData.
        if (value.type != REG_DWORD || value.data.size() != 4)
            return false;
        number = std::uint32_t(fromLittleEndian(value.data));
        return true;
    });
}

Result<std::uint64_t> Key::queryQword(std::string_view name) const
{
    return typedValue<std::uint64_t>(name, [](const Value& value, std::uint64_t& number) {
        if (value.type != REG_QWORD || value.data.size() != 8)
            return false;
        number = fromLittleEndian(value.data);
        return true;
    });
}

Result<std::vector<std::uint8_t>> Key::queryBinary(std::string_view name) const
{
    return typedValue<std::vector<std::uint8_t>>(name, [](const Value& value, std::vector<std::uint8_t>& bytes) {
        if (value.type != REG_BINARY)
            return false;
        bytes.assign(value.data.begin(), value.data.end());
        return true;
    });
}

Result<std::vector<std::string>> Key::queryMultiString(std::string_view name) const
{
    return typedValue<std::vector<std::string>>(name, [](const Value& value, std::vector<std::string>& texts) {
        if (value.type != REG_MULTI_SZ)
            return false;
        std::string_view rest = value.data;
        // Each round takes the text up to the next zero and drops both. The bytes "ab", zero, "c",
        // zero, zero give "ab" and "c", and the second zero in a row ends the list. A last text
        // without a zero is taken to the end of the data.
        while (!rest.empty() && rest.front() != '\0') {
            const auto end = rest.find('\0');
            texts.emplace_back(rest.substr(0, end));
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        }
        return true;
    });
}

Status Key::setValue(std::string_view name, std::uint32_t type, std::string_view data) const
{
    return change([&](KeyNode& node, bool& changed) {
        const auto* existing = node.findValue(name);
        // Storing the same type and bytes again leaves the node untouched and reports no change.
        changed = !existing || existing->value.type != type || existing->value.data != data;
        if (changed)
            node.setValue(name, Value{type, std::string(data)});
        return Status{};
    });
}

Status Key::setString(std::string_view name, std::string_view text) const
{
    // setValue takes any bytes, so the check for an inner zero has to be made here, before the
    // terminator is added.
    if (!isText(text))
        return failure(kInvalidParameter, describeValue(name) + ": text with a zero byte");
    return setValue(name, REG_SZ, terminated(text));
}

Status Key::setExpandString(std::string_view name, std::string_view text) const
{
    if (!isText(text))
        return failure(kInvalidParameter, describeValue(name) + ": text with a zero byte");
    return setValue(name, REG_EXPAND_SZ, terminated(text));
}

Status Key::setDword(std::string_view name, std::uint32_t number) const
{
    return setValue(name, REG_DWORD, toLittleEndian(number, 4));
}

Status Key::setQword(std::string_view name, std::uint64_t number) const
{
    return setValue(name, REG_QWORD, toLittleEndian(number, 8));
}

Status Key::setBinary(std::string_view name, std::span<const std::uint8_t> bytes) const
{
    return setValue(name, REG_BINARY, std::string(bytes.begin(), bytes.end()));
}

Status Key::setMultiString(std::string_view name, const std::vector<std::string>& texts) const
{
    std::string data;
    for (const auto& text : texts) {
        // An empty text would end the list for every reader.
        if (text.empty() || !isText(text))
            return failure(kInvalidParameter,
                           describeValue(name) + ": empty text or text with a zero byte in a multi-string");
        data += terminated(text);
    }
    // Each text already has its own zero; this one closes the list. An empty vector is stored as a
    // single zero and reads back as no texts.
    return setValue(name, REG_MULTI_SZ, terminated(data));
}

Result<std::vector<std::string>> Key::subKeyNames() const
{
    Result<std::vector<std::string>> result;
    static_cast<Status&>(result) = inspect([&](const KeyNode& node) {
        // The map is keyed by the folded name, so the spelling for callers comes from the node
        // itself.
        for (const auto& [folded, child] : node.subkeys)
            result.value.push_back(child->name);
        return Status{};
    });
    return result;
}

Result<std::vector<std::string>> Key::valueNames() const
{
    Result<std::vector<std::string>> result;
    static_cast<Status&>(result) = inspect([&](const KeyNode& node) {
        for (const auto& entry : node.values)
            result.value.push_back(entry.name);
        return Status{};
    });
    return result;
}

Status Key::deleteValue(std::string_view name) const
{
    return change([&](KeyNode& node, bool& changed) {
        // A name that is not there leaves changed false and answers kFileNotFound.
        changed = node.eraseValue(name);
        return changed ? Status{} : failure(kFileNotFound, describeValue(name));
    });
}

Status Key::deleteKey(std::string_view subPath) const
{
    return removeSubkey(subPath, false);
}
Status Key::deleteKeyTree(std::string_view subPath) const
{
    return removeSubkey(subPath, true);
}

// Does the work of deleteKey and deleteKeyTree, which differ only in wholeTree: without it, a
// target that has subkeys is refused.
Status Key::removeSubkey(std::string_view subPath, bool wholeTree) const
{
    const auto fullPath = joinPath(path_, subPath);
    std::vector<std::string_view> components;
    if (!detail::splitPath(subPath, components))
        return failure(kBadPathname, describeKey(root_, fullPath));
    // An empty path means this key itself. With wholeTree it is emptied but stays in the tree, so
    // Key objects that refer to it keep working; without wholeTree the call is refused.
    if (components.empty()) {
        if (!wholeTree)
            return failure(kInvalidParameter, describe() + ": no subkey named");
        return change([](KeyNode& node, bool& changed) {
            changed = !node.values.empty() || !node.subkeys.empty();
            node.values.clear();
            node.subkeys.clear();
            return Status{};
        });
    }
    // Erasing is done in the parent's map, so the last component is split off: for a\b\c, the
    // parent a\b is looked up and c is erased from it. With a single component the remaining list
    // is empty and the parent is this key's own node.
    const auto last = components.back();
    components.pop_back();
    return change([&](KeyNode& node, bool& changed) {
        KeyNode* parent = node.find(components);
        const KeyNode* target = parent ? parent->subkey(last) : nullptr;
        if (!target)
            return failure(kFileNotFound, describeKey(root_, fullPath));
        if (!wholeTree && !target->subkeys.empty())
            return failure(kAccessDenied, describeKey(root_, fullPath) + " has subkeys");
        // The map holds folded names, so last must be folded to match. target refers to the entry
        // erased here and must not be used afterwards.
        parent->subkeys.erase(detail::foldCase(last));
        changed = true;
        return Status{};
    });
}

}  // namespace reg
