#pragma once

// The main window's form: the device list above, the property editor
// below, each with its column of buttons, and a status bar with the
// discovery progress and the device count.

#include <QMainWindow>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class qnodix_mainwindow : public QMainWindow {
    Q_OBJECT

public:
    explicit qnodix_mainwindow(QWidget* parent = nullptr);

    QTreeWidget* listView_indians;
    QPushButton* pushButton_discover;
    QCheckBox* checkBox_continous;
    QPushButton* pushButton_clearlist;
    QTreeWidget* listView_properties;
    QPushButton* pushButton_modify;
    QPushButton* pushButton_restore;
    QCheckBox* checkBox_reset;
    QPushButton* pushButton_apply;
    QPushButton* pushButton_about;
    QPushButton* pushButton_quit;
    QProgressBar* progressBar;
    QLabel* deviceCountLabel;

public slots:
    virtual void about_clicked();

private:
    QWidget* deviceButtons();
    QWidget* propertyButtons();
    void setUpLists();
    void setUpStatusBar();
    void setUpTabOrder();
};
