/*
 * A sort context that adds no ordering of its own: it declares no column as text, and Compare
 * treats any two rows as equal.
 */
#pragma once

#include "core/frame_store.h"

namespace processing::test {

// Orders by the columns the store keys itself; text columns by nothing.
class PlainSortContext final : public CFrameSortContext {
public:
    std::int32_t GetColumnCount() override { return 17; }
    bool IsTextColumn(std::int32_t) override { return false; }
    std::int32_t Compare(std::int32_t, const CapturedFrame&, const FrameTimeRecord&, const std::uint8_t*,
                         const CapturedFrame&, const FrameTimeRecord&, const std::uint8_t*) override
    {
        return 0;
    }
    bool CommitColumnType(std::int32_t, bool& isText) override
    {
        isText = false;
        return false;
    }
    std::uint64_t GetSortKey(std::int32_t, const CapturedFrame&, const FrameTimeRecord&, const std::uint8_t*) override
    {
        // The same key for each row, so a column keyed through this context gives no order.
        return 0;
    }
};

}  // namespace processing::test
