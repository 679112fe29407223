/*
 * Defines one global recursive mutex, which its owning thread may lock again.
 */
#include "core/capture_lock.h"

std::recursive_mutex g_captureLock;
