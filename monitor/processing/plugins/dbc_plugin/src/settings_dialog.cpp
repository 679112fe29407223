/*
 * Shows the plug-in's settings in a modal dialog and takes over the result. The constructor copies
 * the given settings into widgets, and from then on the widgets alone hold the state, which
 * Settings() reads back. A change of the path or a click on one of the two enabling boxes ends in
 * update(), which tests the very settings that OK would hand over. DoSetupDlg() replaces the
 * shared settings only after OK, so Cancel leaves them as they were.
 */
#include "settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dbc_entry_points.h"
#include "plugin_state.h"
#include "widgets/ok_cancel_row.h"

namespace plugins::dbc {

namespace {

QCheckBox* checkBox(const char* text, int id, bool checked)
{
    auto* box = new QCheckBox(QString::fromLatin1(text));
    // The name, control1507 for id 1507, is how the tests find the box. The box has no parent yet;
    // the layout it is added to gives it one.
    box->setObjectName(QStringLiteral("control%1").arg(id));
    box->setChecked(checked);
    return box;
}

QComboBox* choices(int id, int current)
{
    auto* combo = new QComboBox;
    combo->setObjectName(QStringLiteral("control%1").arg(id));
    // The settings store the index itself: 0 none, 1 signal count, 2 signals 1-8. Reordering the
    // items would change the meaning of stored values.
    combo->addItems({QStringLiteral("none"), QStringLiteral("signal count"), QStringLiteral("signals 1-8")});
    combo->setCurrentIndex(current);
    return combo;
}

}  // namespace

bool SettingsAcceptable(const DbcPluginSettings& settings)
{
    return settings.canopen || (settings.dbc && !settings.dbcFile.empty());
}

CDbcPluginSettingsDlg::CDbcPluginSettingsDlg(QWidget* parent, const DbcPluginSettings& settings, bool linMode)
    : QDialog(parent)
{
    setWindowTitle(linMode ? QStringLiteral("DBC Plugin Settings") : QStringLiteral("DBC and CANopen Plugin Settings"));
    auto* layout = new QVBoxLayout(this);
    enableDbc_ = checkBox("Enable DBC", 1507, settings.dbc);
    layout->addWidget(enableDbc_);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("DBC file:")));
    // The text is set before textChanged is connected, so a stored path with DBC switched off
    // opens with the box unticked; pathChanged() would tick it.
    path_ = new QLineEdit(QString::fromStdString(settings.dbcFile));
    path_->setObjectName(QStringLiteral("control1492"));
    path_->setMaxLength(260);
    path_->setMinimumWidth(280);
    fileRow->addWidget(path_);
    auto* browse = new QPushButton(QStringLiteral("..."));
    browse->setObjectName(QStringLiteral("control1493"));
    auto* clear = new QPushButton(QStringLiteral("X"));
    clear->setObjectName(QStringLiteral("control1503"));
    for (QPushButton* button : {browse, clear})
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 20);
    fileRow->addWidget(browse);
    fileRow->addWidget(clear);
    layout->addLayout(fileRow);

    auto* grid = new QGridLayout;
    details_ = checkBox("Signal view", 1079, settings.details);
    grid->addWidget(details_, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Add columns:")), 1, 0);
    columns_ = choices(1501, settings.columns);
    grid->addWidget(columns_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Tooltips:")), 2, 0);
    tips_ = choices(1502, settings.tips);
    grid->addWidget(tips_, 2, 1);
    layout->addLayout(grid);
    description_ = checkBox("Signal description (in Raw field)", 1683, settings.signalDescription);
    layout->addWidget(description_);

    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    canopen_ = checkBox("Enable CANopen info", 1504, settings.canopen);
    canopenDetails_ = checkBox("Signal view", 1506, settings.canopenDetails);
    canopenTips_ = checkBox("Tooltips", 1505, settings.canopenTips);
    layout->addWidget(line);
    layout->addWidget(canopen_);
    auto* canopenRow = new QHBoxLayout;
    canopenRow->addWidget(canopenDetails_);
    canopenRow->addWidget(canopenTips_);
    canopenRow->addStretch();
    layout->addLayout(canopenRow);
    // The widgets must sit in the dialog's layouts by now: without a parent, setVisible(true)
    // would open each as a window of its own. The casts give the list one element type.
    for (QWidget* widget : {static_cast<QWidget*>(line), static_cast<QWidget*>(canopen_),
                            static_cast<QWidget*>(canopenDetails_), static_cast<QWidget*>(canopenTips_)})
        widget->setVisible(!linMode);

    // update() dereferences ok_, so this row has to exist before the first call below.
    ok_ = AddOkCancelRow(*this, *layout, QStringLiteral("Cancel"));

    connect(path_, &QLineEdit::textChanged, this, &CDbcPluginSettingsDlg::pathChanged);
    // clicked is not emitted by setChecked(), so code that ticks a box has to call update()
    // itself.
    connect(enableDbc_, &QCheckBox::clicked, this, &CDbcPluginSettingsDlg::update);
    connect(canopen_, &QCheckBox::clicked, this, &CDbcPluginSettingsDlg::update);
    connect(clear, &QPushButton::clicked, this, [this] {
        path_->clear();
        // Clearing an already empty path emits no textChanged, so the box and OK are brought up to
        // date here too.
        enableDbc_->setChecked(false);
        update();
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QString(), path_->text(),
                                                          QStringLiteral("DBC files (*.dbc);;All files (*.*)"));
        // An empty name means the file dialog was cancelled, and the old path stays.
        if (!file.isEmpty())
            path_->setText(file);
    });
    update();
}

void CDbcPluginSettingsDlg::pathChanged()
{
    // An edit that leaves some text ticks DBC again, even if the user had unticked it; emptying
    // the path unticks it.
    enableDbc_->setChecked(!path_->text().isEmpty());
    update();
}

void CDbcPluginSettingsDlg::update()
{
    // DBC cannot be ticked without a path, while CANopen alone is enough to enable OK.
    enableDbc_->setEnabled(!path_->text().isEmpty());
    ok_->setEnabled(SettingsAcceptable(Settings()));
}

DbcPluginSettings CDbcPluginSettingsDlg::Settings() const
{
    DbcPluginSettings settings;
    settings.dbcFile = path_->text().toStdString();
    settings.dbc = enableDbc_->isChecked();
    settings.columns = columns_->currentIndex();
    settings.tips = tips_->currentIndex();
    settings.details = details_->isChecked();
    settings.signalDescription = description_->isChecked();
    settings.canopen = canopen_->isChecked();
    settings.canopenDetails = canopenDetails_->isChecked();
    settings.canopenTips = canopenTips_->isChecked();
    return settings;
}

int32_t DoSetupDlg(LumoraWindow parent, PluginSetupInfo*, uint32_t* size, void** data)
{
    // Both outs are cleared first, so the caller gets no data block on either return path.
    if (size)
        *size = 0;
    if (data)
        *data = nullptr;
    CDbcPluginSettingsDlg dialog(static_cast<QWidget*>(parent), CurrentDbcPluginSettings(), State().linMode);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    DbcPluginSettings chosen = dialog.Settings();
    // The CANopen boxes are hidden in LIN mode but keep the state they were opened with, and
    // Settings() still reports it.
    if (State().linMode)
        chosen.canopen = chosen.canopenDetails = chosen.canopenTips = false;
    CurrentDbcPluginSettings() = chosen;
    return 1;
}

}  // namespace plugins::dbc
