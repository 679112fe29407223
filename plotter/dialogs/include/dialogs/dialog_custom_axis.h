/*
 * Declares the modal dialog that edits two value axes on two tab pages, left at index 0 and right
 * at index 1. The caller passes in the settings array and the fit flag, sets tab and flags, then
 * runs the dialog. Applying checks both pages, writes through the stored pointers only if both
 * hold, and emits a signal for the owner to act on.
 */
#pragma once

#include <QDialog>

#include <array>

#include "config/curve_config.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

struct Ui_ValueAxisTabPage {
    QLineEdit* lineEditMin;
    QLineEdit* lineEditMax;
    QLineEdit* lineEditStep;
    QCheckBox* checkBoxAxisVisible;
    QCheckBox* checkBoxGrid;
    void setupUi(QWidget* page);
};

// One value axis: its range, step, visibility and grid.
class ValueAxisTabPage : public QWidget {
    Q_OBJECT
public:
    explicit ValueAxisTabPage(QWidget* parent = nullptr);
    Ui_ValueAxisTabPage form;

public slots:
    void on_checkBoxAxisVisible_toggled(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool selecting_ = false;
};

struct Ui_formCustomAxis {
    QTabWidget* tabWidget;
    QCheckBox* checkBoxFitScaleToViewport;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;
    QPushButton* pushButtonApply;
    void setupUi(QDialog* dialog);
};

// "Value Axis Viewport": edits the two custom value axes.
class MDialogCustomAxis : public QDialog {
    Q_OBJECT
public:
    // Bits to be combined: 1 | 2 gives 3, a right axis locked as visible and a disabled fit box.
    enum Flag { RightAxisInUse = 1, NoRescaling = 2 };

    // The dialog keeps both pointers without owning their targets, so these must outlive it.
    MDialogCustomAxis(QWidget* parent, std::array<CustomAxisSetting, 2>* settings, bool* fitScales);

    // Only stored here; the widgets change when prepare() or execDialog() runs.
    void setInitialTab(int tab) { initialTab_ = tab; }
    void setFlags(int flags) { flags_ = flags; }
    // Applies the initial tab and the flags, then runs modally.
    int execDialog();
    // Applies the initial tab and the flags without running.
    void prepare();
    bool storeSettings();
    ValueAxisTabPage* leftPage() const { return left_; }
    ValueAxisTabPage* rightPage() const { return right_; }
    const Ui_formCustomAxis& form() const { return form_; }

signals:
    void signalApplyAxisSettings();

public slots:
    void accept() override;
    void slotGridCheckLeft();
    void slotGridCheckRight();
    void on_pushButtonApply_clicked();

private:
    Ui_formCustomAxis form_;
    ValueAxisTabPage* left_;
    ValueAxisTabPage* right_;
    int initialTab_ = 0;
    int flags_ = 0;
    std::array<CustomAxisSetting, 2>* settings_;
    bool* fitScales_;
};
