#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/curve_config.h"

// The records of a snapshot file, little-endian and packed. Each has its
// size, its encoder and its decoder here and nowhere else.

inline constexpr std::size_t kSnapshotHeaderSize = 96;
inline constexpr std::size_t kSnapshotHeaderSizeV2 = 32;
inline constexpr std::size_t kSnapshotHeaderSizeV1 = 24;
inline constexpr std::size_t kSnapshotCurveRecordSize = 1096;
inline constexpr std::size_t kSnapshotCurveRecordV1Size = 840;
inline constexpr std::size_t kCustomAxisRecordSize = 32;

struct SnapshotHeader {
    std::uint32_t type = 0xFFFFFFFF;
    std::uint32_t headerSize = kSnapshotHeaderSize;
    double runStart = 0.0;
    double latestRunTime = 0.0;
    std::uint32_t plotSize = 0;
    std::uint32_t curveCount = 0;
    std::array<CustomAxisSetting, 2> axes{};
};
void encodeSnapshotHeader(const SnapshotHeader& header, std::uint8_t* out);  // 96 bytes
// size bytes (24, 32 or 96); fields beyond them keep their defaults.
SnapshotHeader decodeSnapshotHeader(const std::uint8_t* in, std::size_t size);

struct SnapshotCurveRecord {
    std::uint32_t recordType = 0;
    std::uint32_t recordSize = kSnapshotCurveRecordSize;
    std::string colorName;  // at most 19 bytes
    std::string bitrateName;  // at most 202 bytes
    std::string netText;  // at most 32 bytes
    std::string name;  // at most 255 bytes
    std::int32_t net = -1;
    std::uint32_t bitrateWord = 0xFFFFFFFF;
    std::uint32_t canId = 0;
    std::int32_t pos = 1;
    std::int32_t dataType = 0;
    std::uint32_t maskLow = 0xFFFFFFFF;
    std::int32_t byteOrder = -1;
    double scale = 1.0;
    double offset = 0.0;
    std::string unit;  // at most 255 bytes
    std::int32_t style = 0;
    std::int32_t enable = 0;
    std::uint32_t count = 0;
    std::uint32_t flags = 0;
    double valueMin = 0.0;
    double valueMax = 0.0;
    double rawMin = 0.0;
    double rawMax = 0.0;
    std::int32_t axis = 0;
    std::uint32_t maskHigh = 0xFFFFFFFF;
    std::array<std::uint8_t, 24> bitrateRecord{};
};
inline constexpr std::uint32_t kSnapshotRangesValid = 0x1;
inline constexpr std::uint32_t kSnapshotNamesValid = 0x2;
inline constexpr std::uint32_t kSnapshotIdHex = 0x4;
inline constexpr std::uint32_t kSnapshotMaskDecimal = 0x8;

void encodeSnapshotCurveRecord(const SnapshotCurveRecord& record, std::uint8_t* out);  // 1096 bytes
SnapshotCurveRecord decodeSnapshotCurveRecord(const std::uint8_t* in);
// The oldest layout (840 bytes): the fields it has, enable on, flags 0.
SnapshotCurveRecord decodeSnapshotCurveRecordV1(const std::uint8_t* in);
