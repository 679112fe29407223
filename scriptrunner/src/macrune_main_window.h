#pragma once

#include "ui_macrune_main_window.h"

#include <QMainWindow>

class QLabel;

// The script runner's window: one tab per opened script, a start page while
// none is open, and a count of open scripts in the status bar. It closes
// only when every tab could be closed.
class MacruneMainWindow : public QMainWindow, private Ui_MacruneMainWindowBase {
    Q_OBJECT

public:
    MacruneMainWindow();

    QTabWidget* scriptTabs() const { return pTabWidgetScript; }

public slots:
    void helpAbout();
    void helpContents();
    void fileOpen();
    void fileClose();
    void fileCloseAll();
    void fileOptions();
    void slotFileMenuAboutToShow();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void on_commandLinkOpenScript_clicked();
    void on_pTabWidgetScript_tabCloseRequested(int index);

private:
    void updateScriptStatus();
    void closeTab(QWidget* page);

    QString lastScriptDir;
    QLabel* statusLabel;
};
