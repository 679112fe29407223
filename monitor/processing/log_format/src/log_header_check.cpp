/*
 * Decides from the raw bytes whether a log file header can be processed, and explains a refusal in
 * an optional message. The type and program version are tested first. A header with magic is then
 * judged by its format version, while one without must come from an old enough program and have
 * header type zero. The first failed test ends the check.
 */
#include <algorithm>

#include "processing/little_endian.h"
#include "processing/log_reader.h"
#include "processing/text_format.h"

namespace processing {

namespace {

// Returns false in every case, so a caller can set the text and refuse in one statement. A null
// message just drops the text.
bool setMessage(std::string* message, std::string text)
{
    if (message)
        *message = std::move(text);
    return false;
}

}  // namespace

bool CheckLogFileHeader(const std::uint8_t* header, std::size_t size, std::string* message, ProgramVersion running)
{
    using namespace log_header;
    // Clearing first means an accepted header leaves an empty message, not one from an earlier
    // call.
    if (message)
        message->clear();
    if (!header || size < kLogShortHeaderSize)
        return setMessage(message, "CheckLogFileHeader: internal error.");
    const std::uint16_t type = le::getU16(header + kType);
    if (type != kLogRecordHeader && type != kLogRecordLongHeader)
        return setMessage(message, "CheckLogFileHeader: internal error.");

    const std::uint32_t major = le::getU32(header + kProgramMajor);
    const std::uint32_t minor = le::getU32(header + kProgramMinor);
    if (major == 0 || minor == 0 || major == 0xFFFFFFFFu || minor == 0xFFFFFFFFu)
        return setMessage(message, "Invalid version info in header (zero or ones).");

    const std::uint32_t length = le::getU32(header + kLength);
    // Both the stored length and the buffer must reach the long size, since the magic lies past
    // the short header.
    if (length >= kLogHeaderSize && size >= kLogHeaderSize) {
        std::array<std::uint32_t, 4> magic{};
        for (std::size_t i = 0; i < magic.size(); ++i)
            magic[i] = le::getU32(header + kMagic + 4 * i);
        // Four zero words count as no magic and fall through to the rules for old headers.
        if (magic != std::array<std::uint32_t, 4>{}) {
            if (magic != kLogMagic)
                return setMessage(message, "Wrong magic in header.");
            const std::uint32_t formatMajor = le::getU32(header + kFormatMajor);
            const std::uint32_t formatMinor = le::getU32(header + kFormatMinor);
            // The minor number matters only when the major ones are equal. If 5.10 were supported,
            // 5.11 and 6.00 would be newer but 4.99 would not.
            const bool newer =
                formatMajor > kLogFormatMajor || (formatMajor == kLogFormatMajor && formatMinor > kLogFormatMinor);
            // A known magic and a supported format settle the matter, so the header type is not
            // looked at on this path.
            if (!newer)
                return true;
            return setMessage(
                message, formatText("The log file was recorded with a newer\nLumora version: %d.%02d (or above)\n\n"
                                    "This Lumora log file version: %d.%02d\n(This Lumora version: %d.%02d)\n\n"
                                    "You need at least the newer version to process this log file.",
                                    static_cast<int>(formatMajor), static_cast<int>(formatMinor),
                                    static_cast<int>(kLogFormatMajor), static_cast<int>(kLogFormatMinor),
                                    static_cast<int>(running.major), static_cast<int>(running.minor)));
        }
    }

    // From program version 8.23 on a header must carry magic: 8.22 passes this test, 8.23 and 9.01
    // do not.
    if (major > 8 || (major == 8 && minor >= 23))
        return setMessage(message, "Inconsistent header without magic.");
    if (le::getU32(header + kHeaderType) != 0)
        return setMessage(message, "Header type is not zero.");
    return true;
}

}  // namespace processing
