/*
 * Loads a shared library, looks up one entry by name, calls it with the library's handle and the
 * command line, and unloads the library again.
 */
#include "run_export.h"

#include <dlfcn.h>

#include <cstdio>

namespace devmgr {

int runExport(const std::string& library, const std::string& entry, const std::string& commandLine)
{
    // RTLD_NOW resolves the library's functions at once, so a missing one fails here with a
    // message instead of during the command.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "devmgr: %s\n", dlerror());
        return 1;
    }
    using Command = void (*)(void*, void*, const char*, int);
    const auto command = reinterpret_cast<Command>(dlsym(handle, entry.c_str()));
    if (!command) {
        std::fprintf(stderr, "devmgr: %s has no entry %s\n", library.c_str(), entry.c_str());
        dlclose(handle);
        return 1;
    }
    // The entry returns nothing, so the 0 below says only that it was called, not that it
    // succeeded.
    command(nullptr, handle, commandLine.c_str(), 1);
    dlclose(handle);
    return 0;
}

}  // namespace devmgr
