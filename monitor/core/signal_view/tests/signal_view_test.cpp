// The signal view's limits, texts and static set, and the list showing them.
#include "signal_view/signal_view.h"
#include "signal_view/static_signal_set.h"

#include <QtTest>

namespace {

using namespace signalview;

// A plug-in detail of two columns.
struct Detail {
    Detail(const char* name, const char* value, std::uint32_t lines = 0)
    {
        signal.rowCount = 2;
        signal.rows[0] = name;
        signal.rows[1] = "second";
        values.rowCount = 1;
        values.rows[0] = value;
        info.size = sizeof(PluginDetailInfo);
        info.columnCount = 2;
        info.lineCount = lines;
        info.columns[0] = &signal;
        info.columns[1] = &values;
    }
    PluginDetailColumn signal{};
    PluginDetailColumn values{};
    PluginDetailInfo info{};
};

}  // namespace

class SignalViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void selectionsBeyondTwoHundredShowTwoHundredAndOne()
    {
        QCOMPARE(LimitSelection(250).frames, std::size_t(201));
        QVERIFY(LimitSelection(250).overflow);
        QCOMPARE(LimitSelection(200).frames, std::size_t(200));
        QVERIFY(!LimitSelection(200).overflow);

        Detail detail("speed", "12 km/h");
        SignalViewContent content;
        content.Fill(kScrollingList, true, 201, [&detail](std::size_t) { return &detail.info; });
        content.ShowOverflowLine();
        QCOMPARE(content.itemCount(), std::size_t(202));
        QVERIFY(content.IsOverflowItem(201));
        QVERIFY(!content.OffersPopup(201));
        QVERIFY(content.OffersPopup(200));

        CSignalView view;
        view.ShowContent(content);
        QCOMPARE(view.topLevelItemCount(), 202);
        QCOMPARE(view.topLevelItem(201)->text(0), QStringLiteral("(more than max.=200 selected)"));
        QCOMPARE(view.MessageOfItem(view.topLevelItem(201)), -1);
        QCOMPARE(view.topLevelItem(0)->text(1), QStringLiteral("12 km/h"));
        QCOMPARE(view.topLevelItem(0)->child(0)->text(0), QStringLiteral("second"));
    }

    void placeholdersAndFramesWithoutDetails()
    {
        SignalViewContent content;
        QVERIFY(content.placeholder());
        QVERIFY(!content.OffersPopup(0));
        QCOMPARE(content.messages()[0].columns[0][0], std::string("select from frame list above"));
        content.Reset(true);
        QCOMPARE(content.messages()[0].columns[0][0], std::string("right click frame list above:"));
        QCOMPARE(content.messages()[0].columns[1][0], std::string("-> Add to signal view"));

        Detail detail("rpm", "900", 5);
        Detail broken("x", "y");
        broken.info.size = 92;
        QVERIFY(IsValidDetail(1, &detail.info));
        QVERIFY(!IsValidDetail(0, &detail.info));
        QVERIFY(!IsValidDetail(1, &broken.info));
        // A CAN FD frame that the plug-in cannot decode gets no detail.
        const std::vector<const PluginDetailInfo*> details = {&detail.info, nullptr};
        content.Fill(kStaticView, true, details.size(), [&details](std::size_t i) { return details[i]; });
        QCOMPARE(content.messages()[1].columns[0][0], std::string("(no details available)"));
        QCOMPARE(content.messages()[0].lineCount, 5u);

        // A partial fill redraws only the changed messages.
        Detail newer("rpm", "1200");
        const std::vector<bool> unchanged = {true, false};
        content.Fill(
            kStaticView, false, 2, [&newer](std::size_t) { return &newer.info; }, &unchanged);
        QCOMPARE(content.messages()[0].columns[1][0], std::string("900"));
        QCOMPARE(content.messages()[1].columns[1][0], std::string("1200"));
    }

    void theStaticSetKeepsTheFirstTwoHundred()
    {
        std::vector<int> records(250);
        std::vector<StaticEntry> entries;
        for (std::size_t i = 0; i < records.size(); ++i)
            entries.push_back({i, &records[i]});
        StaticSignalSet set;
        const SetChange added = set.Add(entries);
        QCOMPARE(added.changed, std::size_t(200));
        QVERIFY(added.overflow);
        QCOMPARE(set.entries().back().record, static_cast<const void*>(&records[199]));
        QVERIFY(!set.Add({entries[0]}).changed);

        const SetChange removed = set.Remove({entries[5], entries[220]});
        QCOMPARE(removed.changed, std::size_t(1));
        QCOMPARE(set.entries().size(), std::size_t(199));
        QCOMPARE(set.entries()[5].record, static_cast<const void*>(&records[6]));
        QVERIFY(!set.Add({entries[5]}).overflow);
        QCOMPARE(set.entries().back().record, static_cast<const void*>(&records[5]));
    }
};

QTEST_MAIN(SignalViewTest)
#include "signal_view_test.moc"
