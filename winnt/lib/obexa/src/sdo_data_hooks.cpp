/*
 * Moves transfer bytes through a callback when there is one, else by memcpy; a callback is not
 * told the offset, so the engines must call in data order.
 */
#include "sdo_data_hooks.h"

#include <cstring>

namespace obexa::sdo {

bool UploadSink::put(const uint8_t* bytes, int32_t count, int32_t offset) const
{
    // Returning early keeps a null buffer_ out of memcpy.
    if (count <= 0) {
        return true;
    }
    if (consumer_ != nullptr) {
        return consumer_(bytes, count, user_) == 0;
    }
    std::memcpy(buffer_ + offset, bytes, static_cast<size_t>(count));
    return true;
}

bool DownloadSource::fill(uint8_t* bytes, int32_t count, int32_t offset) const
{
    if (count <= 0) {
        return true;
    }
    if (provider_ != nullptr) {
        return provider_(bytes, count, user_) == 0;
    }
    std::memcpy(bytes, data_ + offset, static_cast<size_t>(count));
    return true;
}

}  // namespace obexa::sdo
