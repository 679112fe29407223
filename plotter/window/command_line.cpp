/*
 * Sorts the program arguments into a project path, a snapshot path and start flags, and maps a
 * path's extension to a number; both functions keep no state and heed upper and lower case.
 */
#include "window/command_line.h"

GrafonCommandLine parseGrafonCommandLine(const QStringList& arguments)
{
    GrafonCommandLine line;
    // With two paths of one kind the later one wins. The ending is tested before the dash.
    for (const QString& argument : arguments) {
        if (argument.endsWith(QLatin1String("gfnprj"))) {
            line.project = argument;
        } else if (argument.endsWith(QLatin1String("gfndat"))) {
            line.snapshot = argument;
        } else if (argument.startsWith(QLatin1Char('-'))) {
            QString word = argument;
            // Drops all leading dashes, so -start and --start mean the same; a lone dash leaves an
            // empty word that matches no option.
            while (word.startsWith(QLatin1Char('-')))
                word.remove(0, 1);
            if (word == QLatin1String("start"))
                line.start = true;
            else if (word == QLatin1String("nostyle"))
                line.noStyle = true;
            else if (word == QLatin1String("launchfromother"))
                line.launchedFromOther = true;
        }
    }
    return line;
}

int fileKindOfPath(const QString& path)
{
    if (path.endsWith(QLatin1String(".gfnprj")))
        return 1;
    if (path.endsWith(QLatin1String(".gfndat")))
        return 2;
    if (path.endsWith(QLatin1String(".qrmlog")))
        return 3;
    if (path.endsWith(QLatin1String(".txt")))
        return 4;
    return 0;
}
