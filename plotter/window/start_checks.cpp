/*
 * Decides whether a run may start by walking the curve rows in order and returning the first
 * problem found. Rows on the same CAN net must agree on the bit rate, and a row's byte position
 * plus data length must fit the frame of its net. The refusal carries the title and text for a
 * message box; an empty one lets the run go ahead.
 */
#include "window/start_checks.h"

#include <QCoreApplication>

#include <array>
#include <optional>

#include "config/curve_config.h"

namespace {

int typeWidth(int dataType)
{
    switch (dataType) {
    case 2:
    case 3:
        return 2;
    case 4:
    case 5:
    case 6:
        return 4;
    case 7:
        return 8;
    default:
        return 1;
    }
}

QString tr(const char* text)
{
    return QCoreApplication::translate("GrafonMainWindow", text);
}

}  // namespace

StartRefusal checkStart(const CurveConfig& config, const CanNetTable& nets)
{
    std::array<std::optional<BitrateSetting>, 256> rates;
    for (int row = 0; row < config.rowCount(); ++row) {
        const BitrateSetting rate = config.bitrateSetting(row);
        // The mask keeps the index within the 256 slots of rates.
        const int net = config.netNumber(row) & 0xFF;
        auto& entry = rates[std::size_t(net)];
        if (!entry)
            entry = rate;
        else if (!(*entry == rate))
            return {tr("Critical Error"), tr("Net %1: Different bit rates!").arg(net)};

        const qint64 pos = cellInteger(config.posText(row));
        const CanNetInfo& info = nets[std::size_t(net)];
        const int frame = info.canFd ? 64 : 8;
        // Pos counts from 1. A 4-byte type at Pos 5 ends at 5 - 1 + 4 = 8 and fits a classic
        // frame, while at Pos 6 it ends at 9 and is refused.
        if (pos >= 1 && pos - 1 + typeWidth(config.dataTypeIndex(row)) <= frame)
            continue;
        const QString name = config.nameText(row);
        if (info.canFd)
            return {tr("Error"), tr("Curve %1 - \"%2\" :\n\nByte position (Pos) plus data type length\n   exceeds the "
                                    "maximum CAN FD frame length (64 byte).")
                                     .arg(row + 1)
                                     .arg(name)};
        const char* board = info.status.boardid;
        // strnlen stops at the field size, in case the board name fills it without a terminator.
        return {tr("Error"),
                tr("Curve %1 - \"%2\" :\n\nByte position (Pos) plus data type length\n   exceeds the maximum CAN "
                   "(classic) frame length (8 byte).\n\n(CAN Interface \"%3\" or library has no CAN FD support.)")
                    .arg(row + 1)
                    .arg(name)
                    .arg(QString::fromLatin1(board, int(strnlen(board, sizeof info.status.boardid))))};
    }
    return {};
}
