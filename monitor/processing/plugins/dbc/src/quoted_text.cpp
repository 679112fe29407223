/*
 * Finds where a quoted text ends and strips the backslashes of its escaped quotes, in place
 * because the result never grows.
 */
#include "quoted_text.h"

namespace dbc_detail {

char* FindClosingQuote(char* text)
{
    for (char* c = text; *c != '\0'; ++c) {
        if (*c == '"')
            return c;
        if (*c == '\\' && c[1] != '\0')
            ++c;
    }
    return nullptr;
}

size_t UnescapeQuotes(char* text)
{
    char* out = text;
    for (const char* in = text; *in != '\0'; ++in) {
        if (in[0] == '\\' && in[1] == '"')
            ++in;
        *out++ = *in;
    }
    *out = '\0';
    return size_t(out - text);
}

}  // namespace dbc_detail
