#pragma once

#include <cstdint>

#include <QString>

#include "vylan/vylan.h"

// One bit-rate choice of a CAN net: a display name plus the VYLAN
// library's extended bit-rate record, which is what canSetBaudrateX takes.
// A plain value, copied freely.
class BitrateSetting {
public:
    enum Mode : std::int16_t {
        Unset = VYLAN_BITRATE_MODE_NONE,
        Index = VYLAN_BITRATE_MODE_INDEX,
        Btr = VYLAN_BITRATE_MODE_BTR,
        Btv = VYLAN_BITRATE_MODE_TIMING,
        Num = VYLAN_BITRATE_MODE_NUMERIC,
        None = 255,  // no bit rate chosen
    };

    BitrateSetting() = default;
    // A setting from a stored extended record (snapshot files).
    BitrateSetting(const QString& name, const BitrateSettingRecord& record) : name_(name), record_(record) { }

    // 0x7FFFFFFF gives the unset setting; bit 31 a register value (Btr);
    // bit 29 a rate in bit/s (Num, only bit 29 cleared); anything else a
    // table index taken as it stands.
    static BitrateSetting fromBaud(const QString& name, std::uint32_t word);
    static BitrateSetting fromIndex(const QString& name, std::uint32_t nominal, std::uint32_t data);
    static BitrateSetting fromNumeric(const QString& name, std::uint32_t nominal, std::uint32_t data);
    // The stored text form of toText, or a decimal bit-rate word; a text
    // that cannot be read gives the unset setting.
    static BitrateSetting fromText(const QString& name, const QString& text);

    QString toText() const;
    QString description() const;
    // The 32-bit word of canSetBaudrate (0x7FFFFFFF for an invalid setting).
    std::uint32_t vylanBaud() const;

    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    Mode mode() const { return static_cast<Mode>(record_.mode); }
    const BitTiming& nominalTiming() const { return record_.nominal.timing; }
    const BitTiming& dataTiming() const { return record_.data.timing; }
    std::uint32_t nominalValue() const { return record_.nominal.value; }
    std::uint32_t dataValue() const { return record_.data.value; }

    bool isValid() const;
    bool isFd() const { return (record_.flags & VYLAN_BITRATE_FLAG_FD) != 0; }
    // The word cannot express the setting: it must go to canSetBaudrateX.
    bool needsExtendedSet() const { return isValid() && (isFd() || mode() == Btv); }
    void clear() { record_.mode = None; }
    bool isNone() const { return record_.mode == None; }

    // The record handed unchanged to canSetBaudrateX.
    const BitrateSettingRecord* extendedRecord() const { return &record_; }

    // Whether the details a net reports (canIoctl 26) show this setting in force.
    bool matchesDriverBitrate(const BitrateDetails& details) const;

    // Same mode, flags and phase values; the name does not count.
    friend bool operator==(const BitrateSetting& a, const BitrateSetting& b);

private:
    QString name_;
    BitrateSettingRecord record_{};
};

// Bit/s by VYLAN bit-rate table index 0..21.
inline constexpr std::uint32_t kStandardBitrateCount = 22;
extern const std::uint32_t standardBitrates[kStandardBitrateCount];
