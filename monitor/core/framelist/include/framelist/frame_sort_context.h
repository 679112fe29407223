#pragma once

// How the frame list orders the rows of a stable store by a column: raw frame
// values for the numeric columns, the displayed texts for the others, read
// as text, number or hexadecimal number as the user chose per column.

#include "core/frame_store.h"
#include "framelist/frame_columns.h"

#include <array>
#include <cstdint>
#include <string>

namespace framelist {

constexpr int kMaxListColumns = 57;

enum SortType : std::uint8_t { kSortText = 0, kSortNumber = 1, kSortHex = 2 };

class CMonitorSortContext final : public CFrameSortContext {
public:
    // The sort type the user chose for each column (header menu).
    std::array<std::uint8_t, kMaxListColumns> chosenTypes{};

    void SetOptions(const FrameColumnOptions& options) { options_ = options; }

    std::int32_t GetColumnCount() override { return kStandardColumns; }
    bool IsTextColumn(std::int32_t column) override;
    std::int32_t Compare(std::int32_t column, const CapturedFrame& frameA, const FrameTimeRecord& timeA,
                         const std::uint8_t* pluginMemoryA, const CapturedFrame& frameB, const FrameTimeRecord& timeB,
                         const std::uint8_t* pluginMemoryB) override;
    bool CommitColumnType(std::int32_t column, bool& isText) override;
    std::uint64_t GetSortKey(std::int32_t column, const CapturedFrame& frame, const FrameTimeRecord& time,
                             const std::uint8_t* pluginMemory) override;

private:
    const char* cellText(std::int32_t column, const CapturedFrame& frame, const FrameTimeRecord& time,
                         FrameCells& cells, std::string& eventText);

    FrameColumnOptions options_;
    std::array<std::uint8_t, kMaxListColumns> typesInEffect_{};
    FrameCells cellsA_, cellsB_;
    std::string eventA_, eventB_;
};

// Compares two cell texts by a sort type: -1, 0 or 1.
std::int32_t CompareTexts(const char* a, const char* b, SortType type);

}  // namespace framelist
