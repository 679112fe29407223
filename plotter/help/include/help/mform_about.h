#pragma once

#include <QDialog>

class QTextBrowser;
class QUrl;

// The about box: program name and version, the maker's notice, an Ok
// button. Links in its text open with the desktop's default handler.
class MFormAbout : public QDialog {
    Q_OBJECT

public:
    MFormAbout(const QString& programName, const QString& version, QWidget* parent = nullptr);

private slots:
    void on_textBrowser_anchorClicked(const QUrl& link);

private:
    QTextBrowser* textBrowser;
};
