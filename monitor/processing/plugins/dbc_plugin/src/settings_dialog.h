#pragma once

#include <QDialog>

#include "plugin_dbc/dbc_plugin.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace plugins::dbc {

// OK is enabled while CANopen is checked, or DBC with a path.
bool SettingsAcceptable(const DbcPluginSettings& settings);

// "DBC and CANopen Plugin Settings" ("DBC Plugin Settings" in LIN mode).
class CDbcPluginSettingsDlg : public QDialog {
public:
    CDbcPluginSettingsDlg(QWidget* parent, const DbcPluginSettings& settings, bool linMode);
    DbcPluginSettings Settings() const;

private:
    void pathChanged();
    void update();

    QCheckBox* enableDbc_ = nullptr;
    QLineEdit* path_ = nullptr;
    QCheckBox* details_ = nullptr;
    QComboBox* columns_ = nullptr;
    QComboBox* tips_ = nullptr;
    QCheckBox* description_ = nullptr;
    QCheckBox* canopen_ = nullptr;
    QCheckBox* canopenDetails_ = nullptr;
    QCheckBox* canopenTips_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace plugins::dbc
