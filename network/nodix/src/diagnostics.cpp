/*
 * Prints an error number with its place, one line per call.
 */
#include "diagnostics.h"

#include <cstdio>

namespace nodix {

void printError(int error, const char* place)
{
    std::fprintf(stderr, "Error %d: %s\n", error, place);
}

}  // namespace nodix
