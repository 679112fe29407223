/*
 * Turns the command line into one of two courses: a batch download that returns its own exit code,
 * or the main dialog, whose start values come from the arguments first and the registry second.
 */
#include "dictora_app.h"

#include "dictora/batch_download.h"
#include "dictora/command_line.h"
#include "dictora_dlg.h"
#include "viewer_registry.h"
#include "win/messagebox.h"

#include <QApplication>

namespace {

const QString kCaption = QStringLiteral("Dictora");

}  // namespace

std::pair<int32_t, int32_t> startNetAndNode(const dictora::CommandLineSettings& settings)
{
    // Net 0 is a valid choice, node 0 is not, hence the different comparisons. With neither
    // argument nor registry value the result is net 0, node 1.
    const int32_t net = settings.net >= 0 ? settings.net : int32_t(viewer_registry::read("net").value_or(0));
    const int32_t node = settings.node > 0 ? settings.node : int32_t(viewer_registry::read("module").value_or(1));
    return {net, node};
}

int runDictora(const QStringList& arguments)
{
    const dictora::CommandLineSettings settings = dictora::CDictoraCommandLineInfo(arguments);
    // Usage wins over batch, and after its box is closed the main dialog still opens.
    if (settings.usage) {
        win::MessageBox(nullptr, dictora::usageText(), kCaption, win::MB_OK);
    } else if (settings.batch) {
        const dictora::BatchResult result = dictora::DownloadFileToDomain(settings);
        if (!result.message.isEmpty()) {
            win::MessageBox(nullptr, result.message, kCaption, win::MB_OK | win::MB_ICONERROR);
        }
        return result.exitCode;
    }
    viewer_registry::writeStartValues();
    const auto [net, node] = startNetAndNode(settings);
    CDictoraDlg dialog(settings, net, node);
    dialog.show();
    QApplication::exec();
    return 0;
}
