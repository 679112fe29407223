/*
 * Writes the send list as tab-separated text, one line per row, and reads such text or saved
 * frames back into rows. WriteSendListFile formats the whole list in memory before writing it, and
 * ReadSendListFile loads the whole file before ParseSendList splits it into lines. A row's number
 * is its position in the vector, and row 0 is the batch row, of which only cycle and check are
 * kept. Formatting takes the frame kind and length from the packed length byte, so BuildLengthByte
 * must have run on the other rows.
 */
#include "send_list/send_list_file.h"

#include "processing/saved_frame_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sendlist {

namespace {

const std::string kRule = "[--] " + std::string(46, '-') + "\r\n";

// Frame kind and DAR mark come from the packed bytes, but the bit rate switch and counter from the
// entry's own fields. The order is fixed: an FD row with mark and counter mode 3 gives
// "dF-B-c16LE". No letters at all give one space, like the other blank fields.
std::string fileAttributeLetters(const SendListEntry& entry)
{
    std::string letters;
    const std::uint8_t len = entry.frame.len;
    if (len & kLenDarMark)
        letters += "d";
    if (entry.frame.id & kIdFlag29Bit)
        letters += "L";
    if (len & kLenFd) {
        letters += "F";
        if (entry.noBrs)
            letters += "-B";
    } else if (len & kLenRemote) {
        letters += "R";
    }
    letters += CounterLetters(entry.counterMode);
    return letters.empty() ? " " : letters;
}

// Writes the byte count, not the code: an FD row with code 11 gives 20.
unsigned fileLength(const SendListEntry& entry)
{
    const std::uint8_t code = entry.frame.len & kLenDlcMask;
    return (entry.frame.len & kLenFd) ? FdCodeLength(code) : code;
}

SendListEntry entryFromLine(const CapturedFrame& frame, const FrameTimeRecord& time,
                            const processing::SendAttributes& attributes, const std::string& description)
{
    SendListEntry entry;
    entry.cycleMs = attributes.cycle;
    entry.is29Bit = attributes.ext29 != 0;
    entry.isFd = attributes.fd != 0;
    entry.isRtr = attributes.remote != 0 && !entry.isFd;
    entry.noBrs = entry.isFd && attributes.noBitrateSwitch != 0;
    entry.darMark = attributes.dFlag != 0;
    // The parser counts modes from 0 and reports separately whether one was set, while in an entry
    // 0 means no counter. So "-c8" becomes mode 1.
    entry.counterMode = attributes.counterSet ? static_cast<int>(attributes.counterMode) + 1 : 0;
    entry.description = description;
    entry.frame = frame;
    // The low five bits, length code and remote mark, are kept from the parsed frame; the higher
    // flags are set anew from the attributes.
    entry.frame.len = static_cast<std::uint8_t>((frame.len & 0x1F) | (entry.isFd ? kLenFd : 0) |
                                                (entry.noBrs ? kLenNoBrs : 0) | (entry.darMark ? kLenDarMark : 0));
    entry.lengthFlags = time.flags;
    entry.checked = attributes.batchMark != 0;
    entry.cyclicOn = attributes.cyclicMark != 0;
    return entry;
}

}  // namespace

std::string FormatSendListLine(int row, const SendListEntry& entry)
{
    char buffer[64];
    std::string line;
    line.reserve(300);
    std::snprintf(buffer, sizeof buffer, "%12ld\t", static_cast<long>(row));
    line += buffer;
    line += entry.checked ? "b" : "";
    line += entry.cyclicOn && row > 0 ? "c" : "";
    line += " \t \t \t";
    std::snprintf(buffer, sizeof buffer, "%15d\t", static_cast<int>(entry.cycleMs));
    line += buffer;
    // The batch row gets a fixed zero frame, whatever its entry holds, so that its line has the
    // same fields as the others.
    if (row == 0) {
        line += " \t         0\t00000000\t \t  0\t";
        for (int i = 0; i < 64; ++i)
            line += "00\t";
        return line + "\r\n";
    }
    // The description is appended directly, so the 64-byte buffer does not limit its length.
    line += entry.description.empty() ? std::string(" ") : entry.description;
    const std::uint32_t id = entry.frame.id & 0x1FFFFFFF;
    std::snprintf(buffer, sizeof buffer, "\t%10d\t%08X\t", static_cast<int>(id), id);
    line += buffer;
    line += fileAttributeLetters(entry);
    std::snprintf(buffer, sizeof buffer, "\t%3d\t", static_cast<int>(fileLength(entry)));
    line += buffer;
    // All data bytes are written regardless of the length, so bytes beyond it survive saving.
    for (const std::uint8_t byte : entry.frame.data) {
        std::snprintf(buffer, sizeof buffer, "%02X\t", byte);
        line += buffer;
    }
    return line + "\r\n";
}

std::string FormatSendListFile(const std::vector<SendListEntry>& rows)
{
    std::string text = kRule + "[--] Lumora Send List\r\n" + kRule;
    for (std::size_t row = 0; row < rows.size(); ++row)
        text += FormatSendListLine(static_cast<int>(row), rows[row]);
    return text;
}

bool WriteSendListFile(const std::string& path, const std::vector<SendListEntry>& rows, std::string& error)
{
    // Binary mode keeps the "\r\n" endings from being translated. An existing file is emptied
    // here, before the new text is written.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    const std::string text = FormatSendListFile(rows);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose may change errno, so the cause of a failed write is kept. Closing is checked too
    // because buffered text may only reach the disk then.
    const int savedErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = std::strerror(written ? errno : savedErrno);
        return false;
    }
    return true;
}

SendListReadResult ParseSendList(const std::string& contents)
{
    SendListReadResult result;
    result.ok = true;
    // The batch row exists from the start, so text without one, such as saved frames or an empty
    // string, still yields a valid list.
    result.rows.emplace_back();
    bool imported = false;
    int row = 0;
    std::size_t start = 0;
    // The limit counts the batch row too. Lines after it is reached are ignored without an error.
    while (start < contents.size() && row < kMaxRows) {
        std::size_t end = contents.find('\n', start);
        if (end == std::string::npos)
            end = contents.size();
        // A whole line, however long: the parser refuses one over its limit
        // instead of reading its pieces as frames.
        const std::string_view line(contents.data() + start, end - start);
        start = end + 1;
        CapturedFrame frame{};
        FrameTimeRecord time{};
        processing::SendAttributes attributes{};
        std::string description;
        // The parser gets the address of row and can move it on, as it must for saved frames,
        // which start at row 1. A refused line is skipped and adds no row.
        if (!processing::ParseSavedFrameLine(line, &imported, &row, &frame, &time, &attributes, &description, nullptr,
                                             0))
            continue;
        SendListEntry entry = entryFromLine(frame, time, attributes, description);
        if (row == 0) {
            SendListEntry& batch = result.rows[0];
            batch.cycleMs = entry.cycleMs;
            // Either mark on the batch line switches the batch repetition on.
            batch.checked = entry.checked || entry.cyclicOn;
        } else {
            result.rows.push_back(std::move(entry));
        }
        ++row;
    }
    result.imported = imported;
    return result;
}

SendListReadResult ReadSendListFile(const std::string& path)
{
    SendListReadResult result;
    if (path.empty()) {
        result.error = "no file name";
        return result;
    }
    std::error_code ignored;
    // Opening a directory as a stream can succeed on some platforms and fail only on reading, so
    // it is ruled out first. A missing path is no directory and is reported by the open below.
    if (std::filesystem::is_directory(path, ignored)) {
        result.error = std::strerror(EISDIR);
        return result;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        result.error = std::strerror(errno);
        return result;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    // An empty file sets the fail bit of contents, not of file, so it is parsed and gives just the
    // batch row.
    if (file.bad()) {
        result.error = "read error";
        return result;
    }
    return ParseSendList(contents.str());
}

}  // namespace sendlist
