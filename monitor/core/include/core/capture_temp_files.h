#pragma once

// The three rotating temporary files in which the capture buffer keeps CAN FD
// payloads beyond 8 bytes, one 64-byte slot per payload. The files are
// unlinked as soon as they are created, so they vanish with their
// descriptors even when the process dies; nothing is ever left behind.
//
// Writing, rotating, opening and closing happen under the capture buffer's
// lock. Reads may come from other threads without it (the frame list and the
// pre-trigger writer read payloads after leaving the lock); they take the
// files' own reader lock, which keeps the descriptors open meanwhile.

#include "core/frame_records.h"

#include <array>
#include <cstdint>
#include <shared_mutex>

class CaptureTempFiles {
public:
    static constexpr uint32_t kFileCount = 3;
    static constexpr uint32_t kSlotSize = 64;
    static constexpr const char* kPrefix = "CF3";

    CaptureTempFiles() = default;
    CaptureTempFiles(const CaptureTempFiles&) = delete;
    CaptureTempFiles& operator=(const CaptureTempFiles&) = delete;
    ~CaptureTempFiles();

    // Creates the three files in the system's temporary folder; on any
    // failure none stays open.
    bool Open();
    void Close();
    bool IsOpen() const { return open_; }

    // A second reader (the pre-trigger writer) may read only while open.
    void SetSecondReaderOpen(bool open);

    // The position at which a file is full and the next one takes over.
    void SetFileLimit(uint32_t bytes) { fileLimit_ = bytes; }
    uint32_t FileLimit() const { return fileLimit_; }

    // Stores min(length, 64) bytes in the next slot; file number 0 when the
    // files are not open or the write failed.
    FdDataRef WritePayload(const uint8_t* data, uint32_t length);

    // Reads length (at most 64) bytes of a payload; a failed read zeroes data
    // and gives false.
    bool ReadPayload(bool secondReader, const FdDataRef& ref, uint8_t* data, uint32_t length) const;

    // Drops every stored payload (the files are emptied) unless the files are
    // in use; the next payload goes to the start of the first file.
    void Restart();

    // While in use, files grow past their limit instead of rotating.
    void BeginUse() { ++useCount_; }
    void EndUse() { useCount_ = useCount_ > 0 ? useCount_ - 1 : 0; }
    int32_t UseCount() const { return useCount_; }

private:
    void CloseDescriptors();
    void Rotate();

    mutable std::shared_mutex descriptorLock_;  // readers against Open and Close
    std::array<int, kFileCount> fds_{-1, -1, -1};
    bool open_ = false;
    bool secondReaderOpen_ = false;
    uint16_t currentFile_ = 0;
    uint32_t writePosition_ = 0;
    uint32_t fileLimit_ = 2 * kSlotSize;
    int32_t useCount_ = 0;
};
