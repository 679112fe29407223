/*
 * Holds the chosen structure, node and index and keeps them in step with the list.
 * UpdateFromSelection reads a row back into that state: a "Mod" row gives the node, an "Idx" row
 * the index, and other rows the type code. setStructure presets the display types, which ReadIndex
 * later sets from the answers.
 */
#include "dictora/viewer_engine.h"

#include <algorithm>

namespace dictora {

QString structureName(Structure structure)
{
    switch (structure) {
    case Structure::Var:
        return QStringLiteral("VAR");
    case Structure::Record:
        return QStringLiteral("RECORD");
    case Structure::Array:
        return QStringLiteral("ARRAY");
    default:
        return QStringLiteral("(gen)");
    }
}

void ViewerEngine::setStructure(Structure structure)
{
    structure_ = structure;
    list_.setAllDisplayTypes(kTypeNone);
    if (structure == Structure::Array || structure == Structure::Record) {
        list_.setDisplayType(0, kTypeUnsigned8);
    }
    // A negative type, as for a row without one, becomes code 0.
    typeComboCode_ = std::max(list_.DisplayType(0), 0);
}

const BitrateView& ViewerEngine::ShowBitrate()
{
    // The qualifier is needed because the member of the same name hides the free function.
    bitrate_ = dictora::ShowBitrate(net_, bitrate_);
    return bitrate_;
}

void ViewerEngine::showOnlyRow(const QString& text)
{
    list_.clear();
    const int row = list_.addRow({});
    list_.setText(row, kColText, text);
}

// Returns true only when a "Mod" row has set the node.
bool ViewerEngine::UpdateFromSelection(int row)
{
    if (row < 0 || row >= list_.rowCount()) {
        return false;
    }
    const QString kind = list_.text(row, kColSub);
    if (kind == QLatin1String("Mod")) {
        node_ = list_.text(row, kColSize).toInt();
        return true;
    }
    if (kind == QLatin1String("Idx")) {
        bool ok = false;
        // The cell is hexadecimal: "1018" gives 4120. Unreadable text leaves the index unchanged.
        const uint32_t index = list_.text(row, kColHex).toUInt(&ok, 16);
        if (ok) {
            setIndex(index);
        }
        return false;
    }
    typeComboCode_ = std::max(list_.DisplayType(row), 0);
    return false;
}

}  // namespace dictora
