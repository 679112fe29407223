#pragma once

#include <string>

class QWidget;

// What the main dialog asks of the send list form.
class SendListService {
public:
    virtual ~SendListService() = default;

    // Creates the form inside the dialog, with its toolbar; returns it.
    virtual QWidget* CreateToolbar(QWidget* parent) = 0;
    virtual void SetGridLines(bool on) = 0;
    virtual void OnSysColorChange() = 0;
    virtual void SetOnline(bool sendingPossible) = 0;
    virtual void SetToolTips(bool on) = 0;
    virtual void SetHexDisplay(bool hexadecimal) = 0;

    // The send-list file and its folder ("SendlistName", "SendlistPath").
    virtual void SetFile(const std::string& name, const std::string& folder) = 0;
    virtual std::string FileName() const = 0;
    virtual std::string Folder() const = 0;

    // Offers to save a modified list; false when the user cancels. path
    // gets the list's file, or "" for an empty unmodified list.
    virtual bool QuerySaveModified(std::string& path) = 0;
    virtual void LoadFromCommandLine(const std::string& path) = 0;
};
