#include "dbc/dbc_convert.h"

#include "dbc/dbc_parser.h"
#include "table_writer.h"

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
    FILE* output = std::fopen(outputPath.c_str(), "w");
    std::string errors;
    if (!input)
        errors += "cannot open IN file";
    if (!output)
        errors += "cannot open OUT file";
    if (errors.empty())
        errors = convertOpenFiles(input, output);
    if (input)
        std::fclose(input);
    if (output && std::fclose(output) != 0 && errors.empty())
        errors = "File write error";

    if (!errors.empty())
        return {1, errors};
    return {0, "Dbc conversion finished:\nIN:\t" + inputPath + "\nOUT:\t" + outputPath};
}
