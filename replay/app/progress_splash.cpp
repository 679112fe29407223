/*
 * Shows a fixed-size, application-modal dialog with one centred text, whose close events are
 * ignored until its destructor has set a flag.
 */
#include "progress_splash.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

ProgressSplash::ProgressSplash(QWidget* parent) : QDialog(parent, Qt::SplashScreen)
{
    setObjectName(QStringLiteral("ProgressSplash"));
    // Blocks input to the application's other windows while the dialog is shown.
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(200, 60);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Preparing playback data..."), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

ProgressSplash::~ProgressSplash()
{
    destroying_ = true;
}

void ProgressSplash::closeEvent(QCloseEvent* event)
{
    if (destroying_)
        event->accept();
    else
        event->ignore();
}
