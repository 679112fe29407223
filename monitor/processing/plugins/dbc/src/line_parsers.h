#pragma once

#include "parse_context.h"

namespace dbc_detail {

// Keyword lines, indented or not; each keyword with its trailing blank, so
// that VAL_TABLE_ lines are not VAL_ lines.
bool IsMessageLine(char* line);
bool IsSignalLine(char* line);
bool IsCommentLine(char* line);
bool IsValueDescriptionLine(char* line);
bool IsValueTypeLine(char* line);

// The current line is a BO_ line: reads it and the SG_ lines after it and
// appends the message. Returns true when it read a line beyond the block,
// which is then the current line, still to be dispatched.
bool ParseMessageBlock(ParseContext& context);

// CM_ lines; may read further lines of a comment that does not end on its
// own line.
void ParseComment(ParseContext& context);
void ParseValueDescriptions(ParseContext& context);
void ParseValueType(ParseContext& context);

// Orders the tree as the parse flags ask.
void SortDatabase(DbcDatabase* database, uint32_t parseFlags);

}  // namespace dbc_detail
