#pragma once

#include "dbc/dbc_database.h"

namespace dbc_detail {

// Free records that never made it into a database (or a whole message with
// its groups and signals), leaving user data and pooled texts alone.
void FreeSignalTree(DbcSignal* signal);
void FreeMessageTree(DbcMessage* message);

}  // namespace dbc_detail
