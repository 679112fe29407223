/*
 * Gives the application object the linked VYLAN functions and returns its result as the exit code.
 */
#include "linked_entry_points.h"
#include "shell/monitor_app.h"

int main(int argc, char** argv)
{
    const LinkedVylan linked = LinkedEntryPoints();
    CMonitorApp app(linked, [linked] { return MakeStandInServices(linked); });
    return app.Run(argc, argv);
}
