/*
 * Keeps fixed-size blocks by load index, spread over temporary files that Write creates on demand
 * and Finish trims.
 */
#include "plugin_memory_files.h"

namespace processing {

void PluginMemoryFiles::Reset(std::uint32_t size)
{
    files_.clear();
    size_ = size;
    records_ = 0;
}

bool PluginMemoryFiles::Write(std::uint32_t loadIndex, const std::uint8_t* block)
{
    if (size_ == 0)
        return false;
    const std::size_t number = loadIndex / kRowsPerFile;
    // Index 25,000,000 belongs to file 2, so files 0 to 2 must exist; its block starts at
    // 5,000,000 times the block size.
    while (files_.size() <= number) {
        auto file = std::make_unique<TempRecordFile>();
        if (!file->Create() || !file->SetLength(std::uint64_t{kRowsPerFile} * size_))
            return false;
        files_.push_back(std::move(file));
    }
    if (!files_[number]->Write(std::uint64_t{loadIndex % kRowsPerFile} * size_, block, size_))
        return false;
    if (loadIndex + std::uint64_t{1} > records_)
        records_ = loadIndex + std::uint64_t{1};
    return true;
}

bool PluginMemoryFiles::Read(std::uint32_t loadIndex, std::uint8_t* block) const
{
    const std::size_t number = loadIndex / kRowsPerFile;
    if (size_ == 0 || loadIndex >= records_ || number >= files_.size())
        return false;
    return files_[number]->Read(std::uint64_t{loadIndex % kRowsPerFile} * size_, block, size_);
}

void PluginMemoryFiles::Finish()
{
    if (files_.empty())
        return;
    // With 23,000,000 records in three files, the last one keeps 3,000,000 blocks.
    const std::uint64_t lastRows = records_ - std::uint64_t{kRowsPerFile} * (files_.size() - 1);
    files_.back()->SetLength(lastRows * size_);
}

}  // namespace processing
