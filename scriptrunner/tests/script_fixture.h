#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryFile>
#include <QTextDocument>

#include <functional>

class QWidget;
class QDialog;

// Shared helpers of the script runner's tests.
namespace macrune::test {

// A fresh folder for one test's scripts and the files they write.
QString scratchFolder();
// Writes a Python script (or any file) and answers its absolute path.
QString writeFile(const QString& folder, const QString& name, const QByteArray& text, bool executable = false);
QByteArray readFile(const QString& path);

// The foreground colour of the first character of text in the document.
QColor colourOf(const QTextDocument& document, const QString& text);

// Runs handle on the next modal widget once it shows (a dialog a slot opens
// with exec()); the handler must close it.
void whenModal(const std::function<void(QWidget*)>& handle);

// True while a process of that id exists (and is not yet reaped).
bool processAlive(qint64 pid);

// Standard error into a file while it lives: message boxes print there.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    QString text();

private:
    QTemporaryFile file_;
    int saved_ = -1;
};

}  // namespace macrune::test
