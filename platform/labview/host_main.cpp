// labview_host: the LabVIEW stand-in as a program. Loads libvibridge.so by
// name, offers DbgPrintf and runs a script of calls on several threads.
//   labview_host [--debug-file FILE] [--library PATH] SCRIPT

#include "dbg_printf.h"
#include "script.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    // Beside the host, as LabVIEW finds a library beside its VI.
    std::string library = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libvibridge.so").string();
    std::string scriptPath;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--debug-file") == 0 && i + 1 < argc)
            labview::setDebugFile(argv[++i]);
        else if (std::strcmp(argv[i], "--library") == 0 && i + 1 < argc)
            library = argv[++i];
        else
            scriptPath = argv[i];
    }
    std::ifstream in(scriptPath);
    if (scriptPath.empty() || !in) {
        std::cerr << "usage: labview_host [--debug-file FILE] [--library PATH] SCRIPT\n";
        return 2;
    }
    try {
        labview::Bridge bridge(library);
        return labview::runScript(bridge, labview::parseScript(in), std::cout) ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "labview_host: " << error.what() << '\n';
        return 1;
    }
}
