#include "shell/batch_conversion.h"

#include "dbc/dbc_convert.h"
#include "shell/command_line.h"
#include "win/messagebox.h"

int RunDbcConversion(const std::string& inputPath, const std::string& outputPath)
{
    const DbcConvertResult result = ConvertDbcToCsv(inputPath, outputPath);
    const unsigned flags = result.exitCode == 0 ? win::MB_OK : win::MB_OK | win::MB_ICONERROR;
    win::MessageBox(nullptr, QString::fromStdString(result.message), QString::fromLatin1(kDbcConvertCaption), flags);
    return result.exitCode;
}

int ConvertLogFilesToText(const CMonitorCommandLineInfo&)
{
    win::MessageBox(nullptr, QStringLiteral("Option --convert\n\nThe conversion of log files to text is not built yet."),
                    QStringLiteral("Lumora ASCII conversion"), win::MB_OK | win::MB_ICONWARNING);
    return 1;
}
