#pragma once

#include "ui_dialog_options.h"

#include <QDialog>
#include <QFont>

// The options dialog: editor, script folder, interpreter, console font and
// background image. OK stores every field as it stands; Cancel nothing.
class MDialogOptions : public QDialog, public Ui_DialogOptions {
    Q_OBJECT

public:
    explicit MDialogOptions(QWidget* parent);

public slots:
    void accept() override;

private slots:
    void on_pushButtonBrowseFont_clicked();
    void on_pushButtonBrowseEditor_clicked();
    void on_pushButtonBrowseDefaultPath_clicked();
    void on_pushButtonDefaultPy_clicked();
    void on_pushButtonBrowsePy_clicked();
    void on_pushButtonDefaultFont_clicked();

private:
    void showFont(const QFont& font);

    QFont dialogFont;
};
