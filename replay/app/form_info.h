#pragma once

#include <QDialog>

class QDialogButtonBox;
class QTextBrowser;
class QVBoxLayout;

struct Ui_FormInfo {
    QVBoxLayout* verticalLayout;
    QTextBrowser* textBrowserInfo;
    QDialogButtonBox* buttonBox;
    void setupUi(QDialog* dialog);
};

// The header dialog: the loaded log's header text, read-only.
class FormInfo : public QDialog {
    Q_OBJECT
public:
    explicit FormInfo(QWidget* parent);
    Ui_FormInfo form;
};
