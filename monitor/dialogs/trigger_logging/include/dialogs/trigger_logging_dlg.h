#pragma once

#include "processing/trigger_settings.h"

#include <QDialog>

#include <string>

class CEndTriggerPage;
class COutputPage;
class CStartTriggerPage;
class CTabSheetCtrl;
class QCheckBox;

// "Trigger and Logging": start trigger, end trigger and file output of a
// triggered or logged acquisition, on a working copy of the settings.
// Silent, it shows nothing and ends with an error text instead of a box.
class CTriggerLoggingDlg final : public QDialog {
    Q_OBJECT

public:
    CTriggerLoggingDlg(QWidget* parent, bool linMode);

    void SetContext(const processing::CTriggerSettings* source) { source_ = source; }
    // Copies the working copy out; callers do so after every run.
    void GetTriggerSettings(processing::CTriggerSettings* target) const { *target = working_; }

    std::string initialFolder;
    std::string errorText;  // why a silent run gave up
    bool loggingOnly = false;
    bool silent = false;

    int exec() override;
    void accept() override;
    void reject() override;

private:
    void createPages();
    void loadFields(const processing::CTriggerSettings& from);
    // Reads every page into the working copy; false (with the adjusted
    // values shown and reported) when something was cleared or adjusted.
    bool readFields();
    int warn(const char* text, const char* caption, unsigned flags);

    bool linMode_;
    const processing::CTriggerSettings* source_ = nullptr;
    processing::CTriggerSettings working_;
    CTabSheetCtrl* tabs_ = nullptr;
    QCheckBox* keepSettings_ = nullptr;
    CStartTriggerPage* start_ = nullptr;
    CEndTriggerPage* end_ = nullptr;
    COutputPage* output_ = nullptr;
};

// How the dialog is run.
struct TriggerLoggingRun {
    bool linMode = false;
    bool loggingOnly = false;  // "Logging": the output page alone
    bool silent = false;  // no window, no message box
    std::string initialFolder;  // where the file chooser opens without a file name
};

// Runs the dialog on settings, which receive the edited values whatever
// the outcome; QDialog::Accepted for "&Start ->". A silent run that gave up
// leaves its reason in error.
int ShowTriggerLoggingDialog(QWidget* parent, processing::CTriggerSettings& settings, const TriggerLoggingRun& run,
                             std::string* error = nullptr);
