#pragma once

#include <cstdint>

// Status values of the driver framework, with the numbers the kernel gives
// them. They cross the host's socket unchanged, so clients map them too.
// Unsigned like the driver's own, because VYLAN codes (0xE00000xx) travel in
// the same word.
// The framework and the driver core both use them, each in its own namespace.
namespace kernel_status {

using NTSTATUS = uint32_t;

constexpr bool NT_SUCCESS(NTSTATUS status)
{
    return int32_t(status) >= 0;
}

constexpr NTSTATUS STATUS_SUCCESS = 0;
constexpr NTSTATUS STATUS_PENDING = 0x00000103;
constexpr NTSTATUS STATUS_BUFFER_OVERFLOW = 0x80000005;
constexpr NTSTATUS STATUS_DEVICE_BUSY = 0x80000011;
constexpr NTSTATUS STATUS_UNSUCCESSFUL = 0xC0000001;
constexpr NTSTATUS STATUS_NOT_IMPLEMENTED = 0xC0000002;
constexpr NTSTATUS STATUS_INVALID_HANDLE = 0xC0000008;
constexpr NTSTATUS STATUS_INVALID_PARAMETER = 0xC000000D;
constexpr NTSTATUS STATUS_NO_SUCH_DEVICE = 0xC000000E;
constexpr NTSTATUS STATUS_INVALID_DEVICE_REQUEST = 0xC0000010;
constexpr NTSTATUS STATUS_NO_MEMORY = 0xC0000017;
constexpr NTSTATUS STATUS_BUFFER_TOO_SMALL = 0xC0000023;
constexpr NTSTATUS STATUS_OBJECT_NAME_INVALID = 0xC0000033;
constexpr NTSTATUS STATUS_OBJECT_NAME_NOT_FOUND = 0xC0000034;
constexpr NTSTATUS STATUS_OBJECT_NAME_COLLISION = 0xC0000035;
constexpr NTSTATUS STATUS_INSUFFICIENT_RESOURCES = 0xC000009A;
constexpr NTSTATUS STATUS_NOT_SUPPORTED = 0xC00000BB;
constexpr NTSTATUS STATUS_ADAPTER_HARDWARE_ERROR = 0xC00000C2;
constexpr NTSTATUS STATUS_CANCELLED = 0xC0000120;
constexpr NTSTATUS STATUS_DEVICE_CONFIGURATION_ERROR = 0xC0000182;
constexpr NTSTATUS STATUS_DEVICE_REMOVED = 0xC00002B6;
constexpr NTSTATUS STATUS_RETRY = 0xC000022D;

}  // namespace kernel_status

namespace wdf {
using namespace kernel_status;
}
