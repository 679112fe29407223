#pragma once

#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;
class QTextBrowser;

// What a program shows in its About box.
struct AboutTexts {
    QString programName;  // "Grafon"
    QString version;  // "2.8.1.0"
    QString credit;  // the line under the version, may be empty
};

struct Ui_FormAbout {
    QLabel* textLabelAboutOrvek;
    QPushButton* pushButtonAbout;
    QLabel* labelInfo;
    QLabel* pixmapLabelAbout;
    QTextBrowser* textBrowser;
    void setupUi(QDialog* dialog);
};

// The About box of the Qt programs: name and version, the maker's notice,
// the logo and the maker's address with two web links that open in the
// system's browser.
class MFormAbout : public QDialog {
    Q_OBJECT
public:
    MFormAbout(QWidget* parent, const AboutTexts& texts);
    Ui_FormAbout form;

public slots:
    void on_textBrowser_anchorClicked(const QUrl& link);
};

// The texts of the plotter's About box.
AboutTexts grafonAboutTexts();
