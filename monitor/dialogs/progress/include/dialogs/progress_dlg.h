#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QProgressBar;

// The "Progress" window of long work on the GUI thread: it blocks its
// owner while shown, and "Cancel" sets a flag that the work
// polls.
class CProgressDlg : public QDialog {
    Q_OBJECT

public:
    explicit CProgressDlg(QWidget* parent = nullptr);

    void Show(QWidget* owner, const QString& caption, const QString& text, std::int32_t position, std::int32_t minimum,
              std::int32_t maximum);
    // Nothing happens unless shown.
    void SetProgress(std::int32_t position, const QString& text);
    void Close();

    bool cancelled = false;

private:
    void OnCancel();

    QLabel* text_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QWidget* owner_ = nullptr;
    bool shown_ = false;
};
