/*
 * Gives registry access in NTSTATUS terms: calls go to the reg library and its result codes are
 * translated. The keys opened here lie below the machine root, at paths built from a service's
 * name. A RegistryKey that is empty or moved from holds no key, and its queries and assignments
 * then return STATUS_INVALID_HANDLE.
 */
#include "internal.h"

#include "registry/registry.h"

#include <cctype>

namespace wdf {
namespace {

// Codes without a case of their own become STATUS_UNSUCCESSFUL, so callers cannot tell those
// apart.
NTSTATUS toStatus(long code)
{
    switch (code) {
    case reg::kSuccess:
        return STATUS_SUCCESS;
    case reg::kFileNotFound:
        return STATUS_OBJECT_NAME_NOT_FOUND;
    case reg::kInvalidData:
    case reg::kInvalidParameter:
        return STATUS_INVALID_PARAMETER;
    default:
        return STATUS_UNSUCCESSFUL;
    }
}

}  // namespace

// Defaulted in this file because unique_ptr needs the complete reg::Key to delete it.
RegistryKey::RegistryKey() = default;
RegistryKey::RegistryKey(const reg::Key& key) : key_(std::make_unique<reg::Key>(key))
{ }
RegistryKey::~RegistryKey() = default;
RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&&) noexcept = default;

bool RegistryKey::isOpen() const
{
    return key_ && key_->isValid();
}

// On failure value stays untouched, so a caller can preset a default.
NTSTATUS RegistryKey::queryULong(const std::string& name, uint32_t& value) const
{
    if (!isOpen())
        return STATUS_INVALID_HANDLE;
    const auto result = key_->queryDword(name);
    if (result.ok())
        value = result.value;
    return toStatus(result.code);
}

NTSTATUS RegistryKey::assignULong(const std::string& name, uint32_t value) const
{
    return isOpen() ? toStatus(key_->setDword(name, value).code) : STATUS_INVALID_HANDLE;
}

NTSTATUS RegistryKey::queryString(const std::string& name, std::string& value) const
{
    if (!isOpen())
        return STATUS_INVALID_HANDLE;
    const auto result = key_->queryString(name);
    if (result.ok())
        value = result.value;
    return toStatus(result.code);
}

NTSTATUS RegistryKey::assignString(const std::string& name, const std::string& value) const
{
    return isOpen() ? toStatus(key_->setString(name, value).code) : STATUS_INVALID_HANDLE;
}

std::string serviceKeyPath(const std::string& service)
{
    return "System\\CurrentControlSet\\Services\\" + service;
}

std::string serviceParametersPath(const std::string& service)
{
    return serviceKeyPath(service) + "\\Parameters";
}

// The service phantbus gives System\CurrentControlSet\Enum\ROOT\PHANTBUS. The cast matters because
// toupper is undefined for negative char values.
std::string boardListPath(const std::string& service)
{
    std::string upper = service;
    for (auto& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return "System\\CurrentControlSet\\Enum\\ROOT\\" + upper;
}

NTSTATUS openRegistryKey(const std::string& path, RegistryKey& key)
{
    const auto result = reg::Key::create(reg::Root::Machine, path);
    if (!result.ok())
        return toStatus(result.code);
    // Replaced on success only; a failed open leaves the caller's key as it was.
    key = RegistryKey(result.value);
    return STATUS_SUCCESS;
}

std::vector<std::string> boardKeyPaths(const std::string& service)
{
    const std::string list = boardListPath(service);
    std::vector<std::string> paths;
    const auto listKey = reg::Key::create(reg::Root::Machine, list);
    // Even when the list cannot be opened, the caller gets one path, not an empty vector.
    if (!listKey.ok())
        return {list + "\\0000"};
    auto names = listKey.value.subKeyNames();
    // An empty list gets its first board, so phantbus ends up with ROOT\PHANTBUS\0000.
    if (names.ok() && names.value.empty()) {
        listKey.value.create("0000");
        names.value.push_back("0000");
    }
    for (const auto& name : names.value)
        paths.push_back(list + "\\" + name);
    return paths;
}

}  // namespace wdf
