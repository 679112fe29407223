// The five settings in the registry layer and the options dialog that
// reads and stores them.
#include "cls_tab_console.h"
#include "macrune_settings.h"
#include "mdialog_options.h"
#include "registry/registry.h"
#include "script_fixture.h"

#include <QTabWidget>
#include <QtTest>

namespace {

const char* const kKey = "Software\\Orvek\\Macrune";

// Goes through create() for reading as well, so a key is obtained even right after cleanup() has
// deleted the whole tree.
reg::Key settingsKey()
{
    return reg::Key::create(reg::Root::CurrentUser, kKey).value;
}

reg::Value stored(const char* name)
{
    return settingsKey().queryValue(name).value;
}

}  // namespace

class OptionsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function, including one that failed halfway, so stored
    // values do not reach the next test.
    void cleanup();
    void showsTheDefaultsWithNothingStored();
    void defaultInterpreterIsTheRegisteredOne();
    void okStoresAllFiveValues();
    void cancelStoresNothing();
    void readsStoredValuesAndIgnoresOtherTypes();
    void backgroundImageFollowsTheSettingForNewTabs();
};

void OptionsTest::cleanup()
{
    // An empty subkey name addresses the root itself, so the tree below it goes in one call. Both
    // roots need it: the settings lie under the current user, the interpreter registration of
    // defaultInterpreterIsTheRegisteredOne() under the machine.
    reg::Key::create(reg::Root::CurrentUser, "").value.deleteKeyTree("Software");
    reg::Key::create(reg::Root::Machine, "").value.deleteKeyTree("SOFTWARE");
}

void OptionsTest::showsTheDefaultsWithNothingStored()
{
    MDialogOptions dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Macrune Options"));
    QCOMPARE(dialog.tabWidget->currentIndex(), 0);
    QCOMPARE(dialog.lineEditEditorFile->text(), QStringLiteral("xdg-open"));
    QCOMPARE(dialog.lineEditDefaultPath->text(), QString());
    // With nothing stored the field stays empty and the fallback appears only as the placeholder,
    // so pressing OK does not turn the fallback into a chosen path.
    QCOMPARE(dialog.lineEditPythonPath->text(), QString());
    QCOMPARE(dialog.lineEditPythonPath->placeholderText(), QStringLiteral("(default: python3)"));
    QCOMPARE(dialog.labelFont->text(), macrune::defaultConsoleFont().family());
    QVERIFY(dialog.checkBoxBackgroundImage->isChecked());
}

void OptionsTest::defaultInterpreterIsTheRegisteredOne()
{
    const auto registered =
        reg::Key::create(reg::Root::Machine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Python.exe");
    QVERIFY(registered.ok());
    // The empty value name is the key's default value, which is where App Paths keeps the full
    // path of a program.
    registered.value.setString("", "/opt/python/bin/python3.12");
    QCOMPARE(macrune::defaultPythonPath(), QStringLiteral("/opt/python/bin/python3.12"));
    // No PythonPath is stored here, so the command falls through to the registered interpreter.
    QCOMPARE(macrune::pythonCommand(), QStringLiteral("/opt/python/bin/python3.12"));

    MDialogOptions dialog(nullptr);
    QCOMPARE(dialog.lineEditPythonPath->placeholderText(), QStringLiteral("(default: /opt/python/bin/python3.12)"));
    // The button puts the default into the field as real text, which OK would then store; until
    // then it was only the placeholder.
    QTest::mouseClick(dialog.pushButtonDefaultPy, Qt::LeftButton);
    QCOMPARE(dialog.lineEditPythonPath->text(), QStringLiteral("/opt/python/bin/python3.12"));

    registered.value.setString("", "");  // an empty registration counts as none
    QCOMPARE(macrune::defaultPythonPath(), QStringLiteral("python3"));
}

void OptionsTest::okStoresAllFiveValues()
{
    MDialogOptions dialog(nullptr);
    dialog.lineEditEditorFile->setText(QStringLiteral("/usr/bin/gedit"));
    // The two escaped bytes are one non-ASCII letter in UTF-8. It shows that a path goes into the
    // registry as UTF-8 and comes back unchanged in the second dialog below.
    dialog.lineEditDefaultPath->setText(QString::fromUtf8("/home/user/Skripte \xc3\xa4"));
    dialog.lineEditPythonPath->setText(QString());
    dialog.checkBoxBackgroundImage->setChecked(false);
    QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    // Turns a value of another type into a marker that equals none of the expected texts. Without
    // it a wrongly typed PythonPath could pass for the empty string expected there.
    const auto text = [](const char* name) {
        const reg::Value value = stored(name);
        return value.type == reg::REG_SZ ? QString::fromUtf8(value.data.c_str()) : QStringLiteral("<not REG_SZ>");
    };
    QCOMPARE(text("editorName"), QStringLiteral("/usr/bin/gedit"));
    QCOMPARE(text("defaultPath"), QString::fromUtf8("/home/user/Skripte \xc3\xa4"));
    QCOMPARE(text("PythonPath"), QString());
    // The check box is stored as the word "false", not as a number, although reading accepts a
    // DWORD too.
    QCOMPARE(text("BgBrush"), QStringLiteral("false"));
    // Font1 holds a whole font description, so it is parsed back and only the family is compared.
    QCOMPARE(macrune::usableFont(text("Font1"))->family(), macrune::defaultConsoleFont().family());
    // An empty interpreter field means the default at the next start.
    QCOMPARE(macrune::pythonCommand(), QStringLiteral("python3"));

    // A second dialog has only the registry to read from, so this covers the way back as well.
    MDialogOptions again(nullptr);
    QCOMPARE(again.lineEditDefaultPath->text(), QString::fromUtf8("/home/user/Skripte \xc3\xa4"));
    QVERIFY(!again.checkBoxBackgroundImage->isChecked());
}

void OptionsTest::cancelStoresNothing()
{
    // One value is stored beforehand so that the test notices both an overwritten value and an
    // added one.
    macrune::writeSetting(macrune::kEditorName, QStringLiteral("vim"));
    {
        // The inner scope destroys the dialog before the registry is read, so a write made on
        // destruction would be noticed too.
        MDialogOptions dialog(nullptr);
        dialog.lineEditEditorFile->setText(QStringLiteral("emacs"));
        QTest::mouseClick(dialog.pushButtonDefaultPy, Qt::LeftButton);
        QTest::mouseClick(dialog.pushButtonDefaultFont, Qt::LeftButton);
        dialog.checkBoxBackgroundImage->setChecked(false);
        QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    const auto names = settingsKey().valueNames().value;
    // Compares the complete list of names: a write of any of the other four settings would add an
    // entry and fail here.
    QCOMPARE(names, std::vector<std::string>{"editorName"});
    QCOMPARE(macrune::readSetting(macrune::kEditorName, QString()), QStringLiteral("vim"));
}

void OptionsTest::readsStoredValuesAndIgnoresOtherTypes()
{
    const reg::Key key = settingsKey();
    key.setString("PythonPath", "/usr/bin/python3");
    // The text form of a QFont: family first, then the point size, here 11, then the remaining
    // attributes.
    key.setString("Font1", "Monospace,11,-1,5,50,0,0,0,0,0");
    key.setDword("BgBrush", 0);
    key.setDword("editorName", 7);  // of another type: absent
    key.setString("defaultPath", "");  // stored empty: wins over the caller's default

    MDialogOptions dialog(nullptr);
    QCOMPARE(dialog.lineEditPythonPath->text(), QStringLiteral("/usr/bin/python3"));
    QCOMPARE(dialog.labelFont->text(), QStringLiteral("Monospace"));
    // The DWORD 0 stored above counts as false, against the default of a ticked box.
    QVERIFY(!dialog.checkBoxBackgroundImage->isChecked());
    QCOMPARE(dialog.lineEditEditorFile->text(), QStringLiteral("xdg-open"));
    QCOMPARE(macrune::readSetting(macrune::kDefaultPath, QStringLiteral("/last")), QString());

    key.setDword("BgBrush", 1);
    // The default passed in is the opposite of the expected answer, here and in the next two
    // steps, so the result shows whether the stored value was used.
    QVERIFY(macrune::readBoolSetting(macrune::kBgBrush, false));
    key.setString("BgBrush", "true");
    QVERIFY(macrune::readBoolSetting(macrune::kBgBrush, false));
    key.setBinary("BgBrush", std::vector<std::uint8_t>{0});
    // Binary data is not an accepted type, so the default true comes back. Had the single zero
    // byte been read as a flag, the answer would be false.
    QVERIFY(macrune::readBoolSetting(macrune::kBgBrush, true));

    // A font text that does not parse, or names no family, gives the default font.
    for (const char* unusable : {"Sans,10,x", ",11,-1,5,50,0,0,0,0,0"}) {
        // The first text has the family Sans but a third field that is no number; the second is
        // complete except for its empty family. The label must show the default family in both
        // cases, so Sans is not salvaged from the broken text.
        key.setString("Font1", unusable);
        MDialogOptions fallback(nullptr);
        QCOMPARE(fallback.labelFont->text(), macrune::defaultConsoleFont().family());
    }
}

void OptionsTest::backgroundImageFollowsTheSettingForNewTabs()
{
    const QString script = macrune::test::writeFile(macrune::test::scratchFolder(), QStringLiteral("bg.py"), "");
    QTabWidget tabs;
    // The tab widget is the parent and deletes the console, so neither console is deleted here.
    auto* withImage = new clsTabConsole(script, &tabs);
    // The background image is the texture of the editor's Base brush; a null texture means a plain
    // background.
    QVERIFY(!withImage->textEditScript->palette().brush(QPalette::Base).texture().isNull());

    macrune::writeBoolSetting(macrune::kBgBrush, false);
    macrune::writeSetting(macrune::kFont1, QStringLiteral("Monospace,13,-1,5,50,0,0,0,0,0"));
    QVERIFY(!withImage->textEditScript->palette().brush(QPalette::Base).texture().isNull());  // open tabs keep theirs
    // Same script and same parent as the first tab, so only the two settings written in between
    // can make the difference: no texture, and Monospace at 13 points.
    auto* plain = new clsTabConsole(script, &tabs);
    QVERIFY(plain->textEditScript->palette().brush(QPalette::Base).texture().isNull());
    QCOMPARE(plain->textEditScript->font().family(), QStringLiteral("Monospace"));
    QCOMPARE(plain->textEditScript->font().pointSize(), 13);
}

QTEST_MAIN(OptionsTest)
#include "options_test.moc"
