#pragma once

#include "wdfhost/ntstatus.h"

#include <cstdint>
#include <memory>
#include <string>

namespace reg {
class Key;
}

// A registry key as the driver reads and writes it (WdfRegistry*): DWORD
// and string values, failures as NTSTATUS.
namespace wdf {

class RegistryKey {
public:
    RegistryKey();
    explicit RegistryKey(const reg::Key& key);
    ~RegistryKey();
    RegistryKey(RegistryKey&&) noexcept;
    RegistryKey& operator=(RegistryKey&&) noexcept;

    bool isOpen() const;
    // STATUS_OBJECT_NAME_NOT_FOUND when the value is missing,
    // STATUS_INVALID_PARAMETER when it has another type.
    NTSTATUS queryULong(const std::string& name, uint32_t& value) const;
    NTSTATUS assignULong(const std::string& name, uint32_t value) const;
    NTSTATUS queryString(const std::string& name, std::string& value) const;
    NTSTATUS assignString(const std::string& name, const std::string& value) const;

private:
    std::unique_ptr<reg::Key> key_;
};

// Where the host keeps the driver's settings (machine root):
//   System\CurrentControlSet\Services\<service>\Parameters   service values
//   System\CurrentControlSet\Enum\ROOT\<SERVICE>\<nnnn>      one key per board,
//       with "FriendlyName", and "Device Parameters" as its device hardware key.
// Boards are added in key-name order; with no board key, board "0000" is made.
std::string serviceParametersPath(const std::string& service);
std::string boardListPath(const std::string& service);

}  // namespace wdf
