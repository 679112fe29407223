/*
 * Keeps the user's bookmarks on top of the marks of a frame store and reads and writes them as
 * text lines. Outside marks-only mode Toggle changes the store's mark and the matching entry of
 * bookmarks_ together, keyed by load index; in marks-only mode only the store knows what is
 * marked. The list for display and navigation is derived from bookmarks_ and rebuilt on demand, so
 * code that changes entries or their rows has to set listDirty_. Attach comes first: without a
 * store Toggle, FindNext and the clearing methods do nothing.
 */
#include "logview/bookmark_store.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "processing/text_log.h"

namespace logview {

namespace {

constexpr std::size_t kLineLimit = 499;

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n\v\f");
    return text.substr(first, last - first + 1);
}

// Texts longer than 63 characters are cut, so this is for short number fields and not for remarks.
std::string format(const char* pattern, auto... values)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

}  // namespace

// Index 42 with the remark "abc" gives eight blanks, "42", a tab, "abc", 27 blanks of padding and
// the line end. Longer remarks are written in full.
std::string FormatBookmarkLine(std::int32_t loadIndex, const std::string& remark)
{
    std::string line = format("%10d", loadIndex) + "\t" + remark;
    if (remark.size() < 30)
        line.append(30 - remark.size(), ' ');
    return line + "\r\n";
}

// Reads what FormatBookmarkLine writes: strtoll skips the leading blanks and stops at the tab.
// Negative indexes and those above INT_MAX are refused.
bool ParseBookmarkLine(const std::string& line, std::int32_t& loadIndex, std::string& remark, bool& hasRemark)
{
    errno = 0;
    const long long value = std::strtoll(line.c_str(), nullptr, 10);
    if (errno == ERANGE || value < 0 || value > INT_MAX)
        return false;
    loadIndex = static_cast<std::int32_t>(value);
    const auto tab = line.find('\t');
    // A padded line without a remark still counts as having one; trimming then leaves it empty,
    // and takes the '\r' away as well.
    hasRemark = tab != std::string::npos && tab + 1 < line.size();
    remark = hasRemark ? trimmed(line.substr(tab + 1)) : std::string();
    return true;
}

void CBookmarkStore::Attach(CFrameStore* store)
{
    RemoveAll();
    marksOnly_ = false;
    store_ = store;
}

void CBookmarkStore::RemoveAll()
{
    bookmarks_.clear();
    list_.clear();
    listDirty_ = true;
}

// While frames are being captured only the store's marks are kept. When capturing stops, an entry
// is made for each mark found, so the bookmarks come back but with empty remarks. Stores with
// fixed rows stay out of this switch.
void CBookmarkStore::SetAcquisitionMode(bool running)
{
    if (!store_ || (store_->GetKind() & kStoreFixedRows) || marksOnly_ == running)
        return;
    marksOnly_ = running;
    RemoveAll();
    if (running)
        return;
    // Each search starts from the row found before; a negative row ends the walk.
    for (std::int32_t row = store_->FindNextMark(-1, true, false, nullptr, nullptr); row >= 0;
         row = store_->FindNextMark(row, true, false, nullptr, nullptr)) {
        const std::int32_t key = store_->RowToIndex(row);
        bookmarks_[key] = std::make_unique<Bookmark>(Bookmark{key, row, -1, {}});
    }
}

// Unlike SetAcquisitionMode, leaving marks-only mode here does not read the store's marks back.
void CBookmarkStore::SetModeAndClear(bool marksOnly)
{
    if (marksOnly == marksOnly_)
        return;
    marksOnly_ = marksOnly;
    if (marksOnly)
        RemoveAll();
}

// Entries with a negative row are hidden: they stay in bookmarks_ but get no list position. The
// list holds plain pointers to objects owned by bookmarks_, so after an erase it must not be used
// before it is rebuilt or cleared.
void CBookmarkStore::rebuildList()
{
    if (!listDirty_)
        return;
    list_.clear();
    for (auto& [index, bookmark] : bookmarks_) {
        if (bookmark->row < 0) {
            bookmark->listPosition = -1;
            continue;
        }
        bookmark->listPosition = static_cast<std::int32_t>(list_.size());
        list_.push_back(bookmark.get());
    }
    listDirty_ = false;
}

std::int32_t CBookmarkStore::GetListCount()
{
    rebuildList();
    return static_cast<std::int32_t>(list_.size());
}

Bookmark* CBookmarkStore::GetListItem(std::int32_t position)
{
    rebuildList();
    if (position < 0 || static_cast<std::size_t>(position) >= list_.size())
        return nullptr;
    return list_[static_cast<std::size_t>(position)];
}

Bookmark* CBookmarkStore::FindByIndex(std::int32_t loadIndex)
{
    const auto found = bookmarks_.find(loadIndex);
    return found == bookmarks_.end() ? nullptr : found->second.get();
}

Bookmark* CBookmarkStore::FindByRow(std::int32_t row)
{
    return store_ ? FindByIndex(store_->RowToIndex(row)) : nullptr;
}

// Returns the new bookmark, or null when the mark was removed. Null also comes back in marks-only
// mode, whatever happened to the mark, so a caller can't tell the two apart.
Bookmark* CBookmarkStore::Toggle(std::int32_t value, bool byIndex)
{
    if (!store_)
        return nullptr;
    if (marksOnly_) {
        store_->Lock();
        if (byIndex)
            store_->ToggleMarkByIndex(value, nullptr, nullptr);
        else
            store_->ToggleMark(value, nullptr, nullptr);
        store_->Unlock();
        return nullptr;
    }
    store_->Lock();
    const bool marked =
        byIndex ? store_->ToggleMarkByIndex(value, nullptr, nullptr) : store_->ToggleMark(value, nullptr, nullptr);
    // The row is translated under the same lock as the toggle, so the key belongs to the frame
    // just marked.
    const std::int32_t key = byIndex ? value : store_->RowToIndex(value);
    store_->Unlock();
    listDirty_ = true;
    // The old entry goes in either case; if the frame is now marked, a fresh one without a remark
    // replaces it.
    bookmarks_.erase(key);
    if (!marked)
        return nullptr;
    auto bookmark = std::make_unique<Bookmark>(Bookmark{key, value >= 0 ? value : key, -1, {}});
    if (byIndex)
        bookmark->row = key;
    Bookmark* created = bookmark.get();
    bookmarks_[key] = std::move(bookmark);
    return created;
}

bool CBookmarkStore::SetRow(std::int32_t loadIndex, std::int32_t row)
{
    Bookmark* bookmark = FindByIndex(loadIndex);
    if (!bookmark)
        return false;
    // A negative row puts the bookmark back at its load index, so this call never hides one.
    bookmark->row = row < 0 ? loadIndex : row;
    listDirty_ = true;
    return true;
}

bool CBookmarkStore::ResetRows()
{
    bool changed = false;
    for (auto& [index, bookmark] : bookmarks_) {
        changed = changed || bookmark->row != index;
        bookmark->row = index;
    }
    listDirty_ = true;
    return changed;
}

std::vector<std::int32_t> CBookmarkStore::BookmarkedIndexes() const
{
    std::vector<std::int32_t> indexes;
    indexes.reserve(bookmarks_.size());
    for (const auto& [index, bookmark] : bookmarks_)
        indexes.push_back(index);
    return indexes;
}

// Goes by load index, not by shown row, and wraps at both ends. With bookmarks at 10, 40 and 90,
// forward from 40 gives 90 and forward from 90 gives 10; backward from 10 gives 90. This needs
// list_ in ascending load index. The result is the row where the found bookmark is shown.
std::int32_t CBookmarkStore::FindNext(std::int32_t row, bool forward)
{
    if (!store_)
        return -1;
    if (marksOnly_) {
        store_->Lock();
        const std::int32_t found = store_->FindNextMark(row, forward, true, nullptr, nullptr);
        store_->Unlock();
        return found;
    }
    rebuildList();
    if (list_.empty())
        return -1;
    // Without a starting row the key lies outside the range, so forward finds the first bookmark
    // and backward the last.
    const std::int32_t key = row >= 0 ? store_->RowToIndex(row) : (forward ? -1 : INT_MAX);
    const Bookmark* found = nullptr;
    if (forward) {
        for (const Bookmark* bookmark : list_)
            if (bookmark->loadIndex > key) {
                found = bookmark;
                break;
            }
        if (!found)
            found = list_.front();
    } else {
        for (auto it = list_.rbegin(); it != list_.rend(); ++it)
            if ((*it)->loadIndex < key) {
                found = *it;
                break;
            }
        if (!found)
            found = list_.back();
    }
    return found->row;
}

// Clears the listed bookmarks; hidden ones keep both mark and entry. UnmarkAll takes those too.
void CBookmarkStore::ClearAll()
{
    if (!store_)
        return;
    if (marksOnly_) {
        store_->Lock();
        // The rows found are marked, so toggling clears them.
        for (std::int32_t row = store_->FindNextMark(-1, true, false, nullptr, nullptr); row >= 0;
             row = store_->FindNextMark(row, true, false, nullptr, nullptr))
            store_->ToggleMark(row, nullptr, nullptr);
        store_->Unlock();
        return;
    }
    rebuildList();
    store_->Lock();
    for (const Bookmark* bookmark : list_)
        store_->ToggleMarkByIndex(bookmark->loadIndex, nullptr, nullptr);
    store_->Unlock();
    // Erasing destroys the objects list_ points to, which is why the store's marks are cleared
    // before and the list is emptied right after.
    for (const Bookmark* bookmark : std::vector<Bookmark*>(list_))
        bookmarks_.erase(bookmark->loadIndex);
    list_.clear();
    listDirty_ = true;
}

void CBookmarkStore::UnmarkAll()
{
    if (marksOnly_ || !store_)
        return;
    store_->Lock();
    for (const auto& [index, bookmark] : bookmarks_)
        store_->ToggleMarkByIndex(index, nullptr, nullptr);
    store_->Unlock();
    RemoveAll();
}

bool CBookmarkStore::HasRemarks()
{
    rebuildList();
    for (const Bookmark* bookmark : list_)
        if (!bookmark->remark.empty())
            return true;
    return false;
}

// Fills number, time, identifier, length and remark. The bookmark is returned even if its frame
// can't be read; the texts are then empty.
Bookmark* CBookmarkStore::GetRowTexts(std::int32_t position, std::array<std::string, 5>& texts, bool linMode)
{
    texts = {};
    Bookmark* bookmark = GetListItem(position);
    if (!bookmark || !store_)
        return bookmark;
    const std::int32_t row = bookmark->row < 0 ? ~bookmark->row : bookmark->row;
    CapturedFrame frame{};
    FrameTimeRecord time{};
    std::uint32_t count = 1;
    store_->Lock();
    store_->GetFrames(static_cast<std::uint32_t>(row), false, &frame, &time, nullptr, nullptr, count, nullptr);
    store_->Unlock();
    if (count != 1)
        return bookmark;
    texts[0] = format("%lu", static_cast<unsigned long>(time.frameNumber));
    texts[1] = processing::FormatAbsTime(time, processing::CurrentTimeDisplaySettings());
    // The event flag is tested before the identifier width. Identifier 0x1A without flags shows as
    // "ID11:0x01A", or as "ID:26" in LIN mode.
    if (frame.id & kIdFlagEvent)
        texts[2] = format("EV %d", static_cast<int>(frame.id & 0x3FFFFFFF));
    else if (frame.id & kIdFlag29Bit)
        texts[2] = format("ID29:0x%08X", frame.id & kIdNumberMask);
    else
        texts[2] = linMode ? format("ID:%d", static_cast<int>(frame.id)) : format("ID11:0x%03X", frame.id);
    // For FD frames the number comes from the low byte of the time flags, not from frame.len.
    if (time.flags & kTimeFd)
        texts[3] = format("%d", time.flags & 0xFF);
    else if (frame.len & kLenRemote)
        texts[3] = linMode ? "H" : "R";
    else
        texts[3] = format("%d", frame.len & kLenDlcMask);
    texts[4] = bookmark->remark;
    return bookmark;
}

void CBookmarkStore::Load(const std::string& path, bool hide)
{
    if (marksOnly_)
        return;
    // Toggle flips marks, so old ones must go first; a frame still marked would lose its mark
    // instead of getting its bookmark.
    UnmarkAll();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > kLineLimit)
            line.resize(kLineLimit);
        std::int32_t index = 0;
        std::string remark;
        bool hasRemark = false;
        if (!ParseBookmarkLine(line, index, remark, hasRemark))
            continue;
        Bookmark* bookmark = Toggle(index, true);
        if (!bookmark || !hasRemark)
            continue;
        // Hiding stores ~row, which is negative for every valid row and can be undone: row 5
        // becomes -6, and ~(-6) is 5 again.
        if (hide && bookmark->row >= 0)
            bookmark->row = ~bookmark->row;
        bookmark->remark = remark;
    }
}

// Hidden bookmarks are written too. An existing file is replaced, with an empty one if there are
// no bookmarks.
void CBookmarkStore::Save(const std::string& path) const
{
    if (marksOnly_)
        return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return;
    for (const auto& [index, bookmark] : bookmarks_)
        out << FormatBookmarkLine(index, bookmark->remark);
}

}  // namespace logview
