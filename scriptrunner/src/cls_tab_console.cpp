/*
 * Ties together a Python process, the console text and the tab's lamp. Starting a script launches
 * the interpreter; its output signals append coloured text, and its finished signal resets the
 * button and picks the final lamp. Key presses are caught by eventFilter and collected in
 * inputLine, which is echoed from inputStart onwards and written to the process on return; pasted
 * text takes the same route as posted key events. Code that adds output must move inputStart to
 * the new end, because redrawEcho deletes everything behind it.
 */
#include "cls_tab_console.h"

#include "console_text.h"
#include "macrune_settings.h"
#include "mdialog_options.h"
#include "win/messagebox.h"
#include "win/messagebox_buttons.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTime>

namespace {
// Limits both the wait for the interpreter to start and the wait for it to die after a kill.
constexpr int kStartTimeoutMs = 30000;
constexpr char kCaption[] = "Macrune";
}  // namespace

// Python's -u switch turns off output buffering, so printed text reaches the pipes at once instead
// of when the script ends.
clsTabConsole::clsTabConsole(const QString& scriptPath, QTabWidget* tabs)
    : ownerTabs(tabs), scriptInfo(scriptPath), pythonArguments{QStringLiteral("-u"), scriptPath}
{
    setupUi(this);
    pushButtonClose->hide();  // closing goes through the tab bar and the menu

    pythonProcess = new QProcess(this);
    connect(pythonProcess, &QProcess::readyReadStandardOutput, this, &clsTabConsole::slotReadStdout);
    connect(pythonProcess, &QProcess::readyReadStandardError, this, &clsTabConsole::slotReadStderr);
    // The signal's signature is spelled out because QProcess::finished is overloaded in Qt 5. The
    // slot takes neither argument, so the exit code has no influence on the lamp.
    connect(pythonProcess, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &clsTabConsole::slotProcessExited);

    textLabelScriptName->setText(scriptPath);
    textLabelScriptName->setToolTip(scriptPath);
    pushButtonScript->setText(QStringLiteral("Start"));
    connect(pushButtonScript, &QPushButton::clicked, this, &clsTabConsole::slotPushButtonStartStop);
    connect(pushButtonClose, &QPushButton::clicked, this, &clsTabConsole::slotPushButtonClose);
    connect(pushButtonEdit, &QPushButton::clicked, this, &clsTabConsole::slotPushButtonEdit);
    connect(pushButtonClear, &QPushButton::clicked, this, &clsTabConsole::slotPushButtonClear);

    if (const auto font = macrune::usableFont(macrune::readSetting(macrune::kFont1, QString())))
        textEditScript->setFont(*font);

    textEditScript->installEventFilter(this);
    textEditScript->viewport()->installEventFilter(this);  // the context menu comes to the viewport
    connect(textEditScript, &TextEditScript::signalPasteText, this, &clsTabConsole::slotPasteFromTextEdit);

    textEditScript->setAutoFillBackground(true);
    if (macrune::readBoolSetting(macrune::kBgBrush, true)) {
        QPalette palette = textEditScript->palette();
        palette.setBrush(QPalette::Base, QBrush(QPixmap(QStringLiteral(":/png/png/ScriptBackground0.png"))));
        textEditScript->setPalette(palette);
    }
    connect(textEditScript, &QTextEdit::textChanged, this, &clsTabConsole::slotTextChanged);

    // The tab has to be added before the tooltip and the lamp are set, as both find it through
    // indexOf(this).
    ownerTabs->addTab(this, macrune::tabTitle(scriptPath));
    ownerTabs->setTabToolTip(ownerTabs->indexOf(this), scriptPath);
    ownerTabs->setCurrentWidget(this);
    setLamp(":/png/png/init.png");

    textEditScript->setFocus();
    textEditScript->moveCursor(QTextCursor::End);
    textEditScript->ensureCursorVisible();
    inputStart = textEditScript->textCursor().position();
}

clsTabConsole::~clsTabConsole()
{
    endProcess();
}

// Kills a running interpreter and waits for it, so that none outlives its
// tab; its signals no longer reach the tab being taken down.
void clsTabConsole::endProcess()
{
    pythonProcess->disconnect(this);
    if (pythonProcess->state() == QProcess::NotRunning)
        return;
    pythonProcess->kill();
    pythonProcess->waitForFinished(kStartTimeoutMs);
}

void clsTabConsole::slotPushButtonStartStop()
{
    const auto state = pythonProcess->state();
    if (state == QProcess::NotRunning || state == QProcess::Starting)
        startScript();
    else
        stopScript();
}

void clsTabConsole::startScript()
{
    // Both flags describe a single run, so they are cleared before the process can report
    // anything.
    errorSeen = false;
    warningSeen = false;
    pythonProcess->start(macrune::pythonCommand(), pythonArguments, QIODevice::ReadWrite);
    // Blocks the user interface until the interpreter is up or the time limit has passed. On
    // failure the button still reads "Start", and the options open so that the Python command can
    // be corrected.
    if (!pythonProcess->waitForStarted(kStartTimeoutMs)) {
        appendText(QStringLiteral("Cannot start python script!"), "red");
        win::MessageBox(this, QStringLiteral("Cannot start python script!\nPython command not found."),
                        QLatin1String(kCaption), win::MB_OK | win::MB_ICONERROR);
        openOptions();
        return;
    }
    pushButtonScript->setText(QStringLiteral("Stop"));
    appendNotice(QStringLiteral("Script started ...\n"), true);
    setLamp(":/png/png/running.png");
    textEditScript->setFocus();
    // Text typed before the start is dropped and does not reach the new script.
    inputLine.clear();
}

void clsTabConsole::stopScript()
{
    pushButtonScript->setText(QStringLiteral("Start"));
    appendNotice(QStringLiteral("Stopping Script...\n"), false);
    // The end of the run is handled when the process reports it finished.
    pythonProcess->kill();
    inputLine.clear();
}

void clsTabConsole::slotReadStdout()
{
    appendText(macrune::chunkText(pythonProcess->readAllStandardOutput()), "black");
}

// Each chunk is judged by itself, but an error sticks for the rest of the run: a warning that
// follows an error sets warningSeen and leaves the error lamp on.
void clsTabConsole::slotReadStderr()
{
    const QString text = macrune::chunkText(pythonProcess->readAllStandardError());
    if (macrune::namesError(text)) {
        errorSeen = true;
        setLamp(":/png/png/error.png");
    } else {
        warningSeen = true;
        if (!errorSeen)
            setLamp(":/png/png/runwarning.png");
    }
    appendText(text, "red");
}

// Also runs after a stop by the user, since killing the process makes it report finished. An error
// outranks a warning here too.
void clsTabConsole::slotProcessExited()
{
    pushButtonScript->setText(QStringLiteral("Start"));
    appendNotice(QStringLiteral("Script finished!\n"), true);
    if (errorSeen)
        setLamp(":/png/png/error.png");
    else if (warningSeen)
        setLamp(":/png/png/stoppedwarning.png");
    else
        setLamp(":/png/png/stopped.png");
}

// Keeps the newest text in view. Moving the cursor does not change the text, so the slot does not
// trigger itself.
void clsTabConsole::slotTextChanged()
{
    textEditScript->moveCursor(QTextCursor::End);
    textEditScript->ensureCursorVisible();
}

void clsTabConsole::slotPushButtonEdit()
{
    const QString editor = macrune::readSetting(macrune::kEditorName, QLatin1String(macrune::kDefaultEditor));
    // Started detached, so the editor stays open when the tab or the program closes.
    if (QProcess::startDetached(editor, {scriptInfo.absoluteFilePath()}))
        return;
    win::MessageBox(this, QStringLiteral("Cannot find editor!\n"), QLatin1String(kCaption),
                    win::MB_OK | win::MB_ICONERROR);
    openOptions();
}

void clsTabConsole::slotPushButtonClear()
{
    textEditScript->clear();
    // The old position means nothing in the emptied text. inputLine is kept, so the next typed key
    // draws the whole pending line again.
    inputStart = textEditScript->textCursor().position();
}

void clsTabConsole::slotPushButtonClose()
{
    if (pythonProcess->state() != QProcess::NotRunning) {
        const auto answer = win::messageBox(
            this, QMessageBox::Warning, QLatin1String(kCaption),
            QStringLiteral("Script is running!\nDo you really want to close the file %1?").arg(scriptInfo.fileName()),
            QMessageBox::Ok | QMessageBox::Abort, QMessageBox::Abort);
        // Any answer but Ok keeps the tab, and Abort is the default button. The script may end by
        // itself while the question is open; endProcess handles that case too.
        if (answer != QMessageBox::Ok)
            return;
    }
    // Killed and taken off the tab bar now, deleted once the event that
    // brought us here is done with the tab's buttons.
    endProcess();
    // QTabWidget::removeTab takes the page out but does not delete it, so the tab has to hide and
    // delete itself.
    ownerTabs->removeTab(ownerTabs->indexOf(this));
    hide();
    deleteLater();
}

void clsTabConsole::slotPasteFromTextEdit(const QString& text)
{
    // Posted events keep their order and belong to the event queue, which deletes them. If
    // pastedInput yields "a", a line break and "b", the script receives the line "a", and "b"
    // waits as pending input.
    for (const QChar character : macrune::pastedInput(text)) {
        const bool lineBreak = character == QLatin1Char('\n') || character == QLatin1Char('\r');
        QCoreApplication::postEvent(
            textEditScript, lineBreak
                                ? new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"))
                                : new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(character)));
    }
}

bool clsTabConsole::eventFilter(QObject* watched, QEvent* event)
{
    // Swallowed for the editor and its viewport alike, so the standard context menu does not
    // appear.
    if (event->type() == QEvent::ContextMenu)
        return true;
    if (watched != textEditScript || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    // A true result keeps the key from the editor, which would otherwise insert the character
    // itself beside the echo.
    return typeKey(*static_cast<QKeyEvent*>(event));
}

// A typed key, answering whether it was taken (else the console sees it).
bool clsTabConsole::typeKey(const QKeyEvent& key)
{
    const QString text = key.text();
    // Tests the text and not the key code, so it fits the return events posted for pasted line
    // breaks as well.
    if (text.startsWith(QLatin1Char('\r'))) {
        sendInputLine();
        return true;
    }
    // Input can only be changed at its end, so keys that would move the cursor or delete ahead of
    // it are taken and ignored.
    switch (key.key()) {
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        return true;
    case Qt::Key_Backspace:
        // Chopping an empty line does nothing, so backspace cannot eat into the output.
        inputLine.chop(1);
        redrawEcho();
        return true;
    default:
        break;
    }
    // Keys without printable text, such as a lone Shift or Ctrl+C, are left to the editor.
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    inputLine.append(text.at(0));
    redrawEcho();
    return true;
}

// Writing is not checked: a line entered while no script runs goes to the
// process object all the same.
void clsTabConsole::sendInputLine()
{
    inputLine.append(QLatin1Char('\n'));
    pythonProcess->write(inputLine.toLocal8Bit());
    inputLine.clear();
    // Moves the mark behind the line just sent, so the next redraw does not erase it from the
    // console.
    markInputStart();
}

// The echo is always the whole pending line, drawn after the last output.
void clsTabConsole::redrawEcho()
{
    QTextCursor cursor = textEditScript->textCursor();
    cursor.movePosition(QTextCursor::End);
    // Selects the old echo, from inputStart to the end, and replaces it. With inputStart at 120
    // and "ab" shown up to 122, a backspace removes 120 to 122 and inserts "a". The minimum keeps
    // the position inside the document if the text has become shorter than inputStart.
    cursor.setPosition(std::min(inputStart, cursor.position()), QTextCursor::MoveAnchor);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QTextCharFormat blue;
    blue.setForeground(QColor(QStringLiteral("blue")));
    cursor.insertText(inputLine, blue);
    textEditScript->setTextCursor(cursor);
    textEditScript->moveCursor(QTextCursor::End);
}

// append starts a new paragraph. A half-typed line stays above the new text, and since inputLine
// is untouched, the next key draws it again in full below.
void clsTabConsole::appendText(const QString& text, const char* colour)
{
    textEditScript->moveCursor(QTextCursor::End);
    textEditScript->setTextColor(QColor(QLatin1String(colour)));
    textEditScript->append(text);
    markInputStart();
}

void clsTabConsole::appendNotice(const QString& notice, bool timeStamped)
{
    appendText(timeStamped ? macrune::noticeTimeStamp(QTime::currentTime()) + notice : notice, "green");
}

void clsTabConsole::markInputStart()
{
    textEditScript->moveCursor(QTextCursor::End);
    inputStart = textEditScript->textCursor().position();
}

// The path is stored next to the icon because lamp() returns it. The tab must still be in
// ownerTabs when this is called.
void clsTabConsole::setLamp(const char* resource)
{
    lampResource = QLatin1String(resource);
    ownerTabs->setTabIcon(ownerTabs->indexOf(this), QIcon(lampResource));
}

void clsTabConsole::openOptions()
{
    // Runs modally, so the caller goes on only once the dialog is closed.
    MDialogOptions options(this);
    options.exec();
}
