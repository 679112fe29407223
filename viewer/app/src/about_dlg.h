#pragma once

#include <QDialog>

class CStaticLink;

// "Information about Dictora": the program's name, its version and two
// links to the maker's web pages.
class CDictoraAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDictoraAboutDlg(QWidget* parent = nullptr);
    CStaticLink* link(int id) const;
};

// "Version %d.%02d" of the compiled-in file version, read as one digit per
// field: major, then minor * 10 + build.
QString versionText(const QString& fileVersion);
QString programVersionText();
