// A plug-in's editable columns in the send list, with a real plug-in
// library: the headings, the cells from the send list's own context and the
// plug-in's editor taking the entry's frame and description.
#include "plugin_host/conversion_plugin.h"
#include "plugin_host/dll_plugin.h"
#include "send_list/send_list_form.h"

#include <QTableWidget>
#include <QTest>

using namespace sendlist;

class SendListPluginEditTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void editableColumnsGoThroughThePluginsEditor()
    {
        plugins::CDllPlugin library(PROGRAM_PLUGINS, "tp_context.so");
        QVERIFY2(library.Load(plugins::PluginLoadOptions{}), library.ErrorText().c_str());
        const processing::ConversionPlugin plugin = plugins::MakeConversionPlugin(library);
        CSendlistForm form(false, sendengine::SendEntryPoints{});
        form.resize(1200, 400);
        form.show();
        const int classic = form.InsertFrame(CapturedFrame{0x21, 2, 0, 0, 0, {7, 1}}, 2, -1, false);
        const int fd = form.InsertFrame(CapturedFrame{0x22, 0x80 | 9, 0, 0, 0, {3}},
                                        static_cast<std::uint16_t>(kTimeFd | 12), -1, false);
        form.AddPluginColumns(&plugin);
        QTableWidget* list = form.List();
        QCOMPARE(list->horizontalHeaderItem(kFirstPluginColumn)->text(), QStringLiteral("First [Editable]"));
        QCOMPARE(list->horizontalHeaderItem(kFirstPluginColumn + 1)->text(), QStringLiteral("?"));
        QCOMPARE(list->item(classic, kFirstPluginColumn)->text(), QStringLiteral("ctx 13"));
        QCOMPARE(list->item(classic, kFirstPluginColumn + 1)->text(), QStringLiteral("7"));
        QCOMPARE(list->item(classic, kFirstPluginColumn + 1)->textAlignment() & Qt::AlignHorizontal_Mask,
                 int(Qt::AlignRight));

        form.BeginEdit(classic, kFirstPluginColumn);
        QCOMPARE(form.Row(classic).frame.data[0], std::uint8_t{0x5A});
        QCOMPARE(form.Row(classic).frame.data[1], std::uint8_t{1});
        QCOMPARE(form.Row(classic).description, std::string("edited in column 0"));
        QCOMPARE(list->item(classic, kFirstPluginColumn + 1)->text(), QStringLiteral("90"));
        QVERIFY(form.IsModified());

        // The plug-in handles no CAN FD frame: that entry is not handed over.
        form.BeginEdit(fd, kFirstPluginColumn);
        QCOMPARE(form.Row(fd).frame.data[0], std::uint8_t{3});
        QVERIFY(form.Row(fd).description.empty());

        // A plug-in that declines the editor in its Init flags offers none.
        processing::ConversionPlugin declined = plugin;
        declined.initFlags |= LUMORA_INIT_NO_SENDLIST_EDITOR;
        form.AddPluginColumns(&declined);
        QCOMPARE(list->horizontalHeaderItem(kFirstPluginColumn)->text(), QStringLiteral("First"));
        const int another = form.InsertFrame(CapturedFrame{0x23, 1, 0, 0, 0, {4}}, 1, -1, false);
        form.BeginEdit(another, kFirstPluginColumn);
        QCOMPARE(form.Row(another).frame.data[0], std::uint8_t{4});
        form.RemovePluginColumns();
        library.Unload();
    }
};

QTEST_MAIN(SendListPluginEditTest)
#include "send_list_plugin_edit_test.moc"
