#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/frame_records.h"
#include "dbc/dbc_database.h"

// A parsed DBC database made ready for decoding frames fast: per message
// its texts and groups, per signal where it sits in the first 8 data bytes.
namespace plugins::dbc {

inline constexpr std::uint32_t kSignedFlag = 1;
inline constexpr std::uint32_t kScaledFlag = 2;
inline constexpr std::uint32_t kFractionalFlag = 4;
inline constexpr std::size_t kMaxDecodedSignals = 100;

struct Extraction {
    bool valid = false;
    std::uint32_t shift = 0;
    std::uint64_t mask = 0;
    std::uint8_t bytesNeeded = 0;
    std::uint32_t flags = 0;
};

struct SignalInfo {
    const DbcSignal* signal = nullptr;
    Extraction extraction;
    std::string_view name;  // the signal's texts, measured once
    std::string_view unit;
};

struct GroupInfo {
    const DbcSignalGroup* group = nullptr;
    std::vector<SignalInfo> signals;
    std::size_t longestName = 0;
    bool motorola = false;
};

struct MessageInfo {
    const DbcMessage* message = nullptr;
    std::string displayName;  // the comment, else the name
    std::string idText;
    std::string senderText;
    std::size_t largestSignalCount = 0;
    std::vector<GroupInfo> groups;
    SignalInfo multiplexor;
};

// Kinds of a decoded value.
enum class Kind : std::uint32_t { Unsigned = 0, Signed = 1, Float = 2, Double = 3, Missing = 4 };

struct DecodedSignal {
    const SignalInfo* info = nullptr;
    Kind kind = Kind::Missing;
    Kind rawKind = Kind::Missing;
    std::int64_t integer = 0;  // kinds 0 and 1
    double real = 0;  // kinds 2 and 3
    std::int64_t raw = 0;  // after sign extension
    const char* valueText = nullptr;  // the value description, if any
};

class PreparedDatabase {
public:
    PreparedDatabase() = default;
    ~PreparedDatabase();
    PreparedDatabase(const PreparedDatabase&) = delete;
    PreparedDatabase& operator=(const PreparedDatabase&) = delete;

    // Takes the database over; false when memory ran out (then nothing is kept).
    bool Prepare(DbcDatabase* database);
    void Free();
    bool IsLoaded() const { return database_ != nullptr; }

    // A decodable message by frame identifier (bit 29 for 29-bit), or null.
    const MessageInfo* Decodable(std::uint32_t key) const;
    bool IsUnsupported(std::uint32_t key) const;

    // The group a frame selects (by its multiplexor), or null.
    static const GroupInfo* SelectGroup(const MessageInfo& message, const CapturedFrame& frame);
    // Decodes the group's signals (at most 100) into out; returns the count.
    static std::size_t Decode(const MessageInfo& message, const GroupInfo& group, const CapturedFrame& frame,
                              DecodedSignal* out);

private:
    DbcDatabase* database_ = nullptr;
    std::vector<MessageInfo> messages_;
    // Message index + 1 by 11-bit identifier (0: none), the frequent case
    // spared the hashing.
    std::vector<std::uint32_t> standardDecodable_;
    std::unordered_map<std::uint32_t, std::size_t> decodable_;
    std::unordered_map<std::uint32_t, std::size_t> unsupported_;
};

// The bytes a frame carries by its len byte (remote frames none).
std::uint32_t FrameDataBytes(std::uint8_t len);

// "%10s", "%10I64u %s" ... of a decoded signal; empty for a missing one.
// Returns the length of the text.
std::size_t FormatValueText(const DecodedSignal& decoded, char* out, std::size_t size);
// "[ 12 34 ] 4660" ...; "[too short]" for a missing one.
void FormatRawText(const DecodedSignal& decoded, bool withComment, char* out, std::size_t size);

}  // namespace plugins::dbc
