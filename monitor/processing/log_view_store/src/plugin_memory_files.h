#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "temp_record_file.h"

namespace processing {

// The plug-in private memory of every loaded row, by load index: a fixed
// block per row in temporary files of 10,000,000 rows each, so a row's
// block is found by multiplication.
class PluginMemoryFiles {
public:
    static constexpr std::uint32_t kRowsPerFile = 10000000;

    // Drops every file; blocks of size bytes from now on.
    void Reset(std::uint32_t size);
    std::uint32_t Size() const { return size_; }
    bool Write(std::uint32_t loadIndex, const std::uint8_t* block);
    bool Read(std::uint32_t loadIndex, std::uint8_t* block) const;
    // After the last file: the last temporary file keeps only its rows.
    void Finish();

private:
    std::vector<std::unique_ptr<TempRecordFile>> files_;
    std::uint32_t size_ = 0;
    std::uint64_t records_ = 0;
};

}  // namespace processing
