/*
 * Relies on the table ascending: the first wider window is the narrowest.
 */
#include "plot/time_windows.h"

int timeWindowAbove(double span)
{
    for (std::size_t i = 0; i < kTimeWindows.size(); ++i)
        if (kTimeWindows[i] > span)
            return int(i);
    return int(kTimeWindows.size()) - 1;
}
