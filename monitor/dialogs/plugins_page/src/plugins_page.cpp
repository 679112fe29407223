/*
 * Shows the plug-ins in a table and turns the user's check marks into requests to the main window.
 * The model decides what is checked: a click goes through checkChanged into the model, and the
 * table and buttons are then set from it. Change and Configure send a request through
 * ChangePlugins and read the outcome from the same request object. The filling_ flag separates the
 * page's own writes to the table from the user's, so code that sets items has to raise it first.
 */
#include "dialogs/plugins_page.h"

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "win/messagebox.h"

namespace dialogs {

namespace {

// These numbers also index the texts of a row and minimumWidths_, so a new or moved column has to
// change the header labels and both arrays together.
enum Column { kName = 0, kActive = 1, kVersion = 2, kDescription = 3, kFile = 4 };

// Each byte becomes one character, and the text ends at the first zero byte because it is passed
// as a C string.
QString latin1(const std::string& text)
{
    return QString::fromLatin1(text.c_str());
}

QPushButton* button(const char* text, int id)
{
    auto* b = new QPushButton(QString::fromLatin1(text));
    b->setObjectName(QStringLiteral("control%1").arg(id));
    return b;
}

}  // namespace

CPluginsPage::CPluginsPage(PluginChanger& changer, QWidget* parent) : QWidget(parent), changer_(changer)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Plugin Selection:")));
    list_ = new QTableWidget(0, 5);
    list_->setObjectName(QStringLiteral("control1250"));
    list_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Active"), QStringLiteral("Ver"),
                                      QStringLiteral("Description"), QStringLiteral("File")});
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(true);
    list_->verticalHeader()->hide();
    const int widths[] = {90, 43, 40, 140, 72};
    for (int c = 0; c < 5; ++c)
        minimumWidths_[c] = widths[c];
    list_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    configure_ = button("Configure...", 1251);
    change_ = button("Change plugin", 1252);
    details_ = button("Details...", 1253);
    buttons->addWidget(configure_);
    buttons->addWidget(change_);
    buttons->addStretch();
    buttons->addWidget(details_);
    layout->addLayout(buttons);

    connect(configure_, &QPushButton::clicked, this, &CPluginsPage::Configure);
    connect(change_, &QPushButton::clicked, this, [this] { Change(); });
    connect(details_, &QPushButton::clicked, this, &CPluginsPage::Details);
    // itemChanged also fires for changes made by code and for the other columns; only the name
    // column has a check box, so only that one counts as the user's choice.
    connect(list_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_ && item->column() == kName)
            checkChanged(item->row());
    });
    connect(list_, &QTableWidget::itemSelectionChanged, this, &CPluginsPage::updateButtons);
    fillRows();
}

void CPluginsPage::fillRows()
{
    // The rows keep pointers to the plug-ins in this list, so the list has to keep them alive for
    // as long as the page uses the rows.
    model_.Fill(changer_.AvailablePlugins().Enumerate(changer_.ActivePlugin()), changer_.ActivePlugin());
    list_->setRowCount(static_cast<int>(model_.Rows().size()));
    updateRows();
}

void CPluginsPage::updateRows()
{
    // Placing items can emit itemChanged, which would otherwise enter checkChanged while the rows
    // are still half built.
    filling_ = true;
    for (int r = 0; r < static_cast<int>(model_.Rows().size()); ++r) {
        const PluginRow& row = model_.Rows()[std::size_t(r)];
        const std::string texts[] = {row.name, row.active, row.version, row.description, row.file};
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(latin1(texts[c]));
            if (c == kActive || c == kVersion)
                item->setTextAlignment(Qt::AlignCenter);
            if (c == kName) {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(row.checked ? Qt::Checked : Qt::Unchecked);
            }
            list_->setItem(r, c, item);
        }
    }
    if (model_.SelectedIndex() >= 0)
        list_->selectRow(model_.SelectedIndex());
    // The dialog widths are the least; no name or version is cut.
    list_->resizeColumnsToContents();
    // Example: a version that needs 31 pixels still gets 40, while a name that needs 150 keeps its
    // 150 instead of 90.
    for (int c = 0; c < 5; ++c)
        list_->setColumnWidth(c, std::max(list_->columnWidth(c), minimumWidths_[c]));
    filling_ = false;
    updateButtons();
}

void CPluginsPage::updateButtons()
{
    const QModelIndexList selected = list_->selectionModel()->selectedRows();
    const int row = selected.isEmpty() ? -1 : selected.first().row();
    const PluginsPageButtons buttons = model_.Buttons(row, changer_.ActivePlugin());
    list_->setEnabled(buttons.list);
    configure_->setEnabled(buttons.configure);
    change_->setEnabled(buttons.change);
    details_->setEnabled(buttons.details);
}

void CPluginsPage::checkChanged(int row)
{
    const bool checked = list_->item(row, kName)->checkState() == Qt::Checked;
    model_.CheckChanged(row, checked);
    // setCheckState emits itemChanged again, so without the flag unchecking the other rows would
    // re-enter this method.
    filling_ = true;
    for (int r = 0; r < list_->rowCount(); ++r)
        list_->item(r, kName)->setCheckState(model_.Rows()[std::size_t(r)].checked ? Qt::Checked : Qt::Unchecked);
    filling_ = false;
    // Highlights the clicked row so that the buttons describe it. No signal comes if the row is
    // already highlighted, hence the explicit update.
    list_->selectRow(row);
    updateButtons();
}

void CPluginsPage::SetLocked(bool locked)
{
    model_.SetLocked(locked);
    updateButtons();
}

bool CPluginsPage::ApplySelection()
{
    // After a change was carried out, the model's active and selected rows agree even if loading
    // failed, so a second OK finds nothing pending and closes the dialog. If the user cancels the
    // warning, the change stays pending.
    return model_.IsChangePending() ? Change() : true;
}

void CPluginsPage::Configure()
{
    const plugins::CPlugin* active = changer_.ActivePlugin();
    // Passing this test also guarantees that doSetupDlg is set and can be called below.
    if (!CanConfigure(active))
        return;
    PluginSetupInfo setup{};
    setup.size = sizeof setup;
    setup.width = width();
    setup.height = height();
    std::uint32_t size = 0;
    void* data = nullptr;
    QWidget* top = window();
    // Keeps the user from clicking in the page while the plug-in's dialog runs. Disabling takes
    // away the keyboard focus, so it is set again afterwards.
    top->setEnabled(false);
    const std::int32_t result = active->Entries().doSetupDlg(this, &setup, &size, &data);
    top->setEnabled(true);
    setFocus();
    // Negative means failure and 1 means new settings; any other result ends quietly without a
    // reload.
    if (result < 0) {
        win::MessageBox(this, QStringLiteral("The plugin setup dialog returned an error."),
                        QStringLiteral("Configure plugin"), win::MB_OK | win::MB_ICONWARNING);
        return;
    }
    if (result != 1)
        return;
    // The block is the plug-in's; the host keeps its own copy for the reload.
    std::vector<std::uint8_t> settings;
    // A null or empty block leaves the vector empty, and the request then carries a null pointer
    // with size 0.
    if (size && data)
        settings.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
    plugins::PluginChangeRequest request;
    request.reload = active;
    // The request only points into the vector, which therefore has to live until ChangePlugins
    // returns.
    request.settings = settings.empty() ? nullptr : settings.data();
    request.settingsSize = static_cast<std::uint32_t>(settings.size());
    request.window = this;
    changer_.ChangePlugins(request);
    if (!request.activeAfter) {
        model_.ReloadFailed();
        updateRows();
        win::MessageBox(this, QStringLiteral("The plugin could not be reloaded with the new settings."),
                        QStringLiteral("Configure plugin"), win::MB_OK | win::MB_ICONWARNING);
    }
}

bool CPluginsPage::Change()
{
    if (win::MessageBox(this, QStringLiteral("Changing the plugin will clear the list of CAN frames!"),
                        QStringLiteral("Change Plugin"), win::MB_OKCANCEL | win::MB_ICONWARNING) == win::IDCANCEL)
        return false;
    plugins::PluginChangeRequest request = model_.ChangeRequest(changer_.ActivePlugin());
    request.window = this;
    changer_.ChangePlugins(request);
    // The rows follow activeAfter and not what was asked for, so after a failed load they show the
    // plug-in that is really active, or none.
    model_.ApplyResult(request.activeAfter);
    updateRows();
    bool succeeded = true;
    if (!request.unloadSucceeded || !request.activateSucceeded) {
        win::MessageBox(this, QStringLiteral("Loadin/unloading of plugins failed."), QStringLiteral("Change plugins"),
                        win::MB_OK);
        succeeded = false;
    }
    // The changer is asked again, as the plug-in from before the change may be gone. What happens
    // in the setup dialog does not alter the return value.
    if (CanConfigure(changer_.ActivePlugin()) &&
        win::MessageBox(this, QStringLiteral("Do you want to call the plugin configuration dialog?"),
                        QStringLiteral("Change Plugin"), win::MB_YESNO) == win::IDYES)
        Configure();
    return succeeded;
}

void CPluginsPage::Details()
{
    const QModelIndexList selected = list_->selectionModel()->selectedRows();
    const plugins::CPlugin* plugin =
        selected.isEmpty() ? nullptr : model_.Rows()[std::size_t(selected.first().row())].plugin;
    // The null test has to come first, as the others call the plug-in. A file deleted since the
    // list was read also ends here.
    if (!plugin || plugin->IsInternal() || plugin->FileName().empty() || !QFileInfo::exists(latin1(plugin->Path()))) {
        win::MessageBox(this, QStringLiteral("There is no detail information for this plugin available."),
                        QStringLiteral("Plugin Details"), win::MB_OK);
        return;
    }
    const QFileInfo file(latin1(plugin->Path()));
    win::MessageBox(this,
                    QStringLiteral("File: %1\nFolder: %2\nSize: %3 bytes\nModified: %4")
                        .arg(file.fileName(), file.absolutePath())
                        .arg(file.size())
                        .arg(file.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                    QStringLiteral("Plugin Details"), win::MB_OK);
}

void ShowPluginsDialog(QWidget* parent, PluginChanger& changer, bool locked)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Plugins"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* page = new CPluginsPage(changer);
    page->SetLocked(locked);
    layout->addWidget(page);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    // A false result leaves the dialog open, for example after Cancel at the warning. The captured
    // reference stays valid because exec blocks until the dialog ends.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, page] {
        if (page->ApplySelection())
            dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.resize(760, 320);
    dialog.exec();
}

}  // namespace dialogs
