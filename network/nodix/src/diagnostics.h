#pragma once

namespace nodix {

// "Error <errno>: <place>" on standard error.
void printError(int error, const char* place);

}  // namespace nodix
