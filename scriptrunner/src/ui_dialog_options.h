/*
 * Builds the widgets of the options dialog and lays them out; it holds no settings. setupUi makes
 * the frame, has one helper fill each tab page, then wires the buttons and the tab order. Widgets
 * belong to the dialog through Qt's parent chain, so the pointers here are only for access and are
 * not to be deleted by their holder. Object names matter: the closing connectSlotsByName matches
 * them to the dialog's slots.
 */
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// The options dialog's form: a "Path" and a "Style" page over OK and Cancel.
class Ui_DialogOptions {
public:
    // Not set until setupUi has run; a use before that reads an uninitialised pointer.
    QTabWidget* tabWidget;
    QWidget* Widget2;
    QLabel* textLabelEditorFile;
    QLineEdit* lineEditEditorFile;
    QPushButton* pushButtonBrowseEditor;
    QLabel* textLabelDefaultPath;
    QLineEdit* lineEditDefaultPath;
    QPushButton* pushButtonBrowseDefaultPath;
    QLabel* textLabelDefaultPath_2;
    QLineEdit* lineEditPythonPath;
    QPushButton* pushButtonDefaultPy;
    QPushButton* pushButtonBrowsePy;
    QWidget* tab;
    QLabel* label;
    QLabel* labelFont;
    QPushButton* pushButtonDefaultFont;
    QPushButton* pushButtonBrowseFont;
    QCheckBox* checkBoxBackgroundImage;
    QLabel* label_2;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* dialog)
    {
        dialog->setObjectName(QStringLiteral("DialogOptions"));
        dialog->resize(481, 230);
        dialog->setWindowTitle(QStringLiteral("Macrune Options"));
        dialog->setSizeGripEnabled(false);
        auto* layout = new QVBoxLayout(dialog);

        tabWidget = new QTabWidget(dialog);
        tabWidget->setObjectName(QStringLiteral("tabWidget"));
        // Both helpers end with tabWidget->addTab, so the tab widget must exist first; the order
        // of the calls is the order of the tabs, Path at 0 and Style at 1.
        setupPathPage();
        setupStylePage();
        tabWidget->setCurrentIndex(0);
        layout->addWidget(tabWidget);

        buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        layout->addWidget(buttonBox);
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

        // Each call places its second widget right after its first, so the calls form one chain:
        // the second widget of one is the first of the next. A new field in the middle needs the
        // call that joins its neighbours split in two.
        QWidget::setTabOrder(lineEditEditorFile, pushButtonBrowseEditor);
        QWidget::setTabOrder(pushButtonBrowseEditor, lineEditDefaultPath);
        QWidget::setTabOrder(lineEditDefaultPath, pushButtonBrowseDefaultPath);
        QWidget::setTabOrder(pushButtonBrowseDefaultPath, lineEditPythonPath);
        QWidget::setTabOrder(lineEditPythonPath, pushButtonDefaultPy);
        QWidget::setTabOrder(pushButtonDefaultPy, pushButtonBrowsePy);
        QWidget::setTabOrder(pushButtonBrowsePy, buttonBox);
        QWidget::setTabOrder(buttonBox, tabWidget);
        QWidget::setTabOrder(tabWidget, pushButtonBrowseFont);
        QWidget::setTabOrder(pushButtonBrowseFont, checkBoxBackgroundImage);

        // Last, because it looks through the children that exist by now: pushButtonBrowsePy is
        // tied to on_pushButtonBrowsePy_clicked. A renamed button or slot still compiles but is no
        // longer connected.
        QMetaObject::connectSlotsByName(dialog);
    }

private:
    template <typename T>
    static T* named(T* widget, const char* name)
    {
        widget->setObjectName(QLatin1String(name));
        return widget;
    }

    void setupPathPage()
    {
        // Made without a parent; addTab below hands the page to the tab widget.
        Widget2 = named(new QWidget(), "Widget2");
        auto* grid = new QGridLayout(Widget2);
        textLabelEditorFile = named(new QLabel(QStringLiteral("Editor for Python:"), Widget2), "textLabelEditorFile");
        lineEditEditorFile = named(new QLineEdit(Widget2), "lineEditEditorFile");
        pushButtonBrowseEditor =
            named(new QPushButton(QStringLiteral("Browse ..."), Widget2), "pushButtonBrowseEditor");
        textLabelDefaultPath =
            named(new QLabel(QStringLiteral("Default directory for Python scripts:"), Widget2), "textLabelDefaultPath");
        lineEditDefaultPath = named(new QLineEdit(Widget2), "lineEditDefaultPath");
        pushButtonBrowseDefaultPath =
            named(new QPushButton(QStringLiteral("Browse ..."), Widget2), "pushButtonBrowseDefaultPath");
        textLabelDefaultPath_2 = named(new QLabel(QStringLiteral("Python path:"), Widget2), "textLabelDefaultPath_2");
        lineEditPythonPath = named(new QLineEdit(Widget2), "lineEditPythonPath");
        pushButtonDefaultPy = named(new QPushButton(QStringLiteral("Default"), Widget2), "pushButtonDefaultPy");
        pushButtonBrowsePy = named(new QPushButton(QStringLiteral("Browse ..."), Widget2), "pushButtonBrowsePy");

        // The last two numbers are the rows and columns spanned. Labels cover all three columns,
        // the editor and folder fields two; the interpreter field takes one, leaving column 1 for
        // its Default button.
        grid->addWidget(textLabelEditorFile, 0, 0, 1, 3);
        grid->addWidget(lineEditEditorFile, 1, 0, 1, 2);
        grid->addWidget(pushButtonBrowseEditor, 1, 2);
        grid->addWidget(textLabelDefaultPath, 2, 0, 1, 3);
        grid->addWidget(lineEditDefaultPath, 3, 0, 1, 2);
        grid->addWidget(pushButtonBrowseDefaultPath, 3, 2);
        grid->addWidget(textLabelDefaultPath_2, 4, 0, 1, 3);
        grid->addWidget(lineEditPythonPath, 5, 0);
        grid->addWidget(pushButtonDefaultPy, 5, 1);
        grid->addWidget(pushButtonBrowsePy, 5, 2);
        // Spare width goes to the fields, spare height to the empty row 6 below them, which keeps
        // the rows packed at the top.
        grid->setColumnStretch(0, 1);
        grid->setRowStretch(6, 1);
        tabWidget->addTab(Widget2, QStringLiteral("Path"));
    }

    void setupStylePage()
    {
        tab = named(new QWidget(), "tab");
        auto* page = new QVBoxLayout(tab);
        label = named(new QLabel(QStringLiteral("Script window font:"), tab), "label");
        page->addWidget(label);
        auto* fontRow = new QHBoxLayout();
        labelFont = named(new QLabel(tab), "labelFont");
        pushButtonDefaultFont = named(new QPushButton(QStringLiteral("Default"), tab), "pushButtonDefaultFont");
        // In a dialog push buttons are auto-default unless told otherwise; switched off, Enter on
        // this button goes to the dialog's default button instead of pressing it.
        pushButtonDefaultFont->setAutoDefault(false);
        pushButtonBrowseFont = named(new QPushButton(QStringLiteral("Browse ..."), tab), "pushButtonBrowseFont");
        pushButtonBrowseFont->setAutoDefault(false);
        fontRow->addWidget(labelFont, 1);
        fontRow->addWidget(pushButtonDefaultFont);
        fontRow->addWidget(pushButtonBrowseFont);
        page->addLayout(fontRow);
        checkBoxBackgroundImage =
            named(new QCheckBox(QStringLiteral("Background image"), tab), "checkBoxBackgroundImage");
        page->addWidget(checkBoxBackgroundImage);
        label_2 =
            named(new QLabel(QStringLiteral("Style changes apply on next open of a script window."), tab), "label_2");
        QFont note = label_2->font();
        note.setItalic(true);
        // Changed on a copy and then set back, since font() gives read-only access; 10 points
        // become 8.5.
        note.setPointSizeF(note.pointSizeF() * 0.85);
        label_2->setFont(note);
        page->addWidget(label_2);
        page->addStretch(1);
        tabWidget->addTab(tab, QStringLiteral("Style"));
    }
};
