/*
 * Decides what width a standard column really gets after the user resizes it, and brings the
 * header into line. ColumnWidthKeeper notes the section being dragged, waits for the mouse release
 * or a double-click on a handle, and passes the header's width to SyncColumnWidth. That settles
 * the width, updates the shared CColumnWidths state and returns the sections whose header width
 * must still change, which the keeper then applies. A width of 0 means hidden, and the last
 * nonzero width is kept apart so that a column can come back.
 */
#include "framelist/column_widths.h"

#include "framelist/frame_list.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTimer>

namespace framelist {

namespace {

constexpr int kDataColumns = 8;

bool isDataColumn(int column)
{
    return column >= kColumnFirstData && column < kColumnFirstData + kDataColumns;
}

}  // namespace

CColumnWidths::CColumnWidths()
{
    for (int column = 0; column < kStandardColumns; ++column) {
        current[column] = remembered[column] = kColumnSpecs[column].defaultWidth;
        minimum[column] = kColumnSpecs[column].minimumWidth;
    }
}

bool IsHideableColumn(int column)
{
    return (column >= 0 && column <= kColumnDescription) || column == kColumnText;
}

std::vector<CColumnWidths::Resize> CColumnWidths::SyncColumnWidth(int column, int width, const HideQuestion& askHide)
{
    std::vector<Resize> resizes;
    if (column < 0 || column >= kStandardColumns)
        return resizes;
    int wanted = width;
    // A locked column springs back to its old width.
    if (locked) {
        wanted = current[column];
    } else if (width == 0 && IsHideableColumn(column)) {
        // Hiding needs a yes from askHide; a no, or no callback at all, brings back the last
        // nonzero width. A column already at 0 stays hidden without a question.
        if (current[column] != 0)
            wanted = askHide && askHide(column) ? 0 : remembered[column];
    } else if (width < minimum[column]) {
        wanted = minimum[column];
    }

    const auto apply = [&](int c) {
        // The header already shows the dragged column at width, so that one is compared with width
        // and the others with their stored value. With all data columns at 28 and d3 dragged to
        // 40, the other seven are returned and d3 is not.
        if (wanted != (c == column ? width : current[c]))
            resizes.push_back({c, wanted});
        current[c] = wanted;
        if (wanted != 0)
            remembered[c] = wanted;
    };
    if (isDataColumn(column) && !locked) {
        for (int data = kColumnFirstData; data < kColumnFirstData + kDataColumns; ++data)
            apply(data);
    } else {
        apply(column);
    }
    return resizes;
}

std::vector<CColumnWidths::Resize> CColumnWidths::ResetToDefaults()
{
    std::vector<Resize> resizes;
    for (int column = 0; column < kStandardColumns; ++column) {
        remembered[column] = kColumnSpecs[column].defaultWidth;
        // A hidden column stays hidden, but will come back at its default width.
        if (current[column] != 0) {
            current[column] = remembered[column];
            resizes.push_back({column, current[column]});
        }
    }
    return resizes;
}

ColumnWidthKeeper::ColumnWidthKeeper(QHeaderView* header, CColumnWidths& widths, CColumnWidths::HideQuestion askHide)
    : QObject(header), header_(header), widths_(widths), askHide_(std::move(askHide))
{
    header_->setMinimumSectionSize(0);  // a column can be dragged shut
    header_->viewport()->installEventFilter(this);
    connect(header_, &QHeaderView::sectionResized, this, [this](int column) {
        // The button test leaves out resizes made by the program while no drag is going on.
        if (column < kStandardColumns && QApplication::mouseButtons() & Qt::LeftButton)
            dragged_ = column;
    });
    // After the header's own fit to the contents.
    connect(header_, &QHeaderView::sectionHandleDoubleClicked, this,
            [this](int column) { QTimer::singleShot(1, this, [this, column] { Sync(column); }); });
}

void ColumnWidthKeeper::Sync(int column)
{
    if (column < 0 || column >= kStandardColumns)
        return;
    const std::vector<CColumnWidths::Resize> resizes =
        widths_.SyncColumnWidth(column, header_->sectionSize(column), askHide_);
    // Keeps resizeSection from emitting sectionResized, which could be taken for a new drag.
    const QSignalBlocker blocker(header_);
    for (const CColumnWidths::Resize& resize : resizes)
        header_->resizeSection(resize.column, resize.width);
    header_->viewport()->update();
}

bool ColumnWidthKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && dragged_ >= 0) {
        const int column = dragged_;
        dragged_ = -1;
        // The filter runs before the header handles the release, so the width is read a moment
        // later.
        QTimer::singleShot(1, this, [this, column] { Sync(column); });
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace framelist
