#pragma once

#include <QFileDialog>

// The chooser of a log file name: it refuses a name of a split or
// date-prefixed series and asks before taking a name whose files exist.
class CLogFileDialog final : public QFileDialog {
    Q_OBJECT

public:
    CLogFileDialog(QWidget* parent, bool linMode, const QString& fileName, const QString& initialFolder);

    void accept() override;

private:
    // False keeps the chooser open.
    bool OnFileNameOK(const QString& path);

    bool linMode_;
};
