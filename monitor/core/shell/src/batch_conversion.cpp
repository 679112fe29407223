#include "shell/batch_conversion.h"

#include "dbc/dbc_convert.h"
#include "shell/command_line.h"
#include "shell/lin_mode.h"
#include "shell/log_batch_conversion.h"
#include "shell/monitor_ini.h"
#include "win/messagebox.h"

int RunDbcConversion(const std::string& inputPath, const std::string& outputPath)
{
    const DbcConvertResult result = ConvertDbcToCsv(inputPath, outputPath);
    const unsigned flags = result.exitCode == 0 ? win::MB_OK : win::MB_OK | win::MB_ICONERROR;
    win::MessageBox(nullptr, QString::fromStdString(result.message), QString::fromLatin1(kDbcConvertCaption), flags);
    return result.exitCode;
}

int ConvertLogFilesToText(const CMonitorCommandLineInfo& commandLine, LogTextConversion& conversion)
{
    const QString caption = QStringLiteral("Lumora ASCII conversion");
    if (!conversion.Available()) {
        win::MessageBox(nullptr, QStringLiteral("Option --convert\n\nThe conversion of log files to text is not built yet."),
                        caption, win::MB_OK | win::MB_ICONWARNING);
        return 1;
    }
    const std::string profile = commandLine.fileName.empty() ? GetMonitorIniPath() : commandLine.fileName;
    const LogBatchReport report = ConvertLogFiles(commandLine, profile, IsLinMode(), conversion);
    win::MessageBox(nullptr, QString::fromStdString(report.text), caption, win::MB_OK | report.icon);
    return report.found > 0 && report.invalid == 0 ? 0 : 1;
}
