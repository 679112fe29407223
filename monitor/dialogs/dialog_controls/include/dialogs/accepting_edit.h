#pragma once

#include <QLineEdit>

#include <functional>

// An edit that keeps its last accepted text: a change the rule refuses is
// undone, with the caret at the end of the restored text. The rule runs on
// every change made by typing or by setText.
class AcceptingEdit : public QLineEdit {
    Q_OBJECT

public:
    using Rule = std::function<bool(const QString&)>;
    AcceptingEdit(Rule rule, QWidget* parent = nullptr);

    // Typed letters become capitals.
    void SetUpperCase(bool upper) { upperCase_ = upper; }
    // Loads a text without the rule, as the last accepted one.
    void Load(const QString& text);
    const QString& LastAccepted() const { return lastAccepted_; }

Q_SIGNALS:
    // A change was accepted (after the text became the last accepted one).
    void accepted(const QString& text);

private:
    void onChanged(const QString& text);

    Rule rule_;
    QString lastAccepted_;
    bool upperCase_ = false;
    bool busy_ = false;
};
