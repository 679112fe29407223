/*
 * Builds the column settings page around a one-row table that imitates the frame list. Check boxes
 * and buttons go through setColumn, which records a width or 0 and lets applyWidths redraw the
 * preview. Column order lives in the table header alone: the user drags it, Load arranges it and
 * Store reads it back. Load must run before Store, because it also gives the column without a
 * check box its width.
 */
#include "advanced_settings_pages.h"

#include "dialogs/control_name.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kColumns = CAdvancedSettings::kFixedColumns;
// This column has no check box, so code that indexes columnBoxes_ must skip it or test for null.
constexpr int kAlwaysShown = 5;  // "Id&Data"

// One row drives the preview and the check box together. A null boxText means the column gets no
// box, and its boxId is then unused.
struct PreviewColumn {
    const char* title;
    Qt::Alignment alignment;
    int width;
    const char* sample;
    int boxId;
    const char* boxText;
};

// The frame list's fixed columns with a sample row.
constexpr PreviewColumn kPreview[kColumns] = {
    {"Frame-No", Qt::AlignLeft, 60, "1234", 1181, "Frame-No"},
    {"Trg", Qt::AlignHCenter, 28, "S", 1080, "Trigger (Trg)"},
    {"Absolute Time", Qt::AlignRight, 80, "12:00:00.000", 1081, "Absolute time"},
    {"RelTime", Qt::AlignRight, 52, "100", 1082, "Relative time (RelTime)"},
    {"Description", Qt::AlignLeft, 65, "Id-Descr.", 1083, "Description"},
    {"Id&&Data", Qt::AlignRight, 75, "200 R 1 01..", 0, nullptr},
    {"Text", Qt::AlignLeft, 33, "_X_", 1084, "Text"},
};

}  // namespace

CListViewPage::CListViewPage(QWidget* parent) : QWidget(parent)
{
    auto* columns = new QGroupBox(QStringLiteral("Columns visible:"), this);
    auto* columnGrid = new QGridLayout(columns);
    int row = 0;
    for (int column = 0; column < kColumns; ++column) {
        // The grid row advances only when a box is added, so the skipped column leaves no gap.
        if (!kPreview[column].boxText)
            continue;
        auto* box =
            Named(new QCheckBox(QString::fromLatin1(kPreview[column].boxText), columns), kPreview[column].boxId);
        columnBoxes_[std::size_t(column)] = box;
        columnGrid->addWidget(box, row++, 0);
        // The clicked signal comes from the user and not from setChecked, so the setChecked call
        // inside setColumn does not call back into this handler.
        connect(box, &QCheckBox::clicked, this, [this, column](bool shown) { setColumn(column, shown); });
    }
    auto* showAll = Named(new QPushButton(QStringLiteral("Show all"), columns), 1188);
    auto* hideAll = Named(new QPushButton(QStringLiteral("Hide all"), columns), 1189);
    columnGrid->addWidget(showAll, 0, 1);
    columnGrid->addWidget(hideAll, 1, 1);
    connect(showAll, &QPushButton::clicked, this, [this] {
        for (int column = 0; column < kColumns; ++column)
            setColumn(column, true);
    });
    connect(hideAll, &QPushButton::clicked, this, [this] {
        for (int column = 0; column < kColumns; ++column)
            setColumn(column, false);
    });

    tooltips_ = Named(new QCheckBox(QStringLiteral("Enable tooltips"), this), 1192);
    timeout_ = Named(new QCheckBox(QStringLiteral("Enable static timeout"), this), 1193);
    lock_ = Named(new QCheckBox(QStringLiteral("Lock column width"), this), 1187);
    resetWidth_ = Named(new QCheckBox(QStringLiteral("Reset default width"), this), 1191);
    gridLines_ = Named(new QCheckBox(QStringLiteral("Grid lines"), this), 1186);
    auto* hint = Named(
        new QLabel(QStringLiteral("Hint: Drag width in online frames list only! (not in this dialog)\n "), this), 1190);

    preview_ = Named(new QTableWidget(1, kColumns, this), 1182);
    preview_->verticalHeader()->hide();
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int column = 0; column < kColumns; ++column) {
        // The doubled ampersand is label notation for a literal one. Header items do not interpret
        // it, so "Id&&Data" has to be reduced to "Id&Data".
        const QString title =
            QString::fromLatin1(kPreview[column].title).replace(QStringLiteral("&&"), QStringLiteral("&"));
        auto* heading = new QTableWidgetItem(title);
        heading->setTextAlignment(int(kPreview[column].alignment | Qt::AlignVCenter));
        preview_->setHorizontalHeaderItem(column, heading);
        auto* cell = new QTableWidgetItem(QString::fromLatin1(kPreview[column].sample));
        cell->setTextAlignment(int(kPreview[column].alignment | Qt::AlignVCenter));
        preview_->setItem(0, column, cell);
    }
    QHeaderView* header = preview_->horizontalHeader();
    header->setStretchLastSection(false);
    // Dragging a header changes the visual order that Store later saves.
    header->setSectionsMovable(true);
    // Fixed stops the user from resizing a column, while resizeSection in applyWidths still works.
    header->setSectionResizeMode(QHeaderView::Fixed);
    preview_->setFixedHeight(preview_->rowHeight(0) * 2 + header->sizeHint().height());
    // Connected to toggled rather than clicked so that the grid also follows changes made by code,
    // as in resetDefaults.
    connect(gridLines_, &QCheckBox::toggled, preview_, &QTableWidget::setShowGrid);

    auto* reset = Named(new QPushButton(QStringLiteral("&Reset defaults"), this), 1183);
    connect(reset, &QPushButton::clicked, this, &CListViewPage::resetDefaults);

    auto* options = new QVBoxLayout;
    for (QWidget* box : {tooltips_, timeout_, lock_, resetWidth_, gridLines_})
        options->addWidget(box);
    options->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(columns);
    top->addLayout(options);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(hint);
    layout->addWidget(new QLabel(
        QStringLiteral("Klick and drag the column headers with the mouse to arrange the column order"), this));
    layout->addWidget(preview_);
    layout->addWidget(reset, 0, Qt::AlignRight);
    layout->addStretch();
}

void CListViewPage::setColumn(int column, bool shown)
{
    // Has to come first, since the check box pointer for this column is null. It also lets the
    // show and hide loops run over all columns.
    if (column == kAlwaysShown)
        return;
    currentWidth_[std::size_t(column)] = shown ? kPreview[column].width : 0;
    columnBoxes_[std::size_t(column)]->setChecked(shown);
    applyWidths();
}

// The preview shows the widths in proportion, scaled so that no title or
// sample is cut in the dialog's font; the stored widths stay as given.
void CListViewPage::applyWidths()
{
    constexpr double kPadding = 12;
    // Starting at 1 means the preview can grow but never shrinks below the listed widths.
    double scale = 1;
    const QFontMetrics metrics = preview_->fontMetrics();
    // Hidden columns are measured too, so toggling one does not rescale the others. A text of 30
    // pixels in the 28 wide column gives (30 + 12) / 28 = 1.5, and an 80 wide column is then drawn
    // at 120.
    for (const PreviewColumn& column : kPreview) {
        const int text = std::max(metrics.horizontalAdvance(QString::fromLatin1(column.title)),
                                  metrics.horizontalAdvance(QString::fromLatin1(column.sample)));
        scale = std::max(scale, (text + kPadding) / column.width);
    }
    for (int column = 0; column < kColumns; ++column) {
        const int width = currentWidth_[std::size_t(column)];
        preview_->horizontalHeader()->setSectionHidden(column, width == 0);
        if (width != 0)
            preview_->horizontalHeader()->resizeSection(column, int(width * scale));
    }
}

void CListViewPage::Load(const CAdvancedSettings& settings)
{
    for (int column = 0; column < kColumns; ++column) {
        // Any nonzero value counts as shown and is replaced by the listed width, so a stored 1
        // does not produce a column one pixel wide.
        const bool shown = column == kAlwaysShown || settings.colvisible[std::size_t(column)] != 0;
        currentWidth_[std::size_t(column)] = shown ? kPreview[column].width : 0;
        if (columnBoxes_[std::size_t(column)])
            columnBoxes_[std::size_t(column)]->setChecked(shown);
    }
    applyWidths();
    QHeaderView* header = preview_->horizontalHeader();
    for (int visual = 0; visual < kColumns; ++visual) {
        // The array is indexed by screen position and holds the column to put there. Going left to
        // right leaves the positions already filled in place: with 1, 0, 2 at the start, column 1
        // moves to the front and column 0 is then already second.
        const int logical = settings.colarrange[std::size_t(visual)];
        // An entry outside the range is skipped, and the header still holds each column once.
        if (logical >= 0 && logical < kColumns)
            header->moveSection(header->visualIndex(logical), visual);
    }
    lock_->setChecked(settings.lock_colwidth);
    tooltips_->setChecked(settings.tooltips);
    timeout_->setChecked(settings.timeout);
    gridLines_->setChecked(settings.gridlines);
    // Needed besides the check box, because toggled fires on a change alone. A fresh table shows
    // its grid while the box starts unchecked, so loading false would otherwise leave the grid
    // visible.
    preview_->setShowGrid(settings.gridlines);
    resetWidth_->setChecked(settings.resetWidth);
}

void CListViewPage::Store(CAdvancedSettings& settings) const
{
    for (int column = 0; column < kColumns; ++column) {
        // A shown column is stored as its unscaled width, 60 for the first one, and a hidden one
        // as 0.
        settings.colvisible[std::size_t(column)] = currentWidth_[std::size_t(column)];
        // The reverse of the mapping in Load: the column found at this screen position.
        settings.colarrange[std::size_t(column)] = preview_->horizontalHeader()->logicalIndex(column);
    }
    settings.gridlines = gridLines_->isChecked();
    settings.lock_colwidth = lock_->isChecked();
    settings.tooltips = tooltips_->isChecked();
    settings.timeout = timeout_->isChecked();
    settings.resetWidth = resetWidth_->isChecked();
}

void CListViewPage::resetDefaults()
{
    QHeaderView* header = preview_->horizontalHeader();
    // Moving column 0 to place 0, then 1 to 1 and so on restores the natural order, because later
    // moves do not disturb earlier places.
    for (int column = 0; column < kColumns; ++column)
        header->moveSection(header->visualIndex(column), column);
    for (int column = 0; column < kColumns; ++column)
        setColumn(column, true);
    // setColumn skips this column, so its width is set directly and the preview is laid out once
    // more.
    currentWidth_[kAlwaysShown] = kPreview[kAlwaysShown].width;
    applyWidths();
    gridLines_->setChecked(true);
    resetWidth_->setChecked(true);
    lock_->setChecked(false);
    tooltips_->setChecked(false);
    timeout_->setChecked(true);
}
