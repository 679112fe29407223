// The bit-rate configurator from the main window's CAN menu on virtual net
// 42: an entry added there is offered in the Bitrate box, the changes are
// offered for storing at exit, and "Store current settings" writes the
// entry into Lumora.ini.
#include "dialogs/bitrate_config_dlg.h"
#include "dialogs/new_bitrate_dlg.h"
#include "dialogs/unsaved_bitrate_dlg.h"
#include "modal_work.h"
#include "monitor_on_net.h"
#include "shell/control_ids.h"
#include "shell/main_menu.h"
#include "testsupport/file_text.h"
#include "win/folders.h"

#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

namespace {

QStringList items(const QComboBox& box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    return texts;
}

}  // namespace

class BitrateConfiguratorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addedEntryIsOfferedAndStoredAtExit()
    {
        MonitorOnNet monitor(42, 2);
        CMonitorDlg& window = *monitor.dialog;
        onModal<CBitrateConfigDlg>([](CBitrateConfigDlg& dialog) {
            dialog.runNewBitrate = [](CNewBitrateDlg& added) {
                added.name = QStringLiteral("Fast");
                added.mode = VYLAN_BITRATE_MODE_TIMING;
                added.canFdTicked = true;
                return true;
            };
            dialog.findChild<QMenuBar*>()->actions().front()->menu()->actions().front()->trigger();
            dialog.findChild<QPushButton*>("control1")->click();
        });
        window.OnMenuCommand(menu::kBitrateConfigurator);
        const auto& box = *static_cast<QComboBox*>(window.Control(ids::kBitrate));
        // The configurator opens once the net has answered.
        QTRY_VERIFY2(items(box).contains(QStringLiteral("Fast")), qPrintable(items(box).join('|')));

        bool storeOffered = false;
        onModal<CUnsavedBitrateDlg>([&](CUnsavedBitrateDlg& question) {
            auto* store = question.findChild<QPushButton*>("control1677");
            storeOffered = store->isEnabled();
            store->click();
        });
        QVERIFY(window.ExitApplication());
        QVERIFY(storeOffered);
        const std::string ini = orvek::test::readFile(win::appDataFolder() / "Lumora.ini");
        QVERIFY2(ini.find("\r\nfd_edited=1\r\n") != std::string::npos, ini.c_str());
        QVERIFY2(ini.find("_name=Fast\r\nbr002_select=Fast\r\nbr002_para=Btv:FD:2,31,8,8:2,5,2,2:*,6,80000000\r\n") !=
                     std::string::npos,
                 ini.c_str());
    }
};

QTEST_MAIN(BitrateConfiguratorTest)
#include "bitrate_configurator_test.moc"
