/*
 * Builds the main window's actions, menus, pages and status bar, and leaves behaviour to the
 * window class. setupUi creates the actions first, then the stacked pages, then the menus that
 * show the actions, and last connects slots by object name. The order in which pages enter the
 * stack is a contract with the window, which switches by index. Objects are owned through their Qt
 * parents, so the pointers are only for access.
 */
#pragma once

#include <QAction>
#include <QCommandLinkButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

// The main window's form: File and Help menus, and a stack of the script
// tabs (page 0) over the start page (page 1).
class Ui_MacruneMainWindowBase {
public:
    // Valid only after setupUi. The actions are children of the window, and the menus just refer
    // to them, so disabling fileCloseAction greys its menu entry.
    QAction* fileOpenAction;
    QAction* fileCloseAction;
    QAction* fileClose_AllAction;
    QAction* fileOptionsAction;
    QAction* fileExitAction;
    QAction* helpContentsAction;
    QAction* helpAboutAction;
    QWidget* widget;
    QStackedWidget* widgetStackScipt;
    QWidget* page;
    QTabWidget* pTabWidgetScript;
    QWidget* tab;
    QWidget* page_2;
    QLabel* pixmapLabelOrvekLogo;
    QCommandLinkButton* commandLinkOpenScript;
    QMenuBar* MenuBar;
    QMenu* fileMenu;
    QMenu* helpMenu;

    void setupUi(QMainWindow* window)
    {
        window->setObjectName(QStringLiteral("MacruneMainWindowBase"));
        window->resize(708, 435);
        window->setWindowTitle(QStringLiteral("Macrune"));
        window->setWindowIcon(QIcon(QStringLiteral(":/png/png/macrune_32x32.png")));
        // Comes before the menus below, which are filled with these pointers.
        setupActions(window);

        widget = named(new QWidget(window), "widget");
        auto* central = new QVBoxLayout(widget);
        central->setContentsMargins(5, 5, 5, 5);
        widgetStackScipt = named(new QStackedWidget(widget), "widgetStackScipt");
        central->addWidget(widgetStackScipt);

        // Made without a parent: the stack takes the page over in addWidget.
        page = named(new QWidget(), "page");
        auto* tabsPage = new QVBoxLayout(page);
        tabsPage->setContentsMargins(2, 2, 0, 2);
        pTabWidgetScript = named(new QTabWidget(page), "pTabWidgetScript");
        pTabWidgetScript->setDocumentMode(true);
        pTabWidgetScript->setTabsClosable(true);
        // Users can drag tabs, so an index does not stay with a script; ask the tab widget again
        // instead of keeping one.
        pTabWidgetScript->setMovable(true);
        tab = named(new QWidget(), "tab");
        // A placeholder page; the window's constructor removes and deletes it, and sets tab to
        // null.
        pTabWidgetScript->addTab(tab, QStringLiteral("empty"));
        tabsPage->addWidget(pTabWidgetScript);
        // First in, so index 0, the window's kTabsPage; page_2 follows as index 1, kStartPage.
        // Swapping the two addWidget calls would show the start page whenever scripts are open.
        widgetStackScipt->addWidget(page);

        page_2 = named(new QWidget(), "page_2");
        auto* startPage = new QVBoxLayout(page_2);
        startPage->addStretch(1);
        pixmapLabelOrvekLogo = named(new QLabel(page_2), "pixmapLabelOrvekLogo");
        // The picture is scaled to this box whatever its own size; one that is not 3:2 comes out
        // distorted.
        pixmapLabelOrvekLogo->setFixedSize(135, 90);
        pixmapLabelOrvekLogo->setScaledContents(true);
        pixmapLabelOrvekLogo->setPixmap(QPixmap(QStringLiteral(":/png/png/orvek_transparent.png")));
        startPage->addWidget(pixmapLabelOrvekLogo, 0, Qt::AlignHCenter);
        commandLinkOpenScript =
            named(new QCommandLinkButton(QStringLiteral("Open a python script  "), page_2), "commandLinkOpenScript");
        auto* linkRow = new QHBoxLayout();
        linkRow->addStretch(1);
        linkRow->addWidget(commandLinkOpenScript);
        linkRow->addStretch(1);
        startPage->addLayout(linkRow);
        startPage->addStretch(1);
        widgetStackScipt->addWidget(page_2);
        window->setCentralWidget(widget);

        MenuBar = named(new QMenuBar(window), "MenuBar");
        fileMenu = named(MenuBar->addMenu(QStringLiteral("&File")), "fileMenu");
        fileMenu->addAction(fileOpenAction);
        fileMenu->addAction(fileCloseAction);
        fileMenu->addAction(fileClose_AllAction);
        fileMenu->addSeparator();
        fileMenu->addAction(fileOptionsAction);
        fileMenu->addSeparator();
        fileMenu->addAction(fileExitAction);
        helpMenu = named(MenuBar->addMenu(QStringLiteral("&Help")), "helpMenu");
        helpMenu->addAction(helpContentsAction);
        helpMenu->addAction(helpAboutAction);
        window->setMenuBar(MenuBar);
        // The window's statusBar() returns this one from now on, and the actions' status tips
        // appear in it.
        window->setStatusBar(named(new QStatusBar(window), "statusBar"));

        // Needs the named children in place: it connects on_commandLinkOpenScript_clicked and
        // on_pTabWidgetScript_tabCloseRequested. The menu actions have no such slots, so the
        // window connects them itself.
        QMetaObject::connectSlotsByName(window);
    }

private:
    template <typename T>
    static T* named(T* object, const char* name)
    {
        object->setObjectName(QLatin1String(name));
        return object;
    }

    static QAction* action(QMainWindow* window, const char* name, const QString& text, const QString& statusTip,
                           const char* icon = nullptr)
    {
        auto* newAction = named(new QAction(text, window), name);
        newAction->setStatusTip(statusTip);
        // Close and Close All pass no icon and arrive here with the default null.
        if (icon)
            newAction->setIcon(QIcon(QLatin1String(icon)));
        return newAction;
    }

    void setupActions(QMainWindow* window)
    {
        fileOpenAction = action(window, "fileOpenAction", QStringLiteral("&Open..."),
                                QStringLiteral("Open a python script file"), ":/png/png/png-action/document-open.png");
        // The only action given a key of its own; the menu shows it beside the entry.
        fileOpenAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
        fileCloseAction = action(window, "fileCloseAction", QStringLiteral("Close"), QStringLiteral("Close script"));
        fileClose_AllAction =
            action(window, "fileClose_AllAction", QStringLiteral("Close All"), QStringLiteral("Close all scripts"));
        fileOptionsAction = action(window, "fileOptionsAction", QStringLiteral("Options"),
                                   QStringLiteral("Program options"), ":/png/png/png-action/preferences-system.png");
        fileExitAction = action(window, "fileExitAction", QStringLiteral("E&xit"), QStringLiteral("Exit Macrune"),
                                ":/png/png/png-action/system-log-out.png");
        helpContentsAction = action(window, "helpContentsAction", QStringLiteral("Contents"),
                                    QStringLiteral("Open PDF manual"), ":/png/png/png-action/help-browser.png");
        helpAboutAction = action(window, "helpAboutAction", QStringLiteral("&About"), QStringLiteral("About Macrune"),
                                 ":/png/png/png-action/Inform.png");
    }
};
