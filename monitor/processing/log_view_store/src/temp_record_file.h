#pragma once

#include <cstddef>
#include <cstdint>

namespace processing {

// A temporary file in the system's temporary folder that loses its name as
// soon as it is created, so it lives exactly as long as its descriptor and
// nothing is left behind, not even after a crash. Records are read and
// written at their offsets without a shared file position.
class TempRecordFile {
public:
    TempRecordFile() = default;
    ~TempRecordFile();
    TempRecordFile(const TempRecordFile&) = delete;
    TempRecordFile& operator=(const TempRecordFile&) = delete;

    bool Create();
    bool IsOpen() const { return fd_ >= 0; }
    bool SetLength(std::uint64_t bytes);
    std::uint64_t Length() const;
    // Whole transfers only: a short read or write fails.
    bool Write(std::uint64_t offset, const void* data, std::size_t size);
    bool Read(std::uint64_t offset, void* data, std::size_t size) const;
    // Copies the first bytes of another file in blocks.
    bool CopyFrom(const TempRecordFile& other, std::uint64_t bytes);

private:
    int fd_ = -1;
};

}  // namespace processing
