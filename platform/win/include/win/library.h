#pragma once

#include <string>

// Shared libraries in the manner of LoadLibrary / GetProcAddress /
// FreeLibrary, over dlopen / dlsym / dlclose.
namespace win {

using HMODULE = void*;

// Loads a library (symbols bound at once, kept local to it). A name without
// '/' is looked for next to the program first, as Windows looks in the
// program's folder, then along the usual library path. Null on failure.
HMODULE LoadLibrary(const std::string& name);

// The address of an exported symbol, or null.
void* GetProcAddress(HMODULE module, const char* name);

// Unloads a library once every load of it is undone; false on failure.
bool FreeLibrary(HMODULE module);

// The text of this thread's last failure of the three calls above ("" when
// none failed yet).
std::string LibraryErrorText();

}  // namespace win
