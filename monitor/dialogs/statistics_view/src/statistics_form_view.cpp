/*
 * Shows the statistics engine's snapshot as a three-column list whose cell texts are worked out on
 * demand. A notification from the engine is queued to the GUI thread, where it marks the texts
 * stale and announces changed data. The first cell the list then asks for pulls one snapshot into
 * the table, and the cells after it are served from that same snapshot until the next
 * notification. Going online has to set the table's mode and refresh it before the row count is
 * taken, because the refresh is what lays out the rows.
 */
#include "dialogs/statistics_form_view.h"

#include "acquisition/statistics_engine.h"
#include "win/messagebox.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace {
constexpr int kTitleHeight = 15;
constexpr int kFirstColumnWidth = 140;
constexpr int kCellPadding = 12;
constexpr int kMinimumValueWidth = 20;
constexpr int kWidthDelayMilliseconds = 10;
}  // namespace

// Serves the view's texts to the list on demand.
class StatisticsListModel final : public QAbstractTableModel {
public:
    StatisticsListModel(CStatisticsFormView& view, QObject* parent) : QAbstractTableModel(parent), view_(view) { }

    // A valid parent stands for a cell, and cells of a flat table have no children, so the counts
    // are 0 there.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : view_.ItemCount(); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return view_.CellText(index.row(), index.column());
        if (role == Qt::TextAlignmentRole)
            return alignment(index.column());
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= 3)
            return {};
        if (role == Qt::DisplayRole)
            return headers[std::size_t(section)];
        if (role == Qt::TextAlignmentRole)
            return alignment(section);
        return {};
    }

    // Announces every cell as changed without a model reset, so selection and scroll position
    // survive. With no rows there is no valid corner index to report, hence the test.
    void invalidate()
    {
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 2));
    }
    void resetRows()
    {
        beginResetModel();
        endResetModel();
    }
    void headersChanged() { Q_EMIT headerDataChanged(Qt::Horizontal, 0, 2); }

    std::array<QString, 3> headers{QStringLiteral("Statistics offline"), QStringLiteral("Save ..."),
                                   QStringLiteral("<..click header")};

private:
    static QVariant alignment(int column)
    {
        return int((column == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    }

    CStatisticsFormView& view_;
};

CStatisticsListCtrl::CStatisticsListCtrl(const CStatisticsTable& table, QWidget* parent)
    : CVirtualListCtrl(parent), table_(table)
{
    m_bItemColors = true;
}

// Only the heading flag of GetCellText is wanted here; the text is dropped. Plain rows come back
// with use false.
void CStatisticsListCtrl::GetItemColors(int row, bool& use, QColor& background, QColor& focusedBackground)
{
    use = false;
    table_.GetCellText(std::uint32_t(row), 0, &use);
    background = palette().color(QPalette::Button);
    focusedBackground = QColor();
}

CStatisticsFormView::CStatisticsFormView(CStatisticsEngine& engine, QWidget* parent) : QWidget(parent), engine_(engine)
{
    setObjectName(QStringLiteral("statisticsView"));
    title_ = new QLabel(QStringLiteral("CAN bus global statistics"), this);
    title_->setObjectName(QStringLiteral("control1277"));
    title_->setAlignment(Qt::AlignCenter);
    hidden_ = new QLabel(this);
    hidden_->setObjectName(QStringLiteral("control1207"));
    hidden_->hide();
    list_ = new CStatisticsListCtrl(table_, this);
    list_->setObjectName(QStringLiteral("control1276"));
    model_ = new StatisticsListModel(*this, this);
    // The model has to be set before the columns are sized below: the header has no sections until
    // a model gives it some.
    list_->setModel(model_);
    list_->setShowGrid(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    QHeaderView* header = list_->horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    // The first column is as wide as its longest text in this font.
    const int longest =
        list_->fontMetrics().horizontalAdvance(QString::fromLatin1(CStatisticsTable::kStartPlaceholder));
    header->resizeSection(0, std::max(kFirstColumnWidth, longest + kCellPadding));
    header->resizeSection(1, 80);
    header->resizeSection(2, 80);
    widthTimer_ = new QTimer(this);
    widthTimer_->setSingleShot(true);
    widthTimer_->setInterval(kWidthDelayMilliseconds);
    connect(widthTimer_, &QTimer::timeout, this, &CStatisticsFormView::AdjustColumnWidths);
    connect(header, &QHeaderView::sectionClicked, this, &CStatisticsFormView::OnHeaderClicked);
    // Only the first column starts the timer. AdjustColumnWidths resizes columns 1 and 2, which
    // raises this signal again, and reacting to those would keep it running forever. While the
    // user drags, each step restarts the 10 ms, so the other columns follow once the drag pauses.
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int) {
        if (section == 0)
            widthTimer_->start();
    });
    connect(list_, &CVirtualListCtrl::cacheHint, this, [this](int, int) { refreshIfStale(); });
    // The viewport's width changes after the view's own resize, and again
    // when the vertical scroll bar comes or goes.
    list_->viewport()->installEventFilter(this);

    // The engine notifies from its poll thread; the view may be gone by the
    // time the queued call runs.
    QPointer<CStatisticsFormView> self(this);
    engine_.notify = [self] {
        // The application object is the context because it outlives the view. The pointer is
        // tested on the GUI thread, where the view is also destroyed, so the view cannot vanish
        // between the test and the call.
        QMetaObject::invokeMethod(
            qApp,
            [self] {
                if (self)
                    self->onDriverStatistics();
            },
            Qt::QueuedConnection);
    };

    // The table is not online yet, so this lays out the rows without reading the engine, and the
    // list starts with the single placeholder row.
    refreshIfStale();
    setItemCount(table_.IsOnline() ? int(table_.RowCount()) : 1);
    list_->setEnabled(false);
}

// The list asks its model for rows until it is gone, and the model asks the view.
CStatisticsFormView::~CStatisticsFormView()
{
    // The filter goes first since it uses list_ for each event it sees. The list is deleted here
    // because Qt would otherwise delete it as a child only after table_, which it refers to, has
    // been destroyed.
    list_->viewport()->removeEventFilter(this);
    delete list_;
}

// Switches between the value rows and the one-row placeholder. fdRows matters only when online;
// the table ignores it otherwise.
void CStatisticsFormView::SetOnline(bool online, bool fdRows)
{
    if (online) {
        unavailable_ = false;
        model_->headers[0] = QStringLiteral("    Reset ...");
        list_->setShowGrid(true);
        list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    } else {
        model_->headers[0] = QStringLiteral(" Statistics not available");
        list_->setShowGrid(false);
    }
    model_->headersChanged();
    table_.SetMode(online, fdRows);
    refreshed_ = false;
    refreshIfStale();
    // RowCount() is up to date only after the refresh above: 34 or 41 rows online, one placeholder
    // row otherwise.
    setItemCount(online ? int(table_.RowCount()) : 1);
    // setItemCount does nothing when the count is unchanged, so the new texts have to be announced
    // separately.
    model_->invalidate();
    list_->setEnabled(online);
    if (!widthsSet_) {
        widthsSet_ = true;
        AdjustColumnWidths();
    }
    online_ = online;
    engine_.notificationArmed = online;
}

// Changes the first header and blocks its reset click, but leaves the table and its row count
// alone, so the last values stay readable.
void CStatisticsFormView::SetOffline()
{
    model_->headers[0] = QStringLiteral(" Statistics offline");
    model_->headersChanged();
    unavailable_ = true;
}

// Splits what the first column leaves of the viewport between the two value columns. A viewport of
// 400 with a first column of 140 gives 130 each; one of 150 would give 5, which is raised to 20.
void CStatisticsFormView::AdjustColumnWidths()
{
    const int width = (list_->viewport()->width() - list_->columnWidth(0)) / 2;
    list_->setColumnWidth(1, std::max(width, kMinimumValueWidth));
    list_->setColumnWidth(2, std::max(width, kMinimumValueWidth));
}

QString CStatisticsFormView::HeaderText(int column) const
{
    return column >= 0 && column < 3 ? model_->headers[std::size_t(column)] : QString();
}

// Each cell request passes here, so the first one after a notification pays for the snapshot and
// the others find it ready.
QString CStatisticsFormView::CellText(int row, int column)
{
    refreshIfStale();
    return QString::fromStdString(table_.GetCellText(std::uint32_t(row), column));
}

// Resetting affects every application on the net, so it needs an explicit OK. While statistics are
// unavailable a click on the first header does nothing, as does any click on the third.
void CStatisticsFormView::OnHeaderClicked(int column)
{
    if (column == 0 && !unavailable_) {
        const int answer = win::MessageBox(
            this, QStringLiteral("Reset global driver statistics on this CAN net for all applications?"),
            QStringLiteral("Lumora"), win::MB_OKCANCEL | win::MB_ICONWARNING);
        if (answer == win::IDOK)
            engine_.ResetDriverStatistics();
    } else if (column == 1 && saveStatistics) {
        saveStatistics();
    }
}

QSize CStatisticsFormView::sizeHint() const
{
    constexpr int kFirstWidths = 140 + 80 + 80;
    constexpr int kRows = 12;
    const int frame = 2 * list_->frameWidth();
    const int scrollBar = list_->verticalScrollBar()->sizeHint().width();
    return {kFirstWidths + frame + scrollBar, title_->sizeHint().height() +
                                                  list_->horizontalHeader()->sizeHint().height() +
                                                  kRows * list_->verticalHeader()->defaultSectionSize() + frame};
}

// The title takes its natural height, at least 15 pixels, and the list gets the rest.
void CStatisticsFormView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int titleHeight = std::max(kTitleHeight, title_->sizeHint().height());
    title_->setGeometry(0, 0, width(), titleHeight);
    list_->setGeometry(0, titleHeight, width(), height() - titleHeight);
    AdjustColumnWidths();
}

bool CStatisticsFormView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_->viewport() && event->type() == QEvent::Resize)
        AdjustColumnWidths();
    return QWidget::eventFilter(watched, event);
}

// Notifications are not re-armed while the view is hidden, so showing it again has to do that.
void CStatisticsFormView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (online_)
        engine_.notificationArmed = true;
}

// Runs on the GUI thread. It reads nothing itself: clearing the flag makes the next CellText fetch
// a new snapshot.
void CStatisticsFormView::onDriverStatistics()
{
    refreshed_ = false;
    model_->invalidate();
    if (online_ && isVisible())
        engine_.notificationArmed = true;
}

// Reads snapshot and details together, so all cells of one refresh come from the same reading.
// When the table is not online the lambda is not called.
void CStatisticsFormView::refreshIfStale()
{
    if (refreshed_)
        return;
    refreshed_ = true;
    table_.Refresh([this] {
        StatisticsReading reading;
        engine_.GetSnapshot(&reading.snapshot);
        reading.details = engine_.Details();
        reading.detailsValid = engine_.DetailsValid();
        return reading;
    });
}

// A reset drops the selection and scroll position, so it happens only when the number of rows
// really changes.
void CStatisticsFormView::setItemCount(int count)
{
    if (count == itemCount_)
        return;
    itemCount_ = count;
    model_->resetRows();
}
