/*
 * Gathers one row of the curve table into a ChannelSetup and makes a channel from it; texts go
 * through the cell parsers, while size and live come from the caller, as a row does not hold them.
 */
#include "files/row_curve.h"

#include "config/curve_config.h"
#include "curves/curve_channel.h"

std::shared_ptr<CurveChannel> createRowCurve(const CurveConfig& config, int row, int size, bool live)
{
    ChannelSetup setup;
    setup.net = config.netNumber(row);
    setup.bitrate = config.bitrateSetting(row);
    setup.canId = config.idValue(row);
    setup.pos = int(cellInteger(config.posText(row)));
    setup.dataType = std::uint32_t(config.dataTypeIndex(row));
    setup.mask = config.maskValue(row);
    setup.byteOrder = config.byteOrderIndex(row);
    setup.scale = cellDouble(config.scaleText(row));
    setup.offset = cellDouble(config.offsetText(row));
    setup.size = size;
    setup.live = live;
    return std::make_shared<CurveChannel>(setup);
}
