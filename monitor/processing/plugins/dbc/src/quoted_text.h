#pragma once

#include <cstddef>

namespace dbc_detail {

// Texts in double quotes (units, comments, value descriptions). Inside
// them a backslash escapes the character after it, so that \" is a quote
// that belongs to the text.

// The quote that closes a text starting at text, or null when the line
// ends first.
char* FindClosingQuote(char* text);

// Drops the backslash of every escaped quote, in place; the new length.
size_t UnescapeQuotes(char* text);

}  // namespace dbc_detail
