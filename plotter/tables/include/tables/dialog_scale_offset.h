#pragma once

#include <QDialog>

#include "tables/scaling.h"

class QLabel;
class QLineEdit;
class QPushButton;

struct Ui_DialogScaleOffset {
    QLineEdit* lineEditRawMin;
    QLineEdit* lineEditRawMax;
    QLineEdit* lineEditMin;
    QLineEdit* lineEditMax;
    QLineEdit* lineEditScale;
    QLineEdit* lineEditOffset;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;
    QPushButton* buttonCalc;
    void setupUi(QDialog* dialog);
};

// The curve scaling dialog: two points (raw minimum and maximum and the
// values they stand for) give the scale and offset of one configuration row.
class MDialogScaleOffset : public QDialog {
    Q_OBJECT
public:
    explicit MDialogScaleOffset(QWidget* parent);

    void setRow(int row) { row_ = row; }
    int row() const { return row_; }
    void setFields(const ScalingFields& fields);
    ScalingFields fields() const;
    const Ui_DialogScaleOffset& form() const { return form_; }
    // Completes missing ranges, then runs the dialog modally.
    int prepareAndExec();

signals:
    void signalCalcAccept(int row);

public slots:
    bool slotCalculate();
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui_DialogScaleOffset form_;
    int row_ = 0;
    bool selectPending_ = false;
    bool rawRangeEmpty_ = false;
};
