#pragma once

#include "dialogs/canopen_ids.h"

#include <QDialog>

#include <cstddef>

class QCheckBox;

// "Enable CANopen Protocol IDs": the broadcast identifiers and one box per
// node id; a node box shows the third state when only some of its
// identifiers are enabled, and OK leaves such a node's identifiers alone.
class CCanopenIdsDlg : public QDialog {
    Q_OBJECT

public:
    explicit CCanopenIdsDlg(QWidget* parent = nullptr);

    // The states the boxes start from (2048 bytes, may be null); set
    // before the dialog runs.
    void SetInput(const std::uint8_t* states);
    // Copies the 2048 result states; nothing when size is not 2048.
    bool GetIdStates(std::uint8_t* destination, std::size_t size) const;

    void accept() override;

private:
    void SetAll(bool checked);

    QCheckBox* broadcast_[3] = {};
    QCheckBox* nodes_[canopen::kNodeCount] = {};
    canopen::IdStates result_{};
};
