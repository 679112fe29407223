#pragma once

#include <QDialog>

// The modeless "Loading Send List ..." box shown while a large send list is
// read at start-up.
class CLoadingSendListDlg : public QDialog {
    Q_OBJECT
public:
    explicit CLoadingSendListDlg(QWidget* parent);
    // Shows the box and draws it at once.
    void ShowNow();
};
