#pragma once

#include "ui_form_tab_widget.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QWidget>

class QTabWidget;

// One script in a tab: runs it in the interpreter with piped streams, shows
// its output, error output and notices in the console, and sends what the
// user types or pastes to its standard input line by line. A lamp on the
// tab tells whether it is idle, running, stopped, warned or failed.
class clsTabConsole : public QWidget, public Ui_FormTabWidget {
    Q_OBJECT

public:
    // Adds itself to tabs as the last, current tab.
    clsTabConsole(const QString& scriptPath, QTabWidget* tabs);
    ~clsTabConsole() override;

    // The resource of the lamp the tab shows.
    const QString& lamp() const { return lampResource; }
    QProcess* process() const { return pythonProcess; }

public slots:
    void slotReadStdout();
    void slotReadStderr();
    void slotProcessExited();
    void slotTextChanged();
    void slotPushButtonStartStop();
    // Closes the tab, asking first while the script runs; a refused close
    // leaves the tab in place.
    void slotPushButtonClose();
    void slotPushButtonEdit();
    void slotPushButtonClear();
    void slotPasteFromTextEdit(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startScript();
    void stopScript();
    void appendText(const QString& text, const char* colour);
    void appendNotice(const QString& notice, bool timeStamped);
    void markInputStart();
    void redrawEcho();
    void sendInputLine();
    bool typeKey(const QKeyEvent& key);
    void setLamp(const char* resource);
    void endProcess();
    void openOptions();

    bool errorSeen = false;
    bool warningSeen = false;
    QTabWidget* ownerTabs;
    QFileInfo scriptInfo;
    QProcess* pythonProcess;
    QString inputLine;
    int inputStart = 0;
    QStringList pythonArguments;
    QString lampResource;
};
