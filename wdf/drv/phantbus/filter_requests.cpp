/*
 * Turns a handle's identifier requests into filter range changes and keeps its 29-bit acceptance
 * pair in step with the stored code and mask. Each request first checks that the file is attached.
 */
#include "phantbus/filter_requests.h"

#include "phantbus/file_context.h"
#include "phantbus/nucleus_state.h"

namespace phantbus {
namespace {

constexpr uint32_t kDisableBit = 0x80000000;
constexpr uint32_t k29BitCodeBits = 0x1FFFFFFF;

// Bits set in the mask are ignored: mask 0xFF with code 0x123 gives care bits 0x1FFFFF00 and code
// 0x100. The handle must be attached.
void apply29BitCode(FILE_CONTEXT* file)
{
    const uint32_t care = ~file->mask29 & k29BitCodeBits;
    file->handle->acceptance[ACCEPT_29BIT] = {care, file->code29 & care};
}

uint32_t rangeMode(const ocb& handle, uint32_t identifier)
{
    return handle.defaultFilterFlags | (identifier & kDisableBit ? FILTER_DISABLE : 0);
}

}  // namespace

NTSTATUS orvekcanIdEnable(FILE_CONTEXT* file, uint32_t first, uint32_t last)
{
    ocb* handle = file->handle;
    if (!handle)
        return STATUS_INVALID_HANDLE;
    // The mode must be read before bit 31 is cleared from first.
    const uint32_t mode = rangeMode(*handle, first);
    first &= ~kDisableBit;
    last &= ~kDisableBit;

    if (isExtendedId(first)) {
        NTSTATUS status = STATUS_SUCCESS;
        if (handle->defaultFilterFlags) {
            uint32_t count = ID_29BIT_LAST - ID_29BIT_FIRST + 1;
            status = nuc_id_range(file, mode, ID_29BIT_FIRST, count);
        }
        // The code is stored only after the range succeeded, so a failure keeps the old
        // acceptance.
        if (status == STATUS_SUCCESS) {
            file->code29 = first;
            apply29BitCode(file);
        }
        return status;
    }
    if (!handle->defaultFilterFlags)
        return STATUS_SUCCESS;
    uint32_t count = last - first + 1;  // a reversed range wraps and is refused
    return nuc_id_range(file, mode, first, count);
}

// Unlike orvekcanIdEnable, this keeps to the given range for 29-bit identifiers and leaves the
// acceptance code alone.
NTSTATUS orvekcanIdRegion(FILE_CONTEXT* file, uint32_t identifier, uint32_t& count)
{
    ocb* handle = file->handle;
    if (!handle) {
        count = 0;
        return STATUS_INVALID_HANDLE;
    }
    return nuc_id_range(file, rangeMode(*handle, identifier), identifier & ~kDisableBit, count);
}

NTSTATUS orvekcanSet29BitMask(FILE_CONTEXT* file, uint32_t mask)
{
    if (!file->handle)
        return STATUS_INVALID_HANDLE;
    // The pair is rebuilt from the stored code, so mask and code may arrive in either order.
    file->mask29 = mask;
    apply29BitCode(file);
    return STATUS_SUCCESS;
}

}  // namespace phantbus
