/*
 * Opens a shared library, finds its symbols by name and closes it again, turning each loader
 * failure into a std::runtime_error.
 */
#include "bridge.h"

#include <dlfcn.h>

namespace labview {

namespace {

void* load(const std::string& library)
{
    // RTLD_NOW makes an unresolved function fail here rather than at its first call.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw std::runtime_error(dlerror());
    return handle;
}

}  // namespace

Bridge::Bridge(const std::string& library) : library_(load(library))
{ }

Bridge::~Bridge()
{
    dlclose(library_);
}

void* Bridge::symbol(const char* name) const
{
    void* found = dlsym(library_, name);
    if (!found)
        throw std::runtime_error(std::string("libvibridge.so lacks ") + name);
    return found;
}

}  // namespace labview
