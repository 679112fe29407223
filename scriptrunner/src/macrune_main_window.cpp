/*
 * Runs the window around the script tabs: menu actions and clicks open or close tabs, and
 * updateScriptStatus then brings the counter and the visible page in line with the tab widget. The
 * tab widget itself is the only record of what is open, so its count is asked afresh each time.
 * Closing is a request to the tab's own slot; whether the page went away shows only in the count
 * afterwards, which is how closeEvent decides.
 */
#include "macrune_main_window.h"

#include "cls_tab_console.h"
#include "help/mform_about.h"
#include "help/pdf_manual.h"
#include "macrune_settings.h"
#include "mdialog_options.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>

namespace {
constexpr char kProgramName[] = "Macrune";
constexpr char kFileVersion[] = "2.0.5.0";
constexpr int kTabsPage = 0;
constexpr int kStartPage = 1;
}  // namespace

MacruneMainWindow::MacruneMainWindow()
{
    setupUi(this);
    widgetStackScipt->setCurrentIndex(kStartPage);
    // removeTab only takes the form's placeholder page out and does not delete it, hence the
    // delete. It must be gone before the first updateScriptStatus, or the count would start at 1
    // and hide the start page.
    pTabWidgetScript->removeTab(pTabWidgetScript->indexOf(tab));
    delete tab;
    tab = nullptr;

    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusBar()->addPermanentWidget(statusLabel);
    updateScriptStatus();

    connect(fileOpenAction, &QAction::triggered, this, &MacruneMainWindow::fileOpen);
    connect(fileCloseAction, &QAction::triggered, this, &MacruneMainWindow::fileClose);
    connect(fileClose_AllAction, &QAction::triggered, this, &MacruneMainWindow::fileCloseAll);
    connect(fileOptionsAction, &QAction::triggered, this, &MacruneMainWindow::fileOptions);
    connect(fileExitAction, &QAction::triggered, this, &QWidget::close);
    connect(helpContentsAction, &QAction::triggered, this, &MacruneMainWindow::helpContents);
    connect(helpAboutAction, &QAction::triggered, this, &MacruneMainWindow::helpAbout);
    // Close and Close All are enabled or greyed at the moment the menu opens, so opening and
    // closing tabs need not update them.
    connect(fileMenu, &QMenu::aboutToShow, this, &MacruneMainWindow::slotFileMenuAboutToShow);
}

void MacruneMainWindow::updateScriptStatus()
{
    const int count = pTabWidgetScript->count();
    statusLabel->setText(QString::asprintf("scripts open:  %3d  ", count));
    widgetStackScipt->setCurrentIndex(count == 0 ? kStartPage : kTabsPage);
}

void MacruneMainWindow::slotFileMenuAboutToShow()
{
    const bool anyScript = pTabWidgetScript->count() > 0;
    fileCloseAction->setEnabled(anyScript);
    fileClose_AllAction->setEnabled(anyScript);
}

void MacruneMainWindow::fileOpen()
{
    // A stored folder, even an empty one, wins over the last one used.
    lastScriptDir = macrune::readSetting(macrune::kDefaultPath, lastScriptDir);
    const QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("Open Python Scripts"), lastScriptDir,
                                                            QStringLiteral("python scripts (*.py)"));
    // Cancel gives an empty list: the folder stays as it was and the loop opens nothing.
    if (!files.isEmpty())
        lastScriptDir = QFileInfo(files.constFirst()).absolutePath();
    for (const QString& file : files)
        new clsTabConsole(QFileInfo(file).absoluteFilePath(), pTabWidgetScript);
    updateScriptStatus();
}

void MacruneMainWindow::on_commandLinkOpenScript_clicked()
{
    fileOpen();
}

void MacruneMainWindow::closeTab(QWidget* page)
{
    // The cast gives null for a page of another class, which is then left alone.
    if (auto* script = qobject_cast<clsTabConsole*>(page))
        script->slotPushButtonClose();
    updateScriptStatus();
}

void MacruneMainWindow::fileClose()
{
    if (QWidget* current = pTabWidgetScript->currentWidget())
        closeTab(current);
}

void MacruneMainWindow::on_pTabWidgetScript_tabCloseRequested(int index)
{
    if (QWidget* page = pTabWidgetScript->widget(index))
        closeTab(page);
}

void MacruneMainWindow::fileCloseAll()
{
    // Backwards, because a page that goes away shifts the ones after it down: going up from 0
    // would skip the page after each closed one.
    for (int index = pTabWidgetScript->count() - 1; index >= 0; --index)
        if (auto* script = qobject_cast<clsTabConsole*>(pTabWidgetScript->widget(index)))
            script->slotPushButtonClose();
    updateScriptStatus();
}

void MacruneMainWindow::closeEvent(QCloseEvent* event)
{
    fileCloseAll();
    if (pTabWidgetScript->count() == 0)
        event->accept();
    else
        event->ignore();
}

void MacruneMainWindow::fileOptions()
{
    MDialogOptions options(this);
    options.exec();
}

void MacruneMainWindow::helpAbout()
{
    MFormAbout about(QLatin1String(kProgramName), QLatin1String(kFileVersion), this);
    about.exec();
}

void MacruneMainWindow::helpContents()
{
    openPdfManual(this, QLatin1String(kProgramName));
}
