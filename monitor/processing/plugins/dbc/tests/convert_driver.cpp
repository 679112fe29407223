// Runs the DBC-to-table conversion on the command line's two files, the way
// the monitor's batch run does: the report goes to standard error.
#include "dbc/dbc_convert.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s in.dbc out.csv\n", argv[0]);
        return 2;
    }
    const DbcConvertResult result = ConvertDbcToCsv(argv[1], argv[2]);
    std::fprintf(stderr, "%s: %s\n", kDbcConvertCaption, result.message.c_str());
    return result.exitCode;
}
