#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/frame_store.h"
#include "processing/log_view_store.h"

// Bookmarks: marked frames with their remarks, kept next to the marks of
// the frame store that shows them, and their files (.qrmbm).
namespace logview {

struct Bookmark {
    std::int32_t loadIndex = 0;
    // The frame's row; a hidden bookmark holds the one's complement of its last row.
    std::int32_t row = 0;
    std::int32_t listPosition = -1;
    std::string remark;
};

class CBookmarkStore final : public processing::BookmarkRows {
public:
    void Attach(CFrameStore* store);
    CFrameStore* Store() const { return store_; }
    void RemoveAll();
    // Live acquisition keeps marks only; stop and pause rebuild the list.
    void SetAcquisitionMode(bool running);
    void SetModeAndClear(bool marksOnly);
    bool GetModeFlag() const { return marksOnly_; }
    std::int32_t GetBookmarkCount() const { return static_cast<std::int32_t>(bookmarks_.size()); }
    std::int32_t GetListCount();
    Bookmark* GetListItem(std::int32_t position);
    Bookmark* FindByRow(std::int32_t row);
    Bookmark* FindByIndex(std::int32_t loadIndex);
    Bookmark* Toggle(std::int32_t value, bool byIndex);
    Bookmark* ToggleRow(std::int32_t row) { return Toggle(row, false); }
    bool SetRow(std::int32_t loadIndex, std::int32_t row) override;
    bool ResetRows() override;
    std::vector<std::int32_t> BookmarkedIndexes() const override;
    std::int32_t FindNext(std::int32_t row, bool forward);
    void ClearAll();
    void UnmarkAll();
    bool HasRemarks();
    // Frame, time, identifier, length and remark of a listed bookmark.
    Bookmark* GetRowTexts(std::int32_t position, std::array<std::string, 5>& texts, bool linMode);
    void Load(const std::string& path, bool hide);
    void Save(const std::string& path) const;

private:
    void rebuildList();

    CFrameStore* store_ = nullptr;
    bool marksOnly_ = false;
    bool listDirty_ = true;
    std::map<std::int32_t, std::unique_ptr<Bookmark>> bookmarks_;
    std::vector<Bookmark*> list_;
};

// One line of a bookmark file: "%10d\t%-30s" and CR LF.
std::string FormatBookmarkLine(std::int32_t loadIndex, const std::string& remark);
// A line of a bookmark file read back: the index as atoi reads it, the
// remark after the first tab, trimmed; false for an index that no frame can
// have (negative or beyond 32 bits).
bool ParseBookmarkLine(const std::string& line, std::int32_t& loadIndex, std::string& remark, bool& hasRemark);

}  // namespace logview
