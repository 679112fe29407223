// The index scan: every index of a range whose subindex 0 can be read gets
// a row with its structure and its first two subindices.

#include "dictora/names.h"
#include "dictora/viewer_engine.h"

namespace dictora {
namespace {

constexpr uint32_t kBlockSize = 0x1000;
constexpr uint32_t kLastIndex = 0xFFFF;
const QString kFailedValue = QStringLiteral("...............");

// Affects only the progress text; the scan goes on to the next index after a timeout.
bool isTimeout(int32_t result)
{
    return result == CAN_RX_TIMEOUT || result == CAN_TX_TIMEOUT;
}

QString subindexText(const uint8_t* data, int32_t length)
{
    if (length > 4) {
        return QStringLiteral("exists");
    }
    // The bytes are printed from the highest down, so 92 01 02 00 reads "00020192". Shorter data
    // relies on a buffer cleared beforehand: a single 05 reads "00000005".
    return QString::asprintf("%02X%02X%02X%02X", data[3], data[2], data[1], data[0]);
}

void addHeaderRow(ObjectListModel& list)
{
    const int row = list.addRow({});
    list.setText(row, kColHex, QStringLiteral("S C A N"));
    list.setText(row, kColLongUnsigned, QStringLiteral("Object code"));
    list.setText(row, kColLongSigned, QStringLiteral("Data type"));
    list.setText(row, kColHiUns, QStringLiteral("sub0"));
    list.setText(row, kColLowUns, QStringLiteral("sub1"));
    list.setText(row, kColHiSig, kFailedValue);
    list.setText(row, kColLowSig, kFailedValue);
    list.setText(row, kColText, QStringLiteral("Obj-Name"));
}

}  // namespace

void ViewerEngine::stopScanForClose()
{
    // The flag only suppresses the closing message; it is the stop request that ends the loop.
    scanEndedByClose_ = true;
    requestStop();
}

ScanOutcome ViewerEngine::ScanIndexRange(bool full, const ScanProgress& progress)
{
    ScanOutcome outcome;
    if (!bitrate_.known) {
        showOnlyRow(QStringLiteral("Invalid net or bitrate."));
        return outcome;
    }
    // Drops a request left from before the scan, which would otherwise abort it after the first
    // index.
    stop_.store(false);
    scanRunning_ = scanShown_ = true;
    scanEndedByClose_ = false;
    list_.setAllDisplayTypes(kNoRow);
    list_.clear();
    addHeaderRow(list_);

    // The scan begins at the 0x1000 block of the current index: 0x1018 gives 0x1000 to 0x1FFF. A
    // full scan has the same start and runs on to 0xFFFF.
    const uint32_t start = index_ & ~(kBlockSize - 1);
    const uint32_t end = full ? kLastIndex : start + kBlockSize - 1;
    uint32_t last = start;
    int64_t previousFound = -1;
    // A 32-bit counter, so that the last index 0xFFFF ends the loop.
    for (uint32_t index = start; index <= end && !outcome.aborted; ++index) {
        // Kept for the closing text, because index itself is one further when the loop ends.
        last = index;
        uint8_t data[kSdoBufferSize] = {};
        int32_t length = kSdoBufferSize;
        uint32_t abortCode = 0;
        const int32_t result = session_.SdoUpload(net_, node_, index, 0, data, &length, &abortCode);
        if (result == MCAL_OK) {
            // An empty row separates runs of neighbouring indices: 0x1200 after 0x1018 gets one,
            // 0x1018 after 0x1017 does not. The start value -1 prevents one before the first find.
            if (previousFound >= 0 && int64_t(index) > previousFound + 1) {
                list_.addRow({});
            }
            previousFound = index;
            const int row = list_.addRow(QStringLiteral("Idx"));
            list_.setText(row, kColHex, QString::asprintf("%04X", index));
            ScanIndexRow(row, index);
        }
        description_ =
            QString::asprintf("    Stop Index scan (ESC)  -  %04X%s", index, isTimeout(result) ? " - timeout!" : "");
        if (progress) {
            progress(description_);
        }
        // Asked after the callback, so that an Escape handled there ends the scan at this index.
        // Asking also clears the request.
        outcome.aborted = stopRequested();
    }

    description_ =
        QString::asprintf("   Index scan [%04X..%04X] %s!", start, last, outcome.aborted ? "aborted" : "finshed");
    outcome.description = description_;
    if (!scanEndedByClose_) {
        outcome.messages.push_back(
            {outcome.aborted ? QStringLiteral("Index scan aborted!") : QStringLiteral("Index scan finished!"),
             kIconWarning});
    }
    scanRunning_ = false;
    session_.SdoSessionClose();
    return outcome;
}

// Fills the cells of an existing row, and a cell whose upload fails keeps its old text. The
// session stays open for the next row, so the caller closes it after the last one.
void ViewerEngine::ScanIndexRow(int row, uint32_t index)
{
    uint8_t data[kSdoBufferSize] = {};
    int32_t length = kSdoBufferSize;
    uint32_t abortCode = 0;
    if (session_.SdoUpload(net_, node_, index, 255, data, &length, &abortCode) == MCAL_OK) {
        // Subindex 255 describes the object: the lowest byte is the object code and the next two
        // are the data type. The bytes 07 07 00 00 give "VAR" and "UNSIGNED32".
        const uint32_t value =
            uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
        list_.setText(row, kColLongUnsigned, ObjectCodeName(value & 0xFF));
        list_.setText(row, kColLongSigned, DataTypeName((value >> 8) & 0xFFFF));
    }
    for (uint32_t sub = 0; sub <= 1; ++sub) {
        // Without clearing, a short second value would show bytes of the one before. The length is
        // reset too, since the upload changes it.
        std::fill(std::begin(data), std::end(data), uint8_t(0));
        length = kSdoBufferSize;
        if (session_.SdoUpload(net_, node_, index, sub, data, &length, &abortCode) == MCAL_OK) {
            list_.setText(row, sub == 0 ? kColHiUns : kColLowUns, subindexText(data, length));
        }
    }
    list_.setText(row, kColText, StandardObjectName(index));
}

void ViewerEngine::RefreshScannedItems()
{
    for (int row = 0; row < list_.rowCount(); ++row) {
        bool ok = false;
        const uint32_t index = list_.text(row, kColHex).toUInt(&ok, 16);
        // The header and the separating rows hold no hex number and are skipped. The list must
        // hold a scan, because node rows carry their device type in this same column.
        if (ok && index != 0) {
            ScanIndexRow(row, index);
        }
    }
    session_.SdoSessionClose();
}

}  // namespace dictora
