#pragma once

#include <QString>

#include <optional>

namespace faultor {

// What the engine asks of its user. Message boxes take and return the
// Win32 flag and result values of the suite's message-box helper; the
// requesters return an empty name (or nothing) when the user cancels.
class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    virtual int messageBox(const QString& text, const QString& caption, unsigned flags) = 0;
    virtual QString openFileName(const QString& title, const QString& filter) = 0;
    virtual QString saveFileName(const QString& title, const QString& defaultName, const QString& filter) = 0;
    virtual std::optional<QString> askText(const QString& title, const QString& prompt, const QString& defaultText) = 0;
};

}  // namespace faultor
