/*
 * Builds one script tab's widgets and their layout, and connects nothing: the pointers are left
 * for the caller to use once setupUi has run. The widgets are children of the form passed in and
 * go with it. The tab order starts at the buttons and reaches the console last.
 */
#pragma once

#include "text_edit_script.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

// The script tab's form: the console over a row of the path field and the
// four buttons.
class Ui_FormTabWidget {
public:
    TextEditScript* textEditScript;
    QLineEdit* textLabelScriptName;
    QPushButton* pushButtonEdit;
    QPushButton* pushButtonClear;
    QPushButton* pushButtonClose;
    QPushButton* pushButtonScript;

    void setupUi(QWidget* form)
    {
        form->setObjectName(QStringLiteral("FormTabWidget"));
        form->resize(606, 456);
        form->setWindowTitle(QStringLiteral("TabWidget"));
        auto* page = new QVBoxLayout(form);
        page->setContentsMargins(0, 3, 0, 3);

        textEditScript = new TextEditScript(form);
        textEditScript->setObjectName(QStringLiteral("textEditScript"));
        // Without undo the document keeps no history of what is written to it.
        textEditScript->setUndoRedoEnabled(false);
        textEditScript->setLineWrapMode(QTextEdit::NoWrap);
        // The distance is in pixels: a tab character takes next to no width.
        textEditScript->setTabStopDistance(1);
        page->addWidget(textEditScript);

        auto* row = new QHBoxLayout();
        textLabelScriptName = new QLineEdit(form);
        textLabelScriptName->setObjectName(QStringLiteral("textLabelScriptName"));
        textLabelScriptName->setReadOnly(true);
        row->addWidget(textLabelScriptName);
        auto* buttons = new QHBoxLayout();
        buttons->setSpacing(0);
        // The buttons line up in the order of the calls below, the row's layout being filled as
        // each is made.
        const auto button = [&](const char* name, const QString& text) {
            auto* pushButton = new QPushButton(text, form);
            pushButton->setObjectName(QLatin1String(name));
            buttons->addWidget(pushButton);
            return pushButton;
        };
        pushButtonEdit = button("pushButtonEdit", QStringLiteral("Edit"));
        pushButtonClear = button("pushButtonClear", QStringLiteral("Clear"));
        pushButtonClose = button("pushButtonClose", QStringLiteral("C&lose"));
        // Set after the text: a later setText would replace it with whatever mnemonic the new text
        // holds, or none.
        pushButtonClose->setShortcut(QKeySequence(QStringLiteral("Alt+L")));
        pushButtonScript = button("pushButtonScript", QStringLiteral("Start"));
        row->addLayout(buttons);
        page->addLayout(row);

        QWidget::setTabOrder(pushButtonEdit, pushButtonClear);
        QWidget::setTabOrder(pushButtonClear, pushButtonClose);
        QWidget::setTabOrder(pushButtonClose, pushButtonScript);
        QWidget::setTabOrder(pushButtonScript, textLabelScriptName);
        QWidget::setTabOrder(textLabelScriptName, textEditScript);
    }
};
