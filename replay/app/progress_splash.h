#pragma once

#include <QDialog>

// "Preparing playback data..." while a long play list is built; the user
// cannot dismiss it.
class ProgressSplash : public QDialog {
    Q_OBJECT
public:
    explicit ProgressSplash(QWidget* parent);
    ~ProgressSplash() override;

    void accept() override { }
    void reject() override { }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool destroying_ = false;
};
