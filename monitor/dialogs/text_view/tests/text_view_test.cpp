/*
 * Checks the layout arithmetic on its own, then a shown dialog through its child widgets, which
 * are found by object name.
 */
#include "dialogs/text_view_dlg.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

class TextViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layoutFollowsTheClientArea()
    {
        const TextViewLayout layout = LayOutTextView(QSize(700, 400), 10, 12, 50);
        // The edit ends at 400 - 50 = 350, so from 12 it is 338 high; the button top is 350 + 16 =
        // 366.
        QCOMPARE(layout.edit, QRect(10, 12, 680, 338));
        QCOMPARE(layout.button, QRect(10, 366, 100, 25));
    }

    void showsTheTextReadOnlyAndKeepsItsLayoutOnResize()
    {
        CTextViewDlg dialog;
        dialog.caption = QStringLiteral("Logfile Headers");
        dialog.text = QStringLiteral("line 1\nline 2");
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Logfile Headers"));
        auto* edit = dialog.findChild<QPlainTextEdit*>("control1462");
        QCOMPARE(edit->toPlainText(), QStringLiteral("line 1\nline 2"));
        QVERIFY(edit->isReadOnly());
        dialog.resize(900, 600);
        QCOMPARE(edit->geometry(), QRect(10, 10, 880, 540));
        QCOMPARE(dialog.findChild<QPushButton*>("control1")->geometry().topLeft(), QPoint(10, 566));
        // The request is below the minimum size, so the dialog stops at 600 x 300.
        dialog.resize(100, 100);
        QCOMPARE(dialog.size(), QSize(600, 300));
        dialog.findChild<QPushButton*>("control1")->click();
        QVERIFY(!dialog.isVisible());
    }
};

QTEST_MAIN(TextViewTest)
#include "text_view_test.moc"
