#pragma once

// How the frame list orders the rows of a stable store by a column: raw frame
// values for the numeric columns, the displayed texts for the others, read
// as text, number or hexadecimal number as the user chose per column.

#include "core/frame_store.h"
#include "framelist/frame_columns.h"
#include "framelist/frame_row_cache.h"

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
    // The active plug-in (none: the standard columns only). Its columns and
    // its texts of "Description" and "Text" are compared as the list shows
    // them, formatted with the private memory kept with each row.
    void SetPlugin(FramePluginColumns* plugin) { plugin_ = plugin; }

    std::int32_t GetColumnCount() override;
    bool IsTextColumn(std::int32_t column) override;
    std::int32_t Compare(std::int32_t column, const CapturedFrame& frameA, const FrameTimeRecord& timeA,
                         const std::uint8_t* pluginMemoryA, const CapturedFrame& frameB, const FrameTimeRecord& timeB,
                         const std::uint8_t* pluginMemoryB) override;
    bool CommitColumnType(std::int32_t column, bool& isText) override;
    std::uint64_t GetSortKey(std::int32_t column, const CapturedFrame& frame, const FrameTimeRecord& time,
                             const std::uint8_t* pluginMemory) override;
    bool GetSortText(std::int32_t column, const CapturedFrame& frame, const FrameTimeRecord& time,
                     const std::uint8_t* pluginMemory, std::optional<std::string>& text) override;
    std::int32_t CompareSortTexts(std::int32_t column, const std::optional<std::string>& a,
                                  const std::optional<std::string>& b) override;

private:
    // One row's texts; a text returned stays valid until the row's next use.
    struct RowTexts {
        FrameCells cells;
        std::string eventText;
        std::vector<PluginCellText> plugin;
    };
    // Null when the row has no text there (a plug-in without texts for it).
    const char* cellText(std::int32_t column, const CapturedFrame& frame, const FrameTimeRecord& time,
                         const std::uint8_t* pluginMemory, RowTexts& row);

    FrameColumnOptions options_;
    FramePluginColumns* plugin_ = nullptr;
    std::array<std::uint8_t, kMaxListColumns> typesInEffect_{};
    RowTexts rowA_, rowB_;
};

// Compares two cell texts by a sort type: -1, 0 or 1.
std::int32_t CompareTexts(const char* a, const char* b, SortType type);

}  // namespace framelist
