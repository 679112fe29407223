/*
 * Helpers that let a test check log files on disk. walkLog opens a file with the record reader and
 * copies each delivered record into a Walk, so the records outlive the reader, together with the
 * result and message that ended the walk. The copied bytes then go to the decoders through
 * headerOf or first, while writeFile and readFile move raw bytes to and from disk.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "processing/log_reader.h"
#include "processing/log_records.h"

namespace processing::test {

inline constexpr ProgramVersion kRunningVersion{8, 73};

// One record as the walk delivered it, copied out of the reader.
struct WalkedRecord {
    std::uint16_t type = 0;
    std::vector<std::uint8_t> bytes;

    // The record must hold at least N bytes. The span points into bytes, so it is valid only while
    // the record lives.
    template <std::size_t N>
    std::span<const std::uint8_t, N> first() const
    {
        return std::span(bytes).template first<N>();
    }
};

struct Walk {
    std::vector<WalkedRecord> records;
    LogReadResult end = LogReadResult::End;
    std::string message;

    std::size_t count(std::uint16_t type) const
    {
        std::size_t n = 0;
        for (const WalkedRecord& r : records)
            n += r.type == type;
        return n;
    }
};

inline Walk walkLog(const std::filesystem::path& path)
{
    Walk walk;
    LogRecordReader reader(kRunningVersion);
    if (!reader.Open(path, &walk.message)) {
        // A file that cannot be opened counts as a walk that ended in an error with no records.
        walk.end = LogReadResult::Error;
        return walk;
    }
    LogReadResult result;
    while ((result = reader.Next()) == LogReadResult::Record) {
        const LogRecordView& r = reader.Record();
        walk.records.push_back({r.type, std::vector<std::uint8_t>(r.bytes, r.bytes + r.size)});
    }
    walk.end = result;
    walk.message = reader.Message();
    return walk;
}

inline LogFileHeader headerOf(const WalkedRecord& record)
{
    return decodeLogFileHeader(record.bytes.data(), record.bytes.size());
}

inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, bool append = false)
{
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace processing::test
