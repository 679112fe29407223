#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace processing {

// One binary output file of the log writer. Opening never empties a file:
// the writer opens every file of a run first and empties them only when all
// of them are open. An exclusive advisory lock keeps a second writer of the
// suite from writing the same file at the same time.
class LogOutputFile {
public:
    LogOutputFile() = default;
    ~LogOutputFile();
    LogOutputFile(const LogOutputFile&) = delete;
    LogOutputFile& operator=(const LogOutputFile&) = delete;

    // On failure error holds the file name and the reason.
    bool open(const std::string& path, bool append, std::string& error);
    bool empty(std::string& error);
    // Cuts the file back to the size it had when it was opened.
    bool restoreOpeningSize(std::string& error);
    bool write(const std::uint8_t* bytes, std::size_t size, std::string& error);
    bool close(std::string& error);

    bool isOpen() const { return fd_ >= 0; }
    bool existedBefore() const { return existedBefore_; }
    const std::string& path() const { return path_; }

private:
    std::string describe(const char* what) const;

    int fd_ = -1;
    bool existedBefore_ = false;
    bool regular_ = false;
    off_t openingSize_ = 0;
    std::string path_;
};

}  // namespace processing
