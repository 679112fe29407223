#pragma once

#include "controller_options/dar_options.h"

#include <QDialog>

class QCheckBox;
class QLabel;

// The retransmission settings: the five choices of DarOptions, offered as
// far as the interface has the features.
class CDarSettingsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDarSettingsDlg(QWidget* parent);
    // All seven bytes in; bytes 2 to 6 out.
    void SetOptions(const DarOptions& options);
    void GetOptions(DarOptions& options) const;

private:
    void updateEnabling();

    DarOptions options_;
    QLabel* capability_;
    QCheckBox* modify_;
    QCheckBox* disable_;
    QCheckBox* frameBased_;
    QCheckBox* arbitration_;
    QCheckBox* errorFrame_;
};
