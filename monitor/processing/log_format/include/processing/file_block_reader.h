#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace processing {

// A file read through one block of 1 MiB, so that a walk through it makes
// a system call per block rather than per record. Bytes that continue the
// block are read on from where the file stands, which serves pipes too and
// picks up what a writer appended since a short read; a look-up elsewhere
// starts the block anew with a read of 64 KiB, so that rows at scattered
// places do not each cost a whole block.
class FileBlockReader {
public:
    FileBlockReader() = default;
    ~FileBlockReader();
    FileBlockReader(const FileBlockReader&) = delete;
    FileBlockReader& operator=(const FileBlockReader&) = delete;

    // Opens the file for reading; false with the system's reason in message.
    bool Open(const std::filesystem::path& path, std::string* message = nullptr);
    void Close();

    // Makes up to count bytes (at most 1 MiB) from offset lie in the block;
    // returns how many of them the file holds.
    std::size_t Load(std::uint64_t offset, std::size_t count);
    // The bytes at offset, of those the last Load made available.
    const std::uint8_t* At(std::uint64_t offset) const { return block_.get() + (offset - blockStart_); }
    // Copies size bytes from offset; false when the file holds fewer.
    bool ReadAt(std::uint64_t offset, void* out, std::size_t size);

private:
    int fd_ = -1;
    // Allocated on the first read, so that a file never read costs no block.
    std::unique_ptr<std::uint8_t[]> block_;
    std::uint64_t blockStart_ = 0;
    std::size_t blockFill_ = 0;
};

}  // namespace processing
