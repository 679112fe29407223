#pragma once

#include "send_list/send_list_entry.h"

#include <string>
#include <vector>

// The send-list file (.qrmsl, .linsl): a three-line header, then one
// tab-separated line per row, the batch row first, CR LF line ends and the
// bytes written as they are. The reader also takes saved-frames files and
// text logs, whose frames become batch members from row 1.
namespace sendlist {

// The line of one row, CR LF included.
std::string FormatSendListLine(int row, const SendListEntry& entry);
// The whole file of rows (row 0 the batch row).
std::string FormatSendListFile(const std::vector<SendListEntry>& rows);

// Writes the rows to path; false with the reason in error.
bool WriteSendListFile(const std::string& path, const std::vector<SendListEntry>& rows, std::string& error);

struct SendListReadResult {
    bool ok = false;
    std::string error;  // why the file could not be read
    bool imported = false;  // a saved-frames file or a text log
    std::vector<SendListEntry> rows;  // row 0 the batch row; at most kMaxRows
};

// Reads a file. A file that cannot be read gives ok false and no rows.
SendListReadResult ReadSendListFile(const std::string& path);
// Reads the contents of a file already in memory.
SendListReadResult ParseSendList(const std::string& contents);

}  // namespace sendlist
