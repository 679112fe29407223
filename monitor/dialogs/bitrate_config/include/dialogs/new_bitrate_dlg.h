#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;

// "New Bitrate": the name, mode and CAN FD flag of a new user bit rate, or
// ("Rename bitrate") a new name for an entry.
class CNewBitrateDlg : public QDialog {
    Q_OBJECT

public:
    explicit CNewBitrateDlg(QWidget* parent = nullptr);

    // Set by the caller before the dialog runs, read after OK.
    bool rename = false;
    QString name;
    int mode = 1;
    bool canFdTicked = false;
    bool canFdAllowed = false;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateEnables();
    void onModeChosen(int item);
    void onOk();

    QComboBox* mode_ = nullptr;
    QCheckBox* canFd_ = nullptr;
    QLineEdit* name_ = nullptr;
};
