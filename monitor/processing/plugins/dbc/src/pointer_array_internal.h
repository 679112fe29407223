#pragma once

#include "dbc/dbc_pointer_array.h"

namespace dbc_detail {

// Appends element (never null); false when memory runs out, the list then
// stays as it was.
bool PointerArrayAppend(DbcPointerArray* handle, void* element);

// Frees the list's block (not the elements) and sets *handle to null.
void PointerArrayRelease(DbcPointerArray* handle);

// The slots [begin, end) of a list, for algorithms; both null for a null
// handle.
void** PointerArrayEnd(DbcPointerArray handle);

}  // namespace dbc_detail
