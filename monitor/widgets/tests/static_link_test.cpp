// The hyperlink label: its target, colours and a click.
#include "widgets/static_link.h"

#include <QtTest>

class StaticLinkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clickOpensTheTargetAndMarksItVisited()
    {
        CStaticLink link(QStringLiteral("www.example.org"));
        QList<QUrl> opened;
        // Records the address instead of opening it, and reports success.
        link.setOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        QCOMPARE(link.palette().color(QPalette::WindowText), CStaticLink::unvisitedColor());
        QVERIFY(link.font().underline());
        QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
        link.resize(200, 20);
        QTest::mouseClick(&link, Qt::LeftButton);
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("http://www.example.org"))});
        QVERIFY(link.visited());
        QCOMPARE(link.palette().color(QPalette::WindowText), CStaticLink::visitedColor());

        // A new target must replace the old one even after the link has been visited.
        link.setLinkTarget(QStringLiteral("https://www.example.org/support"));
        QTest::mouseClick(&link, Qt::LeftButton);
        QCOMPARE(opened.last(), QUrl(QStringLiteral("https://www.example.org/support")));
    }

    void aTargetThatCannotBeOpenedStillCountsAsVisited()
    {
        CStaticLink link(QStringLiteral("nowhere"));
        // The opener reports failure, yet the click alone is enough to mark the link.
        link.setOpener([](const QUrl&) { return false; });
        link.resize(100, 20);
        QTest::mouseClick(&link, Qt::LeftButton);
        QVERIFY(link.visited());
    }

    void aClickableLabelOnlyReportsItsClicks()
    {
        CStaticLink label(QStringLiteral("..."));
        bool opened = false;
        // The assignment sets the flag and also returns true, so a flag that is still false at the
        // end proves that the opener was never called.
        label.setOpener([&](const QUrl&) { return opened = true; });
        label.setUnderline(false);
        // With opening switched off, a click emits the signal but leaves the link unvisited.
        label.setOpenOnClick(false);
        label.setNotifyParent(true);
        int clicks = 0;
        connect(&label, &CStaticLink::clicked, [&] { ++clicks; });
        label.resize(40, 20);
        QTest::mouseClick(&label, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        QVERIFY(!opened);
        QVERIFY(!label.visited());
        QVERIFY(!label.font().underline());
    }
};

QTEST_MAIN(StaticLinkTest)
#include "static_link_test.moc"
