#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "files/snapshot_file.h"

class CurveConfig;

// Shows how far an import got; the user may abort it.
class ImportProgress {
public:
    virtual ~ImportProgress() = default;
    // A new phase with its label and range 0..maximum.
    virtual void begin(const QString& label, int maximum) = 0;
    // false: the user pressed "Abort!".
    virtual bool update(int value) = 0;
};

struct LogImport {
    enum class Outcome {
        Imported,
        UnknownType,  // the path ends neither in "qrmlog" nor in "txt"
        CannotRead,
        Aborted,  // curves holds the rows converted before the abort
        NoData,  // no frame fits any curve
    };
    Outcome outcome = Outcome::NoData;
    // Messages in the order they are shown (critical errors, "Data missing").
    std::vector<FileMessage> messages;
    CurveList curves;  // entry r: the offline curve of row r, null without data
    RunTimes times;
    QStringList missing;  // names of the rows that got no data
    int frames = 0;  // frames stored for the curves
};

// Reads a monitor log (binary "qrmlog" through the logging engine's record
// reader, text "txt" through the text-log line parser) and decodes every
// configured row's values from the frames of its identifier.
LogImport importLog(const CurveConfig& config, const QString& path, ImportProgress* progress = nullptr);

// The smallest power of ten d with amount / d at most 1000.
qint64 progressDivisor(qint64 amount);
