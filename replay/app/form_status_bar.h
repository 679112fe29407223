#pragma once

#include <QWidget>

class QLabel;

struct Ui_FormStatusBar {
    QLabel* textLabelModePicture;
    QLabel* textLabelProjectFile;
    QLabel* textLabelDataFile;
    QLabel* textLabelMode;
    QLabel* textLabelDataFileHeader;
    QLabel* textLabelProjectFileHeader;
    void setupUi(QWidget* form);
};

// Holds the labels the main window puts into its status bar.
class FormStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit FormStatusBar(QWidget* parent);
    Ui_FormStatusBar form;
};
