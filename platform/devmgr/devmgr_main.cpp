// The device manager's stand-in: lists the devices, changes their state and
// runs the commands that provider libraries export in the command form.
#include "run_export.h"

#include <panelix/devices.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fputs("usage: devmgr --list\n"
               "       devmgr --install\n"
               "       devmgr --disable|--enable <instance path>\n"
               "       devmgr --run <library> <entry> <command line>\n",
               stderr);
    return 2;
}

int list()
{
    for (const auto& device : panelix::enumerateDevices())
        std::printf("%s\t%s\t%u\n", device.instancePath.c_str(), device.shownName().c_str(), device.problem);
    return 0;
}

int setDisabled(const std::string& instancePath, bool disabled)
{
    if (panelix::setDeviceDisabled(instancePath, disabled))
        return 0;
    std::fprintf(stderr, "devmgr: no device %s\n", instancePath.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--list")
        return list();
    if (args.size() == 1 && args[0] == "--install") {
        std::printf("%s\n", panelix::installVirtualBoard().c_str());
        return 0;
    }
    if (args.size() == 2 && (args[0] == "--disable" || args[0] == "--enable"))
        return setDisabled(args[1], args[0] == "--disable");
    if (args.size() >= 3 && args[0] == "--run") {
        std::string commandLine;
        for (std::size_t i = 3; i < args.size(); ++i)
            commandLine += (i > 3 ? " " : "") + args[i];
        return devmgr::runExport(args[1], args[2], commandLine);
    }
    return usage();
}
