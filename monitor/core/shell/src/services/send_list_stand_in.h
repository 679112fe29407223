/*
 * Offers the send list interface without a form behind it: display and bus settings are ignored,
 * while the file name and folder are stored and returned.
 */
#pragma once

#include "shell/services/send_list.h"

// An empty send list that keeps the file name it was given.
class SendListStandIn final : public SendListService {
public:
    QWidget* CreateToolbar(QWidget* parent) override;
    void SetGridLines(bool) override { }
    void OnSysColorChange() override { }
    void SetOnline(bool) override { }
    void SetToolTips(bool) override { }
    void SetHexDisplay(bool) override { }
    void SetFile(const std::string& name, const std::string& folder) override;
    // Gives back what SetFile or LoadFromCommandLine stored last, whether or not the file exists.
    std::string FileName() const override { return name_; }
    std::string Folder() const override { return folder_; }
    bool QuerySaveModified(std::string& path) override;
    void LoadFromCommandLine(const std::string& path) override;

private:
    std::string name_;
    std::string folder_;
};
