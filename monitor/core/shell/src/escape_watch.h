#pragma once

#include <QObject>
#include <QString>

class QWidget;

// Long work on the GUI thread (loading log files, a search): while it runs
// the application takes no input, paints on, and remembers an Escape; when
// the work asks, an Escape brings the question whether to stop.
class EscapeWatch final : public QObject {
public:
    EscapeWatch(QWidget* window, QString question, QString caption);
    ~EscapeWatch() override;
    EscapeWatch(const EscapeWatch&) = delete;
    EscapeWatch& operator=(const EscapeWatch&) = delete;

    // Lets pending events run; true when an Escape came and the user
    // answered Yes.
    bool StopWanted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QString question_;
    QString caption_;
    bool escapePressed_ = false;
};
