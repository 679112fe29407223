#pragma once

#include <QString>

#include <memory>
#include <vector>

class CurveChannel;
class CurveConfig;

using CurveList = std::vector<std::shared_ptr<CurveChannel>>;

// Start and latest time of a run, in run-clock seconds.
struct RunTimes {
    double runStart = 0.0;
    double latestRunTime = 0.0;
};

// A message for the user: a critical box ("Critical Error") or an error box ("Error").
struct FileMessage {
    QString title;
    QString text;
    bool isEmpty() const { return text.isEmpty(); }
};

// The snapshot file ("gfndat"): the configuration of every row with the
// points its curve shows. Entry r of curves is the curve of row r (null or
// missing for a row without one). Written under a temporary name and renamed
// into place; on failure the file is untouched.
bool saveSnapshotFile(const CurveConfig& config, const CurveList& curves, const RunTimes& times, const QString& path,
                      FileMessage* message);

struct SnapshotLoad {
    bool complete = false;  // every curve read
    bool entered = false;  // got past the header: the window shows the snapshot's rows
    FileMessage message;
    RunTimes times;
    CurveList curves;  // offline channels, one per row read
};

// Rebuilds the configuration and one offline channel per stored curve. Reads
// the current layout and the two older ones; never reads beyond a block that
// a record describes.
SnapshotLoad loadSnapshotFile(CurveConfig& config, const QString& path);
