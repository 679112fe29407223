/*
 * Keeps captured payloads in a ring of anonymous temp files, cut into slots of kSlotSize bytes.
 * WritePayload appends a slot and returns a reference made of file number and offset, which
 * ReadPayload later turns back into bytes. Open must succeed before either does any work.
 * descriptorLock_ keeps descriptors from being opened or closed while a reader is using them.
 */
#include "core/capture_temp_files.h"

#include "win/temp_file.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <unistd.h>

CaptureTempFiles::~CaptureTempFiles()
{
    Close();
}

bool CaptureTempFiles::Open()
{
    if (open_)
        return true;
    std::unique_lock lock(descriptorLock_);
    for (int& fd : fds_) {
        fd = win::CreateAnonymousTempFile(kPrefix);
        if (fd < 0) {
            // One failure undoes the whole set, so open_ is only true with every file available.
            CloseDescriptors();
            return false;
        }
    }
    open_ = true;
    currentFile_ = 0;
    writePosition_ = 0;
    return true;
}

void CaptureTempFiles::Close()
{
    std::unique_lock lock(descriptorLock_);
    CloseDescriptors();
}

// Both callers already hold descriptorLock_ exclusively, so it must not be taken again here.
void CaptureTempFiles::CloseDescriptors()
{
    for (int& fd : fds_) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    open_ = false;
    secondReaderOpen_ = false;
    currentFile_ = 0;
    writePosition_ = 0;
}

void CaptureTempFiles::SetSecondReaderOpen(bool open)
{
    std::unique_lock lock(descriptorLock_);
    // Cannot become true before Open, and closing clears it, so it has to be set again after a
    // reopen.
    secondReaderOpen_ = open && open_;
}

FdDataRef CaptureTempFiles::WritePayload(const uint8_t* data, uint32_t length)
{
    if (!open_)
        return FdDataRef{};
    uint8_t slot[kSlotSize] = {};
    std::memcpy(slot, data, std::min(length, kSlotSize));
    // A failed or short write leaves writePosition_ alone, so the next payload reuses this slot.
    if (pwrite(fds_[currentFile_], slot, kSlotSize, writePosition_) != static_cast<ssize_t>(kSlotSize))
        return FdDataRef{};
    const FdDataRef ref{static_cast<uint16_t>(currentFile_ + 1), 0, writePosition_};
    writePosition_ += kSlotSize;
    // While useCount_ is above zero the file grows past fileLimit_ instead of moving on, because
    // rotating would start overwriting older slots.
    if (writePosition_ >= fileLimit_ && useCount_ == 0)
        Rotate();
    return ref;
}

void CaptureTempFiles::Rotate()
{
    currentFile_ = static_cast<uint16_t>((currentFile_ + 1) % kFileCount);
    writePosition_ = 0;
}

bool CaptureTempFiles::ReadPayload(bool secondReader, const FdDataRef& ref, uint8_t* data, uint32_t length) const
{
    length = std::min(length, kSlotSize);
    std::shared_lock lock(descriptorLock_);
    const bool readable =
        open_ && (!secondReader || secondReaderOpen_) && ref.fileNumber >= 1 && ref.fileNumber <= kFileCount;
    if (readable && pread(fds_[ref.fileNumber - 1], data, length, ref.offset) == static_cast<ssize_t>(length))
        return true;
    // The caller gets zeros rather than stale bytes, for instance when Restart has cut off the
    // slot behind an old reference.
    std::memset(data, 0, length);
    return false;
}

void CaptureTempFiles::Restart()
{
    if (!open_ || useCount_ > 0)
        return;
    for (int fd : fds_) {
        // Failing to shrink only costs disk space until the next restart.
        [[maybe_unused]] const int result = ftruncate(fd, 0);
    }
    currentFile_ = 0;
    writePosition_ = 0;
}
