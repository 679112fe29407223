/*
 * Runs the modal dialog for trigger and logging settings, or the same confirmation without a
 * window when silent is set. exec builds the pages and loads them from the source record; accept
 * and reject read them back into working_, which ShowTriggerLoggingDialog hands to its caller
 * after either result. A read that had to adjust a value reloads the pages, warns and keeps the
 * dialog open. loggingOnly, silent and initialFolder have to be set before exec, which uses them
 * while it sets up the run.
 */
#include "dialogs/trigger_logging_dlg.h"

#include "dialogs/control_name.h"
#include "dialogs/tab_sheet_ctrl.h"
#include "dialogs/trigger_logging_fields.h"
#include "dialogs/trigger_logging_input.h"
#include "processing/log_writer.h"
#include "trigger_logging_pages.h"
#include "win/messagebox.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The tests find controls by names made from these ids, such as "control1094" for the tab control,
// so a changed number has to change there too.
constexpr int kTabControl = 1094, kKeepSettings = 1152, kResetFields = 1151;
constexpr int kStartTemplate = 155, kEndTemplate = 156, kOutputTemplate = 157;
constexpr const char* kAdjustedText =
    "Some invalid number input fields have\neither been cleared or adjusted to maximum\nor minimum values.";

// Every page loads without its automatic reactions.
class Filling {
public:
    explicit Filling(std::initializer_list<TriggerPage*> pages) : pages_(pages)
    {
        for (TriggerPage* page : pages_)
            page->filling = true;
    }
    // Clears the flags at the end of the scope, also when loading throws, so no page is left
    // ignoring its edits.
    ~Filling()
    {
        for (TriggerPage* page : pages_)
            page->filling = false;
    }
    // A copy would clear the flags when it is destroyed, while the first object is still loading.
    Filling(const Filling&) = delete;
    Filling& operator=(const Filling&) = delete;

private:
    std::vector<TriggerPage*> pages_;
};

}  // namespace

CTriggerLoggingDlg::CTriggerLoggingDlg(QWidget* parent, bool linMode) : QDialog(parent), linMode_(linMode)
{
    setWindowTitle(QStringLiteral("Trigger and Logging"));
    tabs_ = Named(new CTabSheetCtrl(this), kTabControl);
    auto* start = Named(new QPushButton(QStringLiteral("&Start ->"), this), 1);
    auto* abort = Named(new QPushButton(QStringLiteral("&Abort"), this), 2);
    keepSettings_ = Named(new QCheckBox(QStringLiteral("Keep settings"), this), kKeepSettings);
    // The box stays hidden; exec checks it on each run that shows the dialog.
    keepSettings_->hide();
    Named(new QPushButton(QStringLiteral("Reset fields"), this), kResetFields)->hide();
    start->setDefault(true);
    connect(start, &QPushButton::clicked, this, &QDialog::accept);
    connect(abort, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(abort);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(buttons);
}

void CTriggerLoggingDlg::createPages()
{
    // The pages depend on loggingOnly, which the caller sets after construction, so they are made
    // here and not in the constructor.
    start_ = new CStartTriggerPage(linMode_, this);
    end_ = new CEndTriggerPage(linMode_, this);
    output_ = new COutputPage(linMode_, loggingOnly, this);
    if (loggingOnly) {
        // The condition pages keep their fields but show no tab.
        start_->hide();
        end_->hide();
    } else {
        tabs_->AddPage(kStartTemplate, start_, QStringLiteral(" Start Trigger "));
        tabs_->AddPage(kEndTemplate, end_, QStringLiteral(" End Trigger "));
    }
    tabs_->AddPage(kOutputTemplate, output_, QStringLiteral(" Output "));
    tabs_->CreatePages();
}

int CTriggerLoggingDlg::exec()
{
    processing::CTriggerSettings defaults;
    const processing::CTriggerSettings& source = source_ ? *source_ : defaults;
    // Returns before createPages, so a silent run makes no page and start_ is not set by it.
    if (silent) {
        const dialogs::UnattendedOutcome outcome =
            dialogs::ConfirmTriggerLoggingUnattended(source, loggingOnly, linMode_, working_);
        errorText = outcome.error;
        setResult(outcome.accepted ? Accepted : Rejected);
        return result();
    }
    createPages();
    loadFields(source);
    keepSettings_->setChecked(true);
    if (loggingOnly)
        setWindowTitle(QStringLiteral("Logging"));
    else
        tabs_->ShowPage(source.dialogTabIndex);
    output_->initialFolder = initialFolder;
    return QDialog::exec();
}

void CTriggerLoggingDlg::loadFields(const processing::CTriggerSettings& from)
{
    // Must outlive the three Load calls, or setting a text would check its box as if the user had
    // typed it.
    Filling filling{start_, end_, output_};
    const dialogs::TriggerLoggingFields fields = dialogs::LoadTriggerFields(from);
    working_.staticViewMode = fields.staticView;
    start_->Load(fields);
    end_->Load(fields);
    output_->Load(fields);
}

bool CTriggerLoggingDlg::readFields()
{
    dialogs::TriggerLoggingFields fields;
    start_->Store(fields);
    end_->Store(fields);
    output_->Store(fields);
    // ReadTriggerFields assigns staticViewMode from the fields and no page supplies it; without
    // this line it would fall back to false.
    fields.staticView = working_.staticViewMode;
    fields.tabIndex = tabs_->currentIndex();
    if (dialogs::ReadTriggerFields(fields, working_, linMode_))
        return true;
    // working_ now holds the adjusted values. They are shown before the message, so the user sees
    // the result while reading it, and the next Start reads the corrected texts.
    loadFields(working_);
    warn(kAdjustedText, "Lumora", win::MB_OK);
    return false;
}

int CTriggerLoggingDlg::warn(const char* text, const char* caption, unsigned flags)
{
    return win::MessageBox(this, QString::fromLatin1(text), QString::fromLatin1(caption), flags);
}

void CTriggerLoggingDlg::accept()
{
    if (!readFields())
        return;
    processing::TriggerOutputSettings& output = working_.output;
    if (output.output_check) {
        // Only the working copy is trimmed, before the checks below use the name.
        output.filename = QString::fromStdString(output.filename).trimmed().toStdString();
        if (dialogs::IsOutputFileNameEmpty(output.filename)) {
            warn("Output - Log to file: File name is empty!", "Lumora", win::MB_OK | win::MB_ICONWARNING);
            return;
        }
        // The question comes last in this chain because it is put only if a file would really be
        // hit; any answer but Yes keeps the dialog open.
        if (dialogs::AsksBeforeOverwrite(output) &&
            processing::LogFileExists(output.filename, dialogs::SplitRuleActive(output), linMode_) &&
            warn("Some of the output files are already existing.\nDo you want to proceed and overwrite the files?",
                 "Lumora", win::MB_YESNO | win::MB_ICONWARNING) != win::IDYES)
            return;
    }
    // Set before Validate, so that the record is judged in the form the caller receives.
    if (loggingOnly)
        working_.instantLogging = true;
    std::string message;
    if (!working_.Validate(&message)) {
        warn(message.c_str(), "Start Trigger / Logging", win::MB_OK);
        return;
    }
    QDialog::accept();
}

void CTriggerLoggingDlg::reject()
{
    // Abort reads the fields as well, because the caller gets working_ back after a rejected run
    // too; an adjusted value therefore keeps the dialog open here as it does on Start.
    if (start_ && !readFields())
        return;
    QDialog::reject();
}

int ShowTriggerLoggingDialog(QWidget* parent, processing::CTriggerSettings& settings, const TriggerLoggingRun& run,
                             std::string* error)
{
    CTriggerLoggingDlg dialog(parent, run.linMode);
    dialog.SetContext(&settings);
    dialog.loggingOnly = run.loggingOnly;
    dialog.silent = run.silent;
    dialog.initialFolder = run.initialFolder;
    const int result = dialog.exec();
    // Written back whatever the result, so callers must look at the returned code and not at the
    // settings to tell Start from Abort.
    dialog.GetTriggerSettings(&settings);
    if (error)
        *error = dialog.errorText;
    return result;
}
