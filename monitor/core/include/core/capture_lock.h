#pragma once

#include <mutex>

// The global capture lock. Frame intake holds it while inserting into the
// capture buffer; every reader of the live store takes it around its reads;
// the list refresh holds it only to read the row count and clear the
// frames-available flag. It is recursive, as the code that holds it may
// re-enter it. Lock order: g_captureLock before the capture buffer's own
// lock (CCaptureBuffer::Lock), never the other way round.
extern std::recursive_mutex g_captureLock;
