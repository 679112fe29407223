#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A registry of keys and typed values in the manner of the Windows one, kept
// in files under the settings folder and shared safely between processes.
//
// Key paths are backslash-separated ("Software\\Orvek\\lumora"); key and
// value names compare without regard to ASCII case and keep the case they
// were first written with. The empty value name is the key's default value.
// Names and string values are byte strings (Windows-1252 texts), kept
// exactly as given.
//
//   const auto key = reg::Key::open(reg::Root::Machine, "Software\\Orvek\\CanInterfaces\\Ethernet");
//   const std::uint32_t port = key.ok() ? key.value.queryDword("PeerPort0").valueOr(22080) : 22080;
//   reg::Key::create(reg::Root::CurrentUser, "Software\\Orvek\\lumora").value.setDword("w", 800);
//
// Every call answers a Windows error number (and a message for people); a
// missing value, or one of another type, leaves the caller to its default.
namespace reg {

enum class Root { Machine, CurrentUser };

// Value types, with the numbers Windows gives them.
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;
inline constexpr std::uint32_t REG_QWORD = 11;

// Results are Windows error numbers so that code written against the
// Windows registry can keep checking them.
inline constexpr long kSuccess = 0;
inline constexpr long kFileNotFound = 2;  // no such key or value
inline constexpr long kAccessDenied = 5;  // key has subkeys (deleteKey), or file permissions
inline constexpr long kInvalidHandle = 6;  // a Key that refers to no key
inline constexpr long kInvalidData = 13;  // value of another type or size than asked for
inline constexpr long kInvalidParameter = 87;  // text with a zero byte, empty string in a multi-string
inline constexpr long kBadPathname = 161;  // key path with an empty component
inline constexpr long kRegistryCorrupt = 1015;  // the registry file cannot be parsed
inline constexpr long kRegistryIoFailed = 1016;  // the registry file cannot be read or written
inline constexpr long kKeyDeleted = 1018;  // the key was deleted after it was opened

// The Windows message text of an error number ("The system cannot find the
// file specified." for 2).
std::string errorText(long code);

struct Status {
    long code = kSuccess;
    std::string message;  // empty on success; names the file and line for a corrupt file
    bool ok() const { return code == kSuccess; }
};

template <typename T>
struct Result : Status {
    T value{};
    T valueOr(T fallback) const { return ok() ? value : fallback; }
};

// A value as stored: its type and its data bytes.
struct Value {
    std::uint32_t type = REG_NONE;
    std::string data;
};

class Store;
namespace detail {
struct KeyNode;
}

// An open key. Copies refer to the same key; keys may be used from any
// thread. A key deleted (by anyone) after it was opened answers kKeyDeleted.
class Key {
public:
    Key() = default;  // refers to no key

    // Opens an existing key; path "" is the root itself.
    static Result<Key> open(Root root, std::string_view path);
    // Opens a key, creating it and any missing parent keys.
    static Result<Key> create(Root root, std::string_view path);
    Result<Key> open(std::string_view subPath) const;
    Result<Key> create(std::string_view subPath) const;

    bool isValid() const { return store_ != nullptr; }
    Root root() const { return root_; }
    const std::string& path() const { return path_; }  // as the caller spelled it

    Result<Value> queryValue(std::string_view name) const;
    // REG_SZ or REG_EXPAND_SZ (not expanded), up to the terminating zero.
    Result<std::string> queryString(std::string_view name) const;
    // REG_DWORD of 4 bytes.
    Result<std::uint32_t> queryDword(std::string_view name) const;
    // REG_QWORD of 8 bytes.
    Result<std::uint64_t> queryQword(std::string_view name) const;
    // REG_BINARY.
    Result<std::vector<std::uint8_t>> queryBinary(std::string_view name) const;
    // REG_MULTI_SZ: the strings up to the first empty one.
    Result<std::vector<std::string>> queryMultiString(std::string_view name) const;

    // Stores data with any type, exactly as given.
    Status setValue(std::string_view name, std::uint32_t type, std::string_view data) const;
    // Texts are stored with their terminating zero.
    Status setString(std::string_view name, std::string_view text) const;
    Status setExpandString(std::string_view name, std::string_view text) const;
    Status setDword(std::string_view name, std::uint32_t number) const;
    Status setQword(std::string_view name, std::uint64_t number) const;
    Status setBinary(std::string_view name, std::span<const std::uint8_t> bytes) const;
    Status setMultiString(std::string_view name, const std::vector<std::string>& texts) const;

    // Subkeys sorted by name without regard to case; values in the order
    // they were created.
    Result<std::vector<std::string>> subKeyNames() const;
    Result<std::vector<std::string>> valueNames() const;

    Status deleteValue(std::string_view name) const;
    // Deletes a subkey that has no subkeys of its own (kAccessDenied else).
    Status deleteKey(std::string_view subPath) const;
    // Deletes a subkey with everything below it; with "" empties this key
    // (all its values and subkeys) but keeps it.
    Status deleteKeyTree(std::string_view subPath) const;

private:
    Key(Root root, std::string path, std::shared_ptr<Store> store);
    static Key rootKey(Root root);
    Result<Key> openSubkey(std::string_view subPath, bool create) const;
    Status removeSubkey(std::string_view subPath, bool wholeTree) const;
    template <typename T, typename Convert>
    Result<T> typedValue(std::string_view name, Convert convert) const;
    Status inspect(const std::function<Status(const detail::KeyNode&)>& reader) const;
    Status change(const std::function<Status(detail::KeyNode&, bool& changed)>& changer) const;
    std::string describe() const;
    std::string describeValue(std::string_view name) const;

    Root root_ = Root::Machine;
    std::string path_;
    std::shared_ptr<Store> store_;
};

// "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER".
const char* rootName(Root root);

// The file that keeps a root: <settings folder>/registry/machine.reg or user.reg.
std::filesystem::path registryFile(Root root);

}  // namespace reg
