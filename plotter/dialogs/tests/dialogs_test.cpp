// The custom value axes dialog, the plot view options and the About box.

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBrowser>
#include <QtTest>

#include "about/form_about.h"
#include "dialogs/axis_rules.h"
#include "dialogs/dialog_custom_axis.h"
#include "dialogs/form_config.h"

// Stands in for the browser: QDesktopServices calls open() by its name through the meta-object
// system, so it has to stay a slot of a Q_OBJECT class.
class UrlSpy : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before axisPageRules() and then calls that once per row. Column names and
    // types must match the QFETCH lines there; the check result travels as int, so the enum needs
    // no meta-type registration.
    void axisPageRules_data()
    {
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("max");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("check");
        QTest::addColumn<QString>("stepAfter");
        QTest::newRow("decimal comma") << "1,5"
                                       << "10"
                                       << "1" << int(AxisPageCheck::Valid) << "1";
        // A step of 100 fills the whole range 0 to 100, so the text is replaced by (100 − 0) / 5 =
        // 20. The rows with other results expect their step text back unchanged.
        QTest::newRow("step as wide as the range") << "0"
                                                   << "100"
                                                   << "100" << int(AxisPageCheck::StepTooLarge) << "20";
        QTest::newRow("empty range") << "10"
                                     << "10"
                                     << "1" << int(AxisPageCheck::EmptyRange) << "1";
        QTest::newRow("no number") << "x"
                                   << "10"
                                   << "1" << int(AxisPageCheck::NotANumber) << "1";
        QTest::newRow("step 0 lets the axis choose") << "-1"
                                                     << "1"
                                                     << "0" << int(AxisPageCheck::Valid) << "0";
    }
    void axisPageRules()
    {
        QFETCH(QString, min);
        QFETCH(QString, max);
        QFETCH(QString, step);
        QFETCH(int, check);
        QFETCH(QString, stepAfter);
        AxisPageTexts texts{min, max, step};
        CustomAxisSetting setting;
        QCOMPARE(int(checkAxisPage(texts, &setting)), check);
        QCOMPARE(texts.step, stepAfter);
        // Holds for every row, including the rejected ones: commas are replaced in the caller's
        // texts whatever the check returns.
        QVERIFY(!texts.min.contains(QLatin1Char(',')));
        // currentDataTag() returns a plain character pointer; the QByteArray makes this compare
        // the text and not two addresses.
        if (QTest::currentDataTag() == QByteArray("decimal comma"))
            QCOMPARE(setting.min, 1.5);
    }

    // Shows that storing is all or nothing: one bad page keeps the other page's valid edit out of
    // the settings as well.
    void axisDialogStoresOnlyValidPages()
    {
        std::array<CustomAxisSetting, 2> axes{};
        axes[1] = CustomAxisSetting{0, 100, 10, false, false};
        bool fit = false;
        MDialogCustomAxis dialog(nullptr, &axes, &fit);
        QSignalSpy applied(&dialog, &MDialogCustomAxis::signalApplyAxisSettings);
        QCOMPARE(dialog.form().tabWidget->count(), 2);
        QCOMPARE(dialog.form().tabWidget->tabText(1), QStringLiteral("Right"));
        QCOMPARE(dialog.leftPage()->form.lineEditMin->text(), QStringLiteral("-100"));

        // Only the right page is wrong, as its step of 100 spans the range 0 to 100. The left page
        // gets a valid minimum with a decimal comma, so its fate shows whether pages are stored
        // one by one.
        dialog.rightPage()->form.lineEditStep->setText(QStringLiteral("100"));
        dialog.leftPage()->form.lineEditMin->setText(QStringLiteral("-1,5"));
        dialog.form().pushButtonApply->click();
        QVERIFY(applied.isEmpty());
        QCOMPARE(axes[0].min, -100.0);
        // The failed attempt still changes the dialog: the step text becomes 20, the tab with the
        // problem comes to the front and the left minimum now reads -1.5.
        QCOMPARE(dialog.rightPage()->form.lineEditStep->text(), QStringLiteral("20"));
        QCOMPARE(dialog.form().tabWidget->currentIndex(), 1);
        QCOMPARE(dialog.leftPage()->form.lineEditMin->text(), QStringLiteral("-1.5"));

        dialog.form().checkBoxFitScaleToViewport->setChecked(true);
        // The same button now succeeds without further typing, because the corrected step of 20
        // passes the check. Both axes and the fit flag are written, and the signal has come
        // exactly once.
        dialog.form().pushButtonApply->click();
        QCOMPARE(applied.count(), 1);
        QCOMPARE(axes[0].min, -1.5);
        QCOMPARE(axes[1].step, 20.0);
        QVERIFY(fit);
    }

    // Walks the grid from left to right and back through the check boxes, then takes the right
    // axis away while it carries the grid.
    void gridFollowsExactlyOneAxis()
    {
        std::array<CustomAxisSetting, 2> axes{};
        // The right axis must start out shown, since a hidden one may not take the grid.
        axes[1] = CustomAxisSetting{0, 100, 10, true, false};
        MDialogCustomAxis dialog(nullptr, &axes, nullptr);
        QCheckBox* leftGrid = dialog.leftPage()->form.checkBoxGrid;
        QCheckBox* rightGrid = dialog.rightPage()->form.checkBoxGrid;
        QCheckBox* rightVisible = dialog.rightPage()->form.checkBoxAxisVisible;
        QVERIFY(leftGrid->isChecked() && !rightGrid->isChecked());
        rightGrid->setChecked(true);
        QVERIFY(!leftGrid->isChecked());
        leftGrid->setChecked(true);
        QVERIFY(!rightGrid->isChecked());
        rightGrid->setChecked(true);
        // Hiding the axis that carries the grid hands the grid back to the left one. The left box
        // is then disabled, because unchecking it would leave no shown axis to take over.
        rightVisible->setChecked(false);
        QVERIFY(!rightGrid->isChecked());
        QVERIFY(leftGrid->isChecked());
        QVERIFY(!leftGrid->isEnabled());

        dialog.setFlags(MDialogCustomAxis::RightAxisInUse | MDialogCustomAxis::NoRescaling);
        // setFlags() only stores the bits. The right axis, hidden a moment ago, is checked again
        // and locked once prepare() applies them.
        dialog.prepare();
        QVERIFY(rightVisible->isChecked() && !rightVisible->isEnabled());
        QVERIFY(!dialog.form().checkBoxFitScaleToViewport->isEnabled());
    }

    void viewOptionsDefaults()
    {
        MFormConfig form;
        PlotViewOptions odd;
        odd.background = Qt::black;
        odd.bufferSize = 100000;
        odd.refreshTime = 5000;
        odd.lineWidth = 4;
        odd.legend = false;
        // The values differ from the defaults, so reading them back proves that they went through
        // the widgets. QSpinBox clamps to its range, which must therefore reach at least 100000
        // and 5000 here.
        form.setOptions(odd);
        QCOMPARE(form.options().bufferSize, 100000);
        QCOMPARE(form.options().refreshTime, 5000);
        // The upper end of the refresh range is 5000, so 9000 is clamped to it and not refused.
        form.form.spinBoxRefreshTime->setValue(9000);
        QCOMPARE(form.form.spinBoxRefreshTime->value(), 5000);

        // The button resets only its own tab: buffer size and refresh time return to 5000 and 250,
        // while the black background and the line width of 4 survive.
        form.form.pushButtonDefaultBuffers->click();
        QCOMPARE(form.options().bufferSize, 5000);
        QCOMPARE(form.options().refreshTime, 250);
        QCOMPARE(form.options().background, QColor(Qt::black));
        QCOMPARE(form.options().lineWidth, 4);

        form.setDefaultsAll();
        const PlotViewOptions o = form.options();
        QCOMPARE(o.background, QColor(Qt::white));
        QCOMPARE(o.grid, QColor(Qt::darkGray));
        QCOMPARE(o.marker1, QColor(Qt::blue));
        QCOMPARE(o.lineWidth, 1);
        QVERIFY(o.continuous && o.legend && !o.antialiasing);

        form.setRunning(true);
        QVERIFY(!form.form.spinBoxBufferSize->isEnabled());
        QVERIFY(form.form.spinBoxRefreshTime->isEnabled());
        // A click on a label beside a swatch opens nothing.
        QTest::mouseClick(form.form.textLabelGrid, Qt::LeftButton);
        QCOMPARE(form.options().grid, QColor(Qt::darkGray));
    }

    void aboutLinksOpenInTheBrowser()
    {
        UrlSpy spy;
        // Routes https links to the spy for the whole process, so no real browser starts during
        // the test.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &spy, "open");
        MFormAbout about(nullptr, grafonAboutTexts());
        QCOMPARE(about.windowTitle(), QStringLiteral("About Grafon"));
        QVERIFY(about.form.textLabelAboutOrvek->text().contains(QStringLiteral("Version 2.8.1.0")));
        QVERIFY(about.form.labelInfo->text().startsWith(
            QStringLiteral("Grafon is based in part on the work of the Qwt project:\n")));
        QVERIFY(!about.form.pixmapLabelAbout->pixmap(Qt::ReturnByValue).isNull());
        about.show();
        // Emitting the signal directly replaces a mouse click on the link text. The link must
        // reach the handler once and leave the window open.
        emit about.form.textBrowser->anchorClicked(QUrl(QStringLiteral("https://www.orvek.example/")));
        QCOMPARE(spy.opened.size(), 1);
        QVERIFY(about.isVisible());
        about.form.pushButtonAbout->click();
        QCOMPARE(about.result(), int(QDialog::Rejected));
        // The handler is process-wide while the spy is a local object, so it is removed before the
        // spy goes out of scope.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
};

// Supplies main() with the application object that widgets need. The moc include below it is
// required because the Q_OBJECT classes are defined in this source file.
QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
