#pragma once

// The widths of the frame list's 17 standard columns: what the list shows,
// the minimum of each, and the last non-zero width the profile stores. The
// width rule runs after the user dragged or double-clicked a divider.

#include "framelist/frame_columns.h"

#include <QObject>

#include <array>
#include <functional>
#include <vector>

class QHeaderView;

namespace framelist {

class CColumnWidths {
public:
    CColumnWidths();

    struct Resize {
        int column;
        int width;
        bool operator==(const Resize&) const = default;
    };
    // Asked before a column dragged shut is hidden; true hides it.
    using HideQuestion = std::function<bool(int column)>;

    // The list shows width for column (0..16): returns the columns whose
    // width must change to follow the rule (locked widths are undone,
    // nothing is narrower than its minimum, only columns 0-4 and 16 hide,
    // the eight data columns share one width).
    std::vector<Resize> SyncColumnWidth(int column, int width, const HideQuestion& askHide);
    // The remembered widths become the defaults; every visible column gets
    // its default width (the returned resizes).
    std::vector<Resize> ResetToDefaults();

    std::array<int, kStandardColumns> current{};
    std::array<int, kStandardColumns> minimum{};
    std::array<int, kStandardColumns> remembered{};
    bool locked = false;  // the setting "lock_colwidth"
};

// Columns the user may drag shut: 0-4 and 16.
bool IsHideableColumn(int column);

// Runs the width rule on a list header once the user ends a divider drag or
// double-clicks a divider of a standard column.
class ColumnWidthKeeper final : public QObject {
public:
    ColumnWidthKeeper(QHeaderView* header, CColumnWidths& widths, CColumnWidths::HideQuestion askHide);

    // Applies the rule to a column now.
    void Sync(int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHeaderView* header_;
    CColumnWidths& widths_;
    CColumnWidths::HideQuestion askHide_;
    int dragged_ = -1;  // resized by the drag under way
};

}  // namespace framelist
