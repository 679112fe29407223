#pragma once

#include "dialogs/about_text.h"

#include <QDialog>

class QLabel;

// The monitor's About box: the program version and the state of the open
// net, which "Copy Info" puts on the clipboard for a problem report.
class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    CAboutDlg(const AboutFacts& facts, QWidget* parent = nullptr);

    QString InfoText() const;

private:
    void OnCopyInfo();

    QLabel* info_ = nullptr;
};
