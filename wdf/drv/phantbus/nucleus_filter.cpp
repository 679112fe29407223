// A handle's share of the net filter and its acceptance pairs.

#include "nucleus_internal.h"

#include "phantbus/file_context.h"

namespace phantbus {

NTSTATUS nuc_id_range(FILE_CONTEXT* file, uint32_t mode, uint32_t first, uint32_t& count)
{
    ocb* handle = file->handle;
    if (!handle) {
        count = 0;
        return STATUS_INVALID_HANDLE;
    }
    // A closing handle's entries are already gone; new ones would outlive it.
    if (handle->closing) {
        count = 0;
        return STATUS_CANCELLED;
    }
    // What the net completed before the change goes out under the filter it
    // happened under, however late the backend thread would get to it: a
    // handle never sees an event or frame from before it enabled it.
    nuc_deliver_completed(*handle->node);
    const FilterKey key = (mode & FILTER_RX_OBJECT) ? rxObjectKey(*handle->node) : handleKey(*handle);
    return handle->node->filter.applyRange(key, mode, first, count);
}

NTSTATUS nuc_hnd_filter_set(FILE_CONTEXT* file, uint32_t code, uint32_t mask, uint32_t kind)
{
    static constexpr uint32_t kWidth[ACCEPT_KINDS] = {ID_11BIT_LAST, 0x1FFFFFFF, 0xFF};
    ocb* handle = file->handle;
    if (!handle)
        return STATUS_INVALID_HANDLE;
    if (kind >= ACCEPT_KINDS)
        return STATUS_INVALID_PARAMETER;
    const uint32_t care = ~mask & kWidth[kind];
    handle->acceptance[kind] = {care, code & care};
    return STATUS_SUCCESS;
}

}  // namespace phantbus
