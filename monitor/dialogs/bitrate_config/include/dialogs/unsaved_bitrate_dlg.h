#pragma once

#include <QDialog>

#include <functional>

class QPushButton;

// "Unsaved Bitrate Configurator Changes": the main window offers to store
// its changed user bit rates before it goes on. OK: go on (saved or not);
// Cancel: stop what the main window was doing.
class CUnsavedBitrateDlg : public QDialog {
    Q_OBJECT

public:
    explicit CUnsavedBitrateDlg(QWidget* parent = nullptr);

    // Set by the caller before the dialog runs.
    bool storeAllowed = false;
    // What the two saving buttons run; true when the settings were saved.
    std::function<bool()> storeSettings;
    std::function<bool()> saveProfile;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void closeWhenSaved(const std::function<bool()>& save);

    QPushButton* store_ = nullptr;
};
