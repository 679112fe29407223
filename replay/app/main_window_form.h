/*
 * Declares a struct of plain pointers to the main window's actions, menus and widgets, which
 * setupUi fills in. The pointers have no value before that call, and they dangle once the window
 * and its children are deleted. Forward declarations are enough here, so a source file includes
 * only the Qt headers of the widgets it really uses.
 */
#pragma once

class QAction;
class QCheckBox;
class QComboBox;
class QCommandLinkButton;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;

// The main window's form: actions, menus, start page and working page.
struct Ui_RewyndMainWindowBase {
    QAction* projectOpenAction;
    QAction* projectSaveAction;
    QAction* projectSaveAsAction;
    QAction* projectLoad_LogAction;
    QAction* projectInfoAction;
    QAction* projectExitAction;
    QAction* helpContentsAction;
    QAction* helpAboutAction;
    QMenu* Project;
    QMenu* helpMenu;

    // Index 0 is the working page and index 1 the start page.
    QStackedWidget* widgetStackMain;
    QCommandLinkButton* commandLinkRewyndProject;
    QCommandLinkButton* commandLinkLoadLumora;
    QLabel* labelStartLogo;

    QStackedWidget* widgetStackCanData;
    QProgressBar* progressBarPlay;
    QLabel* textLabelCountdownLabel;
    QLabel* textLabelCountdown;
    QLabel* textLabelPlayLabel;
    QLabel* textLabelPlay;
    QLabel* label_3;
    QLabel* labelFramesTotal;
    QFrame* frameRepeatAfter;
    QLabel* labelRepeatAfter;
    QSpinBox* spinBoxRepeatAfter;
    QPushButton* pushButtonPause;
    QPushButton* pushButtonStartStop;
    QLabel* textLabelNet;
    QComboBox* comboBoxNet;
    QLabel* textLabelBaudrate;
    QComboBox* comboBoxBaudrate;
    // Its pages, by index, hold labelBaudrateUnit, lineEditBTR, labelDescription and
    // doubleSpinBoxBaudrateNum.
    QStackedWidget* stackedWidgetBaudBTR;
    QLabel* labelBaudrateUnit;
    QLineEdit* lineEditBTR;
    QLabel* labelDescription;
    QDoubleSpinBox* doubleSpinBoxBaudrateNum;
    QFrame* frameRepeatTimes;
    // The value 0 is displayed as "cont.".
    QSpinBox* spinBoxRepeatTimes;
    QLabel* label_2;
    QPushButton* pushButtonRepeat;
    QCheckBox* checkBoxBackCalculation;
    QDoubleSpinBox* doubleSpinBoxBaudCalc;
    QLabel* labelCanFdBackCalculation;
    QDoubleSpinBox* doubleSpinBoxBaudCalcCanFdDataPhase;
    QGroupBox* groupBoxRepetitions;
    QLabel* labelRepetitionsLabel;
    QLabel* labelRepetitions;
    QLabel* labelBusState;
    QCheckBox* checkBoxHWSendSchedule;

    void setupUi(QMainWindow* window);
};
