#pragma once

#include <cstdio>
#include <filesystem>

namespace win {

// A file written under a temporary name in the folder of its final name and
// renamed into place once complete: a run killed half-way leaves no cut-off
// file under the final name, and a reader sees the old file or the new one,
// never a mix. Destroyed before it was committed, it removes the temporary.
//
// A symbolic link at the final name is followed, so that the file it points
// to is replaced. A final name that is no regular file (a device, a pipe)
// has no folder entry to replace: it is written directly.
class FinalFile {
public:
    explicit FinalFile(const std::filesystem::path& file);
    ~FinalFile();
    FinalFile(const FinalFile&) = delete;
    FinalFile& operator=(const FinalFile&) = delete;

    // Creates the temporary: empty, or with continueExisting holding a copy
    // of the final file as it is, to write on at its end. False (errno says
    // why) when it cannot be created or the final file cannot be read.
    bool open(bool continueExisting = false);
    // The temporary, buffered; null until open succeeded.
    std::FILE* stream() const { return stream_; }

    // Closes the temporary and renames it to the final name, replacing a
    // file there, whose mode it takes over. False when a write, the close or
    // the rename failed; the temporary is gone either way.
    bool commit();
    // As commit, under name (in the same folder), which must not exist yet.
    // When it does, false with nameTaken(), and the temporary stays for a
    // commit under another name.
    bool commitAsNew(const std::filesystem::path& name);
    bool nameTaken() const { return nameTaken_; }
    // Removes the temporary unwritten.
    void discard();

private:
    bool closeStream();
    bool finish(bool renamed);

    std::filesystem::path target_;
    std::filesystem::path temporary_;  // empty when writing directly or done
    std::FILE* stream_ = nullptr;
    bool writeFailed_ = false;
    bool nameTaken_ = false;
};

}  // namespace win
