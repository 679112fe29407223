// The device manager's stand-in: lists the devices, changes their state and
// runs the commands that provider libraries export in the command form.
#include "property_sheet.h"
#include "run_export.h"

#include <panelix/devices.h>
#include <wdfhost/control.h>
#include <win/folders.h>

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A command line that fits no form ends with exit code 2, which callers can tell from the 1 of a
// command that was understood but failed.
int usage()
{
    std::fputs("usage: devmgr --list\n"
               "       devmgr --install\n"
               "       devmgr --properties|--disable|--enable|--restart <instance path>\n"
               "       devmgr --run <library> <entry> <command line>\n",
               stderr);
    return 2;
}

int list()
{
    // One line per device with tabs between path, name and problem code. Scripts and the program
    // test compare this text exactly; a problem of 0 stands for a device without one.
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

// The running driver host drops the board and adds it again from the
// registry; without a host the board starts with the next one anyway.
int restart(const std::string& instancePath)
{
    if (!panelix::findDevice(instancePath)) {
        std::fprintf(stderr, "devmgr: no device %s\n", instancePath.c_str());
        return 1;
    }
    // The path is built from the runtime folder and a fixed name, so this program and the host
    // must see the same runtime folder to meet.
    const auto socket = win::runtimeFolder() / wdf::wire::kHostControlSocket;
    const wdf::NTSTATUS status = wdf::sendHostCommand(socket, wdf::wire::HostCommand::RestartBoard, instancePath);
    // The device itself was found above, so this status is read as no host listening. That still
    // counts as success, hence exit code 0 with only a note on standard error.
    if (status == wdf::STATUS_NO_SUCH_DEVICE) {
        std::fprintf(stderr, "devmgr: no driver host runs; %s starts with the next one\n", instancePath.c_str());
        return 0;
    }
    if (!wdf::NT_SUCCESS(status)) {
        std::fprintf(stderr, "devmgr: the driver host could not restart %s (0x%08X)\n", instancePath.c_str(),
                     unsigned(status));
        return 1;
    }
    return 0;
}

int showProperties(int argc, char** argv, const std::string& instancePath)
{
    const auto device = panelix::findDevice(instancePath);
    if (!device) {
        std::fprintf(stderr, "devmgr: no device %s\n", instancePath.c_str());
        return 1;
    }
    // Qt needs the application object before the first widget. It is made only here, after the
    // device was found, so the other commands and an unknown path never start the GUI.
    QApplication application(argc, argv);
    std::string error;
    const auto sheet = PropertySheet::forDevice(*device, error);
    if (!sheet) {
        std::fprintf(stderr, "devmgr: %s\n", error.c_str());
        return 1;
    }
    // Blocks until the user closes the sheet. The sheet is declared after the application and so
    // is destroyed before it, as widgets must be.
    sheet->exec();
    return 0;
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
    if (args.size() == 2 && args[0] == "--properties")
        return showProperties(argc, argv, args[1]);
    if (args.size() == 2 && args[0] == "--restart")
        return restart(args[1]);
    // Three arguments are enough: the command line is then empty. Further ones are joined by
    // single spaces, so "a" "b" becomes "a b". Quotes the shell removed are not put back; an entry
    // that needs them must get them inside the arguments.
    if (args.size() >= 3 && args[0] == "--run") {
        std::string commandLine;
        for (std::size_t i = 3; i < args.size(); ++i)
            commandLine += (i > 3 ? " " : "") + args[i];
        return devmgr::runExport(args[1], args[2], commandLine);
    }
    return usage();
}
