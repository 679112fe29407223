/*
 * Overlays the fixed values of the virtual board and the current ones of its net on records the
 * caller has already filled, leaving the other fields as they came.
 */
#include "info_records.h"

#include "orvekcan.h"

#include "phantbus/osif.h"

#include <algorithm>
#include <cstring>

namespace orvekcan {
namespace {

template <size_t N>
void copyName(char (&field)[N])
{
    // Zeroing first ends the name with a null and clears the bytes after it; a name longer than N
    // - 1 characters is cut.
    std::memset(field, 0, N);
    std::memcpy(field, kBoardTypeName, std::min(std::strlen(kBoardTypeName), N - 1));
}

}  // namespace

void fillStatusRecord(StatusRecord& record, const phantbus::NetDescriptor& net)
{
    record.driver = kDriverVersion;
    record.firmware = 0;
    record.hardware = kHardwareVersion;
    record.boardStatus = 0;
    copyName(record.boardName);
    record.features = uint16_t(net.features);
    record.controllerType = net.controllerType;
    std::memset(record.zero, 0, sizeof record.zero);
}

void fillInformationRecord(CAN_IF_INFO& info, const CAN_CARD& card)
{
    info.hardware = kHardwareVersion;
    info.firmware = 0;
    info.driver = kDriverVersion;
    info.boardword = 0;
    setDriverNets(info, uint8_t(card.net->netNumber), uint8_t(card.netsStarted));
    info.boardstatus = 0;
    info.firmware2 = 0;
    copyName(info.boardid);
    info.timestamp_freq_now = uint64_t(phantbus::osif_perf_frequency());
}

}  // namespace orvekcan
