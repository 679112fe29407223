/*
 * Lets the user switch CANopen identifiers on and off through three broadcast boxes and one
 * three-state box per node. SetInput turns a table of identifier states into a canopen::Choice and
 * shows it in the boxes; accept reads the boxes into a new Choice and converts that into result_.
 * GetIdStates hands out only this stored table, so changes to the boxes do not reach the caller
 * before OK. The rules between table and Choice belong to the canopen functions; the code here
 * maps them to widgets.
 */
#include "dialogs/canopen_ids_dlg.h"

#include "dialogs/control_name.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Node boxes take kFirstNode + node - 1, so the ids from 1323 for node 1 to 1449 for node 127 are
// in use although only the first is listed.
enum ControlId {
    kOk = 1,
    kCancel = 2,
    kUncheckAll = 1165,
    kNmt = 1319,
    kSync = 1320,
    kTime = 1321,
    kFirstNode = 1323,
    kTitle = 1461,
    kCheckAll = 1460,
};

constexpr int kNodeColumns = 16;

struct Broadcast {
    ControlId id;
    const char* text;
    const char* identifier;
};
// The row order is the index order of broadcast_: SetInput and accept address NMT, SYNC and TIME
// as 0, 1 and 2, so moving a row would attach its label to another choice.
constexpr Broadcast kBroadcasts[] = {{kNmt, "NMT:", "0x0"}, {kSync, "SYNC:", "0x80"}, {kTime, "TIME:", "0x100"}};

constexpr const char* kNodeObjects =
    "Node ids 1..127:   EMCY 0x80+   PDO1 0x180+ / 0x200+   PDO2 0x280+ / 0x300+   PDO3 0x380+ / 0x400+   "
    "PDO4 0x480+ / 0x500+   SDO 0x580+ / 0x600+";

Qt::CheckState checkState(canopen::BoxState box)
{
    switch (box) {
    case canopen::BoxState::Checked:
        return Qt::Checked;
    case canopen::BoxState::Mixed:
        return Qt::PartiallyChecked;
    default:
        return Qt::Unchecked;
    }
}

// Inverse of checkState; together they carry a Mixed node through the dialog unchanged when the
// user leaves its box alone.
canopen::BoxState boxState(Qt::CheckState state)
{
    switch (state) {
    case Qt::Checked:
        return canopen::BoxState::Checked;
    case Qt::PartiallyChecked:
        return canopen::BoxState::Mixed;
    default:
        return canopen::BoxState::Clear;
    }
}

}  // namespace

CCanopenIdsDlg::CCanopenIdsDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Enable CANopen Protocol IDs"));
    auto* layout = new QVBoxLayout(this);
    auto* title = Named(new QLabel(QStringLiteral("Pre-defined connection set"), this), kTitle);
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    layout->addWidget(title);

    auto* broadcasts = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        broadcast_[i] = Named(new QCheckBox(QString::fromLatin1(kBroadcasts[i].text), this), kBroadcasts[i].id);
        broadcasts->addWidget(broadcast_[i]);
        broadcasts->addWidget(new QLabel(QString::fromLatin1(kBroadcasts[i].identifier), this));
        broadcasts->addSpacing(24);
    }
    broadcasts->addStretch(1);
    layout->addLayout(broadcasts);
    layout->addWidget(new QLabel(QString::fromLatin1(kNodeObjects), this));

    auto* grid = new QGridLayout;
    for (int node = 1; node <= canopen::kNodeCount; ++node) {
        auto* box = Named(new QCheckBox(QString::number(node), this), kFirstNode + node - 1);
        // Without the third state a partly enabled node could not be shown as such. It also puts
        // the partial state into the cycle of user clicks.
        box->setTristate(true);
        nodes_[node - 1] = box;
        // Fills row by row: node 16 has index 15 and ends row 0, node 17 has index 16 and starts
        // row 1 at column 0.
        grid->addWidget(box, (node - 1) / kNodeColumns, (node - 1) % kNodeColumns);
    }
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    auto* checkAll = Named(new QPushButton(QStringLiteral("Check &all"), this), kCheckAll);
    auto* uncheckAll = Named(new QPushButton(QStringLiteral("&Uncheck all"), this), kUncheckAll);
    auto* ok = Named(new QPushButton(QStringLiteral("OK"), this), kOk);
    auto* cancel = Named(new QPushButton(QStringLiteral("&Cancel"), this), kCancel);
    ok->setDefault(true);
    buttons->addWidget(checkAll);
    buttons->addWidget(uncheckAll);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(checkAll, &QPushButton::clicked, this, [this] { SetAll(true); });
    connect(uncheckAll, &QPushButton::clicked, this, [this] { SetAll(false); });
    connect(ok, &QPushButton::clicked, this, &CCanopenIdsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CCanopenIdsDlg::SetInput(const std::uint8_t* states)
{
    const canopen::Choice choice = canopen::ChoiceFromStates(states);
    broadcast_[0]->setChecked(choice.nmt);
    broadcast_[1]->setChecked(choice.sync);
    broadcast_[2]->setChecked(choice.time);
    for (int i = 0; i < canopen::kNodeCount; ++i)
        nodes_[i]->setCheckState(checkState(choice.nodes[std::size_t(i)]));
}

bool CCanopenIdsDlg::GetIdStates(std::uint8_t* destination, std::size_t size) const
{
    // A size that differs from the table's is refused before anything is written, so the
    // destination keeps its contents.
    if (size != result_.size())
        return false;
    std::copy(result_.begin(), result_.end(), destination);
    return true;
}

void CCanopenIdsDlg::accept()
{
    canopen::Choice choice;
    choice.nmt = broadcast_[0]->isChecked();
    choice.sync = broadcast_[1]->isChecked();
    choice.time = broadcast_[2]->isChecked();
    for (int i = 0; i < canopen::kNodeCount; ++i)
        choice.nodes[std::size_t(i)] = boxState(nodes_[i]->checkState());
    // Stored before the base call closes the dialog, so that the caller finds the new table once
    // the dialog reports acceptance.
    result_ = canopen::StatesFromChoice(choice);
    QDialog::accept();
}

// Changes the boxes only; result_ follows on OK, so Cancel still discards it. Partial marks are
// overwritten.
void CCanopenIdsDlg::SetAll(bool checked)
{
    for (QCheckBox* box : broadcast_)
        box->setChecked(checked);
    for (QCheckBox* box : nodes_)
        box->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}
