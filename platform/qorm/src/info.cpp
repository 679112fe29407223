/*
 * Copies as much of a zeroed, version-stamped record as the caller's buffer holds; two bytes are
 * enough for the version.
 */
#include "qorm/qorm.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

extern "C" int32_t qormInfo(void* buffer, int32_t size)
{
    if (!buffer || size < 0) {
        errno = EINVAL;
        return -1;
    }
    QormInfo info{};
    info.version = QORM_VERSION;
    const int32_t filled = std::min<int32_t>(size, sizeof info);
    std::memcpy(buffer, &info, static_cast<size_t>(filled));
    return filled;
}
