/*
 * Loads shared libraries and finds their symbols through dlopen, dlsym and dlclose. A failing call
 * stores its error text per thread, and LibraryErrorText returns it on that same thread; a later
 * success does not clear it.
 */
#include "win/library.h"

#include <dlfcn.h>
#include <filesystem>

namespace win {
namespace {

thread_local std::string lastError;

void noteFailure()
{
    const char* text = ::dlerror();
    lastError = text ? text : "unknown library error";
}

std::filesystem::path programFolder()
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

}  // namespace

HMODULE LoadLibrary(const std::string& name)
{
    std::string path = name;
    // A bare name is tried beside the program first and otherwise left to dlopen's own search. A
    // name with a '/' goes to dlopen as given.
    if (name.find('/') == std::string::npos) {
        const auto besideProgram = programFolder() / name;
        std::error_code error;
        if (std::filesystem::exists(besideProgram, error))
            path = besideProgram.string();
    }
    ::dlerror();
    HMODULE module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        noteFailure();
    return module;
}

void* GetProcAddress(HMODULE module, const char* name)
{
    if (!module || !name) {
        lastError = "no library or no symbol name";
        return nullptr;
    }
    ::dlerror();
    // The dlerror call before this drops any older error text, so noteFailure reports this
    // lookup's.
    void* address = ::dlsym(module, name);
    if (!address)
        noteFailure();
    return address;
}

bool FreeLibrary(HMODULE module)
{
    if (!module) {
        lastError = "no library";
        return false;
    }
    if (::dlclose(module) == 0)
        return true;
    noteFailure();
    return false;
}

std::string LibraryErrorText()
{
    return lastError;
}

}  // namespace win
