/*
 * Runs the importer on a worker and passes its progress to the dialog through fields guarded by
 * lock_; newer reports overwrite older ones. Cancelling just sets abort_, which the importer
 * learns from its next update(). The result is stored before end() is queued, and end() joins the
 * worker before finished(), so takeResult() then reads a completed import.
 */
#include "window/log_import_job.h"

// The worker's side: it hands what it reports to the GUI thread, posting at
// most one call at a time however often it reports, and learns of an abort.
class LogImportJob::Progress final : public ImportProgress {
public:
    explicit Progress(LogImportJob& job) : job_(job) { }

    void begin(const QString& label, int maximum) override
    {
        std::lock_guard guard(job_.lock_);
        job_.label_ = label;
        job_.maximum_ = maximum;
        job_.value_ = 0;
        job_.phaseChanged_ = true;
        postLocked();
    }

    bool update(int value) override
    {
        std::lock_guard guard(job_.lock_);
        job_.value_ = value;
        postLocked();
        return !job_.abort_;
    }

private:
    void postLocked()
    {
        // A queued call will pick up the new values anyway: 100 updates before the GUI thread gets
        // round to it cost one call, which shows the last.
        if (!job_.shown_)
            return;
        job_.shown_ = false;
        QMetaObject::invokeMethod(
            &job_, [job = &job_] { job->showProgress(); }, Qt::QueuedConnection);
    }

    LogImportJob& job_;
};

LogImportJob::LogImportJob(const CurveConfig& config, const QString& path, QWidget* window, Importer importer)
    : QObject(window), config_(config), path_(path), dialog_(new QProgressDialog(QString(), tr("Abort!"), 0, 0, window))
{
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(500);
    connect(dialog_, &QProgressDialog::canceled, this, [this] { abort_ = true; });
    // Started last, when the dialog and its abort connection exist.
    worker_ = std::thread([this, importer = std::move(importer)] {
        Progress progress(*this);
        result_ = importer(config_, path_, &progress);
        QMetaObject::invokeMethod(
            this, [this] { end(); }, Qt::QueuedConnection);
    });
}

LogImportJob::~LogImportJob()
{
    abort_ = true;
    if (worker_.joinable())
        worker_.join();
    delete dialog_.data();
}

void LogImportJob::showProgress()
{
    QString label;
    int maximum = 0;
    int value = 0;
    bool phaseChanged = false;
    {
        std::lock_guard guard(lock_);
        label = label_;
        maximum = maximum_;
        value = value_;
        phaseChanged = phaseChanged_;
        phaseChanged_ = false;
        // Set under the same lock as the copy, so a later report posts a new call and is not lost.
        shown_ = true;
    }
    if (!worker_.joinable() || !dialog_)
        return;  // ended meanwhile: the dialog is closed
    if (phaseChanged) {
        dialog_->setLabelText(label);
        dialog_->setRange(0, maximum);
    }
    // For a modal dialog setValue processes events, so end() can run inside this call.
    dialog_->setValue(value);
}

void LogImportJob::end()
{
    worker_.join();
    if (dialog_) {
        dialog_->reset();
        dialog_->hide();
    }
    Q_EMIT finished();
}
