#pragma once

#include "send_list/dar_options.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace sendlist {

// "Disable Retransmission Settings": the DAR options of the selected net.
class CDarSettingsDlg : public QDialog {
    Q_OBJECT

public:
    explicit CDarSettingsDlg(QWidget* parent = nullptr);

    void SetOptions(const DarOptions& options);
    // Bytes 2-6 from the check boxes.
    void GetOptions(DarOptions& options) const;

    QCheckBox* box(int id) const;
    QPushButton* defaultButton() const { return default_; }

private:
    void Show();

    DarOptions options_;
    QCheckBox* modify_;
    QCheckBox* dar_;
    QLabel* darNote_;
    QLabel* selectiveLabel_;
    QCheckBox* frameBased_;
    QCheckBox* noArbitration_;
    QCheckBox* noErrorFrame_;
    QLabel* unavailable_;
    QPushButton* default_;
};

}  // namespace sendlist
