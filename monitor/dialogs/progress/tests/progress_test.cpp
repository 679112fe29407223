/*
 * Drives CProgressDlg through its public calls and checks the widgets it finds by object name. The
 * cases cover progress set before the dialog is shown, a modal run from Show through SetProgress
 * to Close, and a click that cancels. The cancelled flag has to tell the last two endings apart.
 */
#include "dialogs/progress_dlg.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

class ProgressTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void progressBeforeShowDoesNothing()
    {
        CProgressDlg progress;
        progress.SetProgress(5, QStringLiteral("early"));
        QCOMPARE(progress.findChild<QLabel*>("control1248")->text(), QString());
        QVERIFY(!progress.isVisible());
    }

    void showBlocksTheOwnerUntilClosed()
    {
        QWidget owner;
        owner.show();
        CProgressDlg progress(&owner);
        progress.Show(&owner, QStringLiteral("Enable/Disable CAN IDs"), QStringLiteral("0 of 2048"), 0, 0, 2048);
        QVERIFY(progress.isVisible());
        // Show has to return while the dialog stays modal; a call that blocked would hold the test
        // before progress could be set.
        QCOMPARE(QApplication::activeModalWidget(), &progress);
        QCOMPARE(progress.windowTitle(), QStringLiteral("Enable/Disable CAN IDs"));
        progress.SetProgress(1024, QStringLiteral("1024 of 2048"));
        QCOMPARE(progress.findChild<QProgressBar*>("control1247")->value(), 1024);
        QCOMPARE(progress.findChild<QLabel*>("control1248")->text(), QStringLiteral("1024 of 2048"));
        progress.Close();
        QVERIFY(!progress.isVisible() && !QApplication::activeModalWidget());
        // Closing from code must not look like a cancel.
        QVERIFY(!progress.cancelled);
    }

    void cancelSetsTheFlagAndFreesTheOwner()
    {
        QWidget owner;
        owner.show();
        CProgressDlg progress(&owner);
        progress.Show(&owner, QStringLiteral("Progress"), QStringLiteral("waiting"), 0, 0, 10);
        progress.findChild<QPushButton*>("control2")->click();
        QVERIFY(progress.cancelled);
        QVERIFY(!progress.isVisible() && !QApplication::activeModalWidget());
    }
};

QTEST_MAIN(ProgressTest)
#include "progress_test.moc"
