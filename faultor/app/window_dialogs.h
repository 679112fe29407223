#pragma once

#include "faultor/user_dialogs.h"

class QWidget;

namespace faultor {

// The engine's boxes and requesters shown over the main window; boxes go
// through the suite's helper.
class WindowDialogs : public UserDialogs {
public:
    void setParent(QWidget* parent) { parent_ = parent; }
    int messageBox(const QString& text, const QString& caption, unsigned flags) override;
    QString openFileName(const QString& title, const QString& filter) override;
    QString saveFileName(const QString& title, const QString& defaultName, const QString& filter) override;
    std::optional<QString> askText(const QString& title, const QString& prompt, const QString& defaultText) override;

private:
    QWidget* parent_ = nullptr;
};

}  // namespace faultor
