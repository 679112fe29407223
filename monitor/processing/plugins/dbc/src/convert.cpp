#include "dbc/dbc_convert.h"

#include "dbc/dbc_parser.h"
#include "table_writer.h"
#include "win/final_file.h"

#include <cstdio>

namespace {

constexpr size_t kLineBuffer = 10000;

// The table of an open DBC file; the error text, or empty on success.
std::string convertOpenFiles(FILE* input, FILE* output)
{
    DbcDatabase* database = DbcParseFile(input, 0, kLineBuffer);
    std::string error;
    if (!database)
        error = "Failed to create dbc parser";
    else if (const char* parseError = DbcGetErrorText(database))
        error = parseError;
    else if (!dbc_detail::WriteDbcTable(database, output))
        error = "File write error";
    DbcFree(&database, 0);
    return error;
}

}  // namespace

DbcConvertResult ConvertDbcToCsv(const std::string& inputPath, const std::string& outputPath)
{
    FILE* input = std::fopen(inputPath.c_str(), "r");
    // The table goes under its name only once it is complete: a failed or
    // killed run leaves an earlier table as it was, and no cut-off one.
    win::FinalFile output(outputPath);
    const bool outputOpen = output.open();
    std::string errors;
    if (!input)
        errors += "cannot open IN file";
    if (!outputOpen)
        errors += "cannot open OUT file";
    if (errors.empty())
        errors = convertOpenFiles(input, output.stream());
    if (input)
        std::fclose(input);
    if (errors.empty() && !output.commit())
        errors = "File write error";

    if (!errors.empty())
        return {1, errors};
    return {0, "Dbc conversion finished:\nIN:\t" + inputPath + "\nOUT:\t" + outputPath};
}
