#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>

class QComboBox;
class QTreeWidget;

namespace tavrel {

// The CAN interface choice: "Orvek CAN Hardware", listing every net that
// opens, with a combo box to pick the active one.
class DialogSelectCanHardware : public QDialog {
    Q_OBJECT

public:
    DialogSelectCanHardware(int currentNet, QWidget* parent = nullptr);

    // After OK with a selection: the chosen net and board name.
    int net = -1;
    std::string boardName;

private:
    std::optional<uint16_t> fill(int currentNet);
    void takeSelection();

    QTreeWidget* list;
    QComboBox* combo;
};

// Runs the dialog on this thread (making an application object when the
// host has none); false when it could not be shown. net and boardName are
// changed only by OK with a selection.
bool runSelectionDialog(int& net, std::string& boardName);

}  // namespace tavrel
