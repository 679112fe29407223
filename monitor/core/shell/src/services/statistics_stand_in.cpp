/*
 * Builds a pane with a fixed offline label, held at the top by the stretch below it.
 */
#include "statistics_stand_in.h"

#include <QLabel>
#include <QVBoxLayout>

QWidget* StatisticsStandIn::CreateView(QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName("statisticsView");
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral(" Statistics offline"), view));
    layout->addStretch();
    return view;
}
