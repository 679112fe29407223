/*
 * Turns Win32 message-box flags into Qt message boxes and the user's click back into an answer.
 * The blocking functions first ask printOnly whether to write to standard error instead; otherwise
 * onGuiThread carries the work to the GUI thread, where the box is built, run and read.
 * ShowMessageBoxNonModal makes the same check, but builds its box on the calling thread and
 * returns without an answer.
 */
#include "win/messagebox.h"
#include "win/messagebox_buttons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTextCodec>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace win {
namespace {

// The order matters: defaultButton picks by position in this list. A value without a case gives
// the single OK button.
std::vector<int> buttonIds(unsigned flags)
{
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE:
        return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default:
        return {IDOK};
    }
}

int defaultButton(unsigned flags)
{
    const auto ids = buttonIds(flags);
    // MB_DEFBUTTON2 is 0x100, so the shift gives position 1, which is IDNO for MB_YESNO.
    // MB_DEFBUTTON3 gives 2, past those two buttons, and falls back to IDYES.
    const size_t position = (flags >> 8) & 0xF;
    return position < ids.size() ? ids[position] : ids.front();
}

QMessageBox::Icon iconOf(unsigned flags)
{
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// Try Again and Continue are added with their own texts, as Qt has no standard buttons for them.
// The default case serves IDCONTINUE, the one id from buttonIds without a case of its own.
QAbstractButton* addButton(QMessageBox& box, int id)
{
    switch (id) {
    case IDOK:
        return box.addButton(QMessageBox::Ok);
    case IDCANCEL:
        return box.addButton(QMessageBox::Cancel);
    case IDABORT:
        return box.addButton(QMessageBox::Abort);
    case IDRETRY:
        return box.addButton(QMessageBox::Retry);
    case IDIGNORE:
        return box.addButton(QMessageBox::Ignore);
    case IDYES:
        return box.addButton(QMessageBox::Yes);
    case IDNO:
        return box.addButton(QMessageBox::No);
    case IDTRYAGAIN:
        return box.addButton(QMessageBox::tr("&Try Again"), QMessageBox::AcceptRole);
    default:
        return box.addButton(QMessageBox::tr("&Continue"), QMessageBox::AcceptRole);
    }
}

bool printOnly()
{
    // The cast gives null both without an application object and with one that is no QApplication,
    // which widgets need.
    return qgetenv("ORVEK_MESSAGEBOX") == "stderr" || !qobject_cast<QApplication*>(QCoreApplication::instance());
}

void print(const QString& text, const QString& caption)
{
    const QByteArray line = (caption + QStringLiteral(": ") + text + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

// Runs show on the GUI thread and returns its result. It uses the application object unchecked, so
// callers must have seen printOnly return false first.
template <typename Show>
auto onGuiThread(Show show, decltype(show()) fallback)
{
    auto* application = QCoreApplication::instance();
    // A blocking queued call to the caller's own thread would deadlock, so the GUI thread calls
    // show directly.
    if (QThread::currentThread() == application->thread())
        return show();
    auto result = fallback;
    // The lambda may capture by reference because this frame waits until the GUI thread has run
    // it. If the call cannot be made, result keeps the fallback.
    QMetaObject::invokeMethod(
        application, [&] { result = show(); }, Qt::BlockingQueuedConnection);
    return result;
}

int show(QWidget* parent, const QString& text, const QString& caption, unsigned flags)
{
    QMessageBox box(iconOf(flags), caption, text, QMessageBox::NoButton, parent);
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    for (int id : buttonIds(flags))
        buttons.emplace_back(addButton(box, id), id);
    const auto buttonFor = [&](int id) -> QAbstractButton* {
        for (const auto& [button, buttonId] : buttons)
            if (buttonId == id)
                return button;
        return nullptr;
    };
    box.setDefaultButton(qobject_cast<QPushButton*>(buttonFor(defaultButton(flags))));
    // Escape and closing the box answer Cancel where there is one, or the sole button. For
    // MB_YESNO and MB_ABORTRETRYIGNORE no escape button is set here, which leaves the choice to
    // Qt.
    if (auto* cancel = buttonFor(IDCANCEL))
        box.setEscapeButton(cancel);
    else if (buttons.size() == 1)
        box.setEscapeButton(buttons.front().first);
    box.exec();
    // Without a recorded click the escape button counts as chosen; if there is none either, the
    // loop finds no match and the default answer is returned.
    QAbstractButton* chosen = box.clickedButton() ? box.clickedButton() : box.escapeButton();
    for (const auto& [button, id] : buttons)
        if (button == chosen)
            return id;
    return defaultButton(flags);
}

}  // namespace

int MessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned flags)
{
    if (printOnly()) {
        print(text, caption);
        return defaultButton(flags);
    }
    return onGuiThread([&] { return show(parent, text, caption, flags); }, defaultButton(flags));
}

QMessageBox::StandardButton messageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                       const QString& text, QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton defaultButton)
{
    if (printOnly()) {
        print(text, caption);
        return defaultButton;
    }
    return onGuiThread(
        [&] {
            QMessageBox box(icon, caption, text, buttons, parent);
            box.setDefaultButton(defaultButton);
            box.setEscapeButton(box.button(defaultButton));
            box.exec();
            // Without a clicked button standardButton gives NoButton, which must not reach the
            // caller as an answer.
            const auto chosen = box.standardButton(box.clickedButton());
            return chosen == QMessageBox::NoButton ? defaultButton : chosen;
        },
        defaultButton);
}

void ShowMessageBoxNonModal(QWidget* parent, const QString& text, const QString& caption, unsigned flags)
{
    if (printOnly()) {
        print(text, caption);
        return;
    }
    // Of flags only the icon bits count here: the box has just an OK button, since no answer is
    // returned.
    auto* box = new QMessageBox(iconOf(flags), caption, text, QMessageBox::Ok, parent);
    // Such texts are laid out by their own line breaks: the box is as wide
    // as the widest line, so that no line wraps and columns stay.
    int widest = 0;
    const QFontMetrics metrics(box->font());
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // qt_msgbox_label is the object name of Qt's text label. A widest line of 300 pixels gives a
    // minimum width of 308.
    box->setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { min-width: %1px; }").arg(widest + 8));
    // No pointer to the box is kept, so it has to delete itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

int MessageBoxA(QWidget* parent, const char* text, const char* caption, unsigned flags)
{
    QTextCodec* windows1252 = QTextCodec::codecForName("Windows-1252");
    const auto decode = [&](const char* bytes) { return windows1252->toUnicode(bytes ? bytes : ""); };
    return MessageBox(parent, decode(text), decode(caption), flags);
}

}  // namespace win
