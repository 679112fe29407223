/*
 * Hands the command line and the driver's entry point to hostMain.
 */
#include "wdfhost/driver_entry.h"
#include "wdfhost/host.h"

int main(int argc, char** argv)
{
    return wdf::hostMain(argc, argv, &DriverEntry);
}
