#pragma once

#include "send_list/cell_rules.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QToolButton;

namespace sendlist {

// The attribute bar that the send list lays over an Attr. cell: 29-bit
// identifier, frame type, data counter and DAR mark. It reports how it was
// left: 13 apply and next cell, 14 apply and previous cell, 27 cancel.
class CSendAttrBar : public QWidget {
    Q_OBJECT

public:
    CSendAttrBar(QWidget* parent, bool lin);

    void SetValues(const AttributeValues& values);
    AttributeValues GetValues() const;
    bool closing() const { return closing_; }
    // LIN: the bar is set to "Head/Controller".
    bool headerChosen() const;

    QCheckBox* ext29Box() const { return ext29_; }
    QComboBox* typeBox() const { return type_; }
    QComboBox* counterBox() const { return counter_; }
    QCheckBox* darBox() const { return dar_; }
    QToolButton* applyButton() const { return apply_; }

Q_SIGNALS:
    void done(int code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void OnTypeChosen(int index);

    const bool lin_;
    bool closing_ = false;
    QCheckBox* ext29_;
    QComboBox* type_;
    QToolButton* apply_;
    QComboBox* counter_;
    QCheckBox* dar_;
};

}  // namespace sendlist
