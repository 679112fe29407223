#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "config/curve_config.h"
#include "files/log_import.h"

class QWidget;

// One log import on a worker thread of its own, over a copy of the curve
// configuration: the GUI thread stays free while the file is read and the
// rows are converted. Its progress shows in a window-modal dialog whose
// "Abort!" ends the import; finished() comes on the GUI thread. The job
// and its dialog are children of the window.
class LogImportJob final : public QObject {
    Q_OBJECT
public:
    // What the worker runs: importLog, or a stand-in of a test.
    using Importer = std::function<LogImport(const CurveConfig&, const QString&, ImportProgress*)>;

    LogImportJob(const CurveConfig& config, const QString& path, QWidget* window, Importer importer = importLog);
    // An import still running is aborted and waited for.
    ~LogImportJob() override;
    LogImportJob(const LogImportJob&) = delete;
    LogImportJob& operator=(const LogImportJob&) = delete;

    const QString& path() const { return path_; }
    // What importLog gave; for the slot of finished().
    LogImport takeResult() { return std::move(result_); }

Q_SIGNALS:
    void finished();

private:
    class Progress;

    // GUI thread: the newest phase and value into the dialog.
    void showProgress();
    void end();

    const CurveConfig config_;
    const QString path_;
    QPointer<QProgressDialog> dialog_;  // a child of the window, which may go first
    std::atomic<bool> abort_{false};

    // What the worker reported last, for the GUI thread.
    std::mutex lock_;
    QString label_;
    int maximum_ = 0;
    int value_ = 0;
    bool phaseChanged_ = false;
    bool shown_ = true;  // no call to showProgress is on its way

    LogImport result_;
    std::thread worker_;
};
