#pragma once

#include "dbc/dbc_database.h"

#include <cstdio>

namespace dbc_detail {

// Writes the semicolon-separated table of the database, every line feed as
// CR LF; false when a write failed.
bool WriteDbcTable(const DbcDatabase* database, FILE* output);

}  // namespace dbc_detail
