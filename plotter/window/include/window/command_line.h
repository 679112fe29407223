#pragma once

#include <QString>
#include <QStringList>

// What the plotter's command line asks for.
struct GrafonCommandLine {
    QString project;  // the last argument ending in "gfnprj"
    QString snapshot;  // the last argument ending in "gfndat"
    bool start = false;  // "-start": acquire once the project is loaded
    bool noStyle = false;
    bool launchedFromOther = false;
};

// The arguments after the program name, each on its own: file endings and
// words are case-sensitive, any number of leading "-" is allowed, anything
// unknown is ignored.
GrafonCommandLine parseGrafonCommandLine(const QStringList& arguments);

// The kind of a dropped file by its ending: 1 project, 2 snapshot, 3 binary
// monitor log, 4 text monitor log, 0 none.
int fileKindOfPath(const QString& path);
