#include "signal_view/signal_view.h"

#include <QHeaderView>

#include <algorithm>

namespace {

constexpr int kMessageRole = Qt::UserRole;

QString latin1(const std::string& text)
{
    return QString::fromLatin1(text.c_str());
}

}  // namespace

CSignalView::CSignalView(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(signalview::kColumns);
    setHeaderLabels(
        {QStringLiteral("Description"), QStringLiteral("Signal"), QStringLiteral("Value"), QStringLiteral("Raw")});
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setRootIsDecorated(true);
}

void CSignalView::ShowContent(const signalview::SignalViewContent& content)
{
    setUpdatesEnabled(false);
    clear();
    const auto& messages = content.messages();
    for (std::size_t index = 0; index < messages.size(); ++index) {
        const signalview::Message& message = messages[index];
        std::size_t lines = 1;
        for (const auto& column : message.columns)
            lines = std::max(lines, column.size());
        QTreeWidgetItem* top = nullptr;
        for (std::size_t line = 0; line < lines; ++line) {
            auto* item = line == 0 ? new QTreeWidgetItem(this) : new QTreeWidgetItem(top);
            if (line == 0)
                top = item;
            item->setData(0, kMessageRole, int(index));
            for (int column = 0; column < signalview::kColumns; ++column)
                if (line < message.columns[std::size_t(column)].size())
                    item->setText(column, latin1(message.columns[std::size_t(column)][line]));
        }
    }
    if (content.overflowShown()) {
        auto* overflow = new QTreeWidgetItem(this);
        overflow->setText(0, QString::fromLatin1(signalview::SignalViewContent::kOverflowText));
        overflow->setData(0, kMessageRole, -1);
    }
    expandAll();
    setUpdatesEnabled(true);
}

int CSignalView::MessageOfItem(const QTreeWidgetItem* item) const
{
    return item ? item->data(0, kMessageRole).toInt() : -1;
}
