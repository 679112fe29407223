// Sorting the static view. Sorting by key is quick and runs under the lock.
// Sorting by a column calls the frame list's comparator, which formats texts
// and may take long: the rows and what the comparator looks at are copied out
// under the lock, sorted without it while intake goes on, and the new order is
// written back under the lock only if nothing re-ordered or dropped the rows
// meanwhile. Rows that arrived during the sort stay after the sorted ones.

#include "core/capture_buffer.h"

#include "capture_static_view.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

struct SortSnapshot {
    std::vector<StaticRow> rows;
    std::vector<CapturedFrame> frames;
    std::vector<FrameTimeRecord> times;
    std::vector<uint8_t> pluginMemory;
    uint32_t pluginMemorySize = 0;

    const uint8_t* PluginMemory(uint32_t row) const
    {
        return pluginMemorySize ? pluginMemory.data() + size_t{row} * pluginMemorySize : nullptr;
    }
};

}  // namespace

void CCaptureBuffer::Sort(int32_t column, bool descending, std::string& /*errorText*/)
{
    CFrameSortContext* context = nullptr;
    {
        Guard guard(lock_);
        if (!staticView_ || !sortContext_)
            return;
        context = sortContext_;
    }
    if (column >= 0 && column < context->GetColumnCount()) {
        SortByColumn(*context, column, descending);
        return;
    }
    Guard guard(lock_);
    if (!staticView_)
        return;
    static_->SortByKey(selectedRow_);
    ++orderVersion_;
    rowsChanged_ = true;
}

void CCaptureBuffer::SortByColumn(CFrameSortContext& context, int32_t column, bool descending)
{
    SortSnapshot snapshot;
    uint64_t version = 0;
    bool hadSelection = false;
    uint32_t selectedKey = 0;
    {
        Guard guard(lock_);
        if (!staticView_)
            return;
        uint32_t count = GetCount();
        snapshot.pluginMemorySize = pluginMemorySize_;
        snapshot.frames.resize(count);
        snapshot.times.resize(count);
        snapshot.pluginMemory.resize(size_t{count} * pluginMemorySize_);
        GetFrames(0, true, snapshot.frames.data(), snapshot.times.data(), snapshot.pluginMemory.data(), nullptr, count,
                  nullptr);
        snapshot.rows = static_->Rows();
        static_->LeaveKeyOrder();
        version = orderVersion_;
        hadSelection = selectedRow_ >= 0 && static_cast<uint32_t>(selectedRow_) < snapshot.rows.size();
        selectedKey = hadSelection ? snapshot.rows[selectedRow_].key : 0;
    }

    std::vector<uint32_t> order(snapshot.rows.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const int32_t result = context.Compare(column, snapshot.frames[a], snapshot.times[a], snapshot.PluginMemory(a),
                                               snapshot.frames[b], snapshot.times[b], snapshot.PluginMemory(b));
        return descending ? result > 0 : result < 0;
    });

    Guard guard(lock_);
    std::vector<StaticRow>& rows = static_->Rows();
    if (version != orderVersion_ || rows.size() < order.size())
        return;  // cleared or re-ordered meanwhile: this order no longer applies
    for (size_t i = 0; i < order.size(); ++i)
        rows[i] = snapshot.rows[order[i]];
    ++orderVersion_;
    static_->FindRowAgain(selectedKey, hadSelection, selectedRow_);
    rowsChanged_ = true;
}
