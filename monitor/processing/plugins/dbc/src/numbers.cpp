/*
 * Reads an integer from text in the base its prefix names and reports through valid whether the
 * whole text was used.
 */
#include "dbc/dbc_parser.h"

#include <cstdlib>

namespace {

template <typename Number, typename Convert>
Number parseWhole(const char* text, int* valid, Convert convert)
{
    if (valid)
        *valid = 0;
    if (!text)
        return 0;
    char* end = nullptr;
    const Number number = convert(text, &end, 0);
    // Without digits end stays at text; "12a" leaves it at 'a', giving 12 with valid 0.
    if (valid)
        *valid = end != text && *end == '\0';
    return number;
}

}  // namespace

long DbcParseLong(const char* text, int* valid)
{
    return parseWhole<long>(text, valid, std::strtol);
}

unsigned long DbcParseULong(const char* text, int* valid)
{
    return parseWhole<unsigned long>(text, valid, std::strtoul);
}
