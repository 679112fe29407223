// Reading the subindices of the current index into the list.

#include "dictora/names.h"
#include "dictora/row_format.h"
#include "dictora/viewer_engine.h"

#include <algorithm>
#include <cstring>

namespace dictora {
namespace {

// The first two codes let a read that stops at failures carry on; the last two end it without an
// error row, except at subindex 0.
constexpr uint32_t kAbortUnsupportedAccess = 0x06010000;
constexpr uint32_t kAbortWriteOnly = 0x06010001;
constexpr uint32_t kAbortNoObject = 0x06020000;
constexpr uint32_t kAbortNoSubindex = 0x06090011;
constexpr uint32_t kStructureSub = 255;

bool isTimeout(int32_t result)
{
    return result == CAN_RX_TIMEOUT || result == CAN_TX_TIMEOUT;
}

bool isAbort(int32_t result, uint32_t abortCode, uint32_t code)
{
    return result == ABORT && abortCode == code;
}

QString subText(uint32_t sub)
{
    return QString::asprintf("%2d:", int(sub));
}

// The buffer starts zeroed because the formatters read at least four bytes: a one-byte answer 05
// then shows as 00000005.
struct Reading {
    int32_t result = 0;
    uint32_t abortCode = 0;
    uint8_t data[kSdoBufferSize] = {};
    int32_t length = 0;
};

}  // namespace

// Fills the list from the current index and returns true if at least one subindex gave data. A row
// below 0 or above 255 means the whole index: the list is rebuilt and list row i stands for
// subindex i. Any other row is refreshed in place, with its subindex taken from the low byte of
// its item data.
bool ViewerEngine::ReadIndex(int mode, int row, bool keepTypes, const WrittenSubindexRecord* written,
                             const RowProgress& progress)
{
    const bool wholeIndex = row < 0 || row > 255;
    if (!wholeIndex && row >= list_.rowCount()) {
        return false;
    }
    // Drops a stop request left over from before this call, which would otherwise end the read
    // after its first row.
    stop_.store(false);
    description_ = ShowDescription(index_);
    if (!bitrate_.known) {
        showOnlyRow(QStringLiteral("Invalid net or bitrate."));
        return false;
    }
    const bool array = structure_ == Structure::Array || structure_ == Structure::Record;
    if (wholeIndex) {
        // Clearing the list leaves the display types alone, so they are reset here. With keepTypes
        // a successful value row keeps what is set here, while a failed row still gets kTypeNone.
        list_.setAllDisplayTypes(kNoRow);
        list_.setDisplayType(0, array ? kTypeUnsigned8 : kTypeNone);
        typeComboCode_ = 0;
        list_.clear();
    }
    const bool stopAtFailure = mode == kReadStopAtFailure || mode == kReadWritten;
    const QString prefix = mode == kReadWritten ? QStringLiteral("[WRITE] ") : QString();
    // Upper limit for the loop. In a whole-index read of an array or record, the answer for
    // subindex 0 replaces it: a value of 3 gives 4, so subindices 0 to 3 are read.
    int count = (stopAtFailure && structure_ == Structure::Var) ? 1 : 256;
    if (!wholeIndex) {
        count = 1;
    }

    bool anyRead = false;
    bool sub0Exists = false;
    int32_t lastResult = 0;
    uint32_t lastSub = 0;
    for (int i = 0; i < count && i <= 255; ++i) {
        const uint32_t sub = wholeIndex ? uint32_t(i) : uint32_t(list_.itemData(row) & 0xFF);
        const int listRow = wholeIndex ? i : row;
        lastSub = sub;
        Reading reading;
        if (mode == kReadPlaceholders) {
            // Nothing is sent in this mode; the row takes the failure path, where ShowErrorRow
            // puts filler into the cells and leaves the text alone.
            reading.result = kNoResult;
        } else if (mode == kReadWritten && written != nullptr) {
            reading.result = written->result;
            reading.abortCode = written->abortCode;
            reading.length = written->length;
            // Copies the full buffer size whatever the length says, so the record's data must be
            // at least kSdoBufferSize bytes long.
            std::memcpy(reading.data, written->data, sizeof reading.data);
        } else {
            reading.length = kSdoBufferSize;
            reading.result =
                session_.SdoUpload(net_, node_, index_, sub, reading.data, &reading.length, &reading.abortCode);
        }
        lastResult = reading.result;

        if (reading.result == MCAL_OK) {
            anyRead = true;
            sub0Exists = sub0Exists || sub == 0;
            if (wholeIndex) {
                list_.insertRow(i, subText(sub), int(sub));
            }
            // Keeps the formatters inside the buffer even if the reported length is negative or
            // too large.
            const int32_t length = std::clamp(reading.length, 0, kSdoBufferSize);
            if (!keepTypes) {
                list_.setDisplayType(listRow, displayTypeForLength(length));
            }
            if (array && sub == 0) {
                count = reading.data[0] + 1;
                ShowHeaderRow(list_, listRow, index_, reading.data, length, prefix);
            } else if (sub == kStructureSub) {
                ShowStructureRow(list_, listRow, index_, sub, reading.data, length, prefix);
                list_.setDisplayType(listRow, kTypeNone);
            } else {
                ShowValueRow(list_, listRow, index_, sub, reading.data, length, prefix);
            }
        } else {
            list_.setDisplayType(listRow, kTypeNone);
            const bool missing = isAbort(reading.result, reading.abortCode, kAbortNoObject) ||
                                 isAbort(reading.result, reading.abortCode, kAbortNoSubindex);
            // Past subindex 0, a missing entry simply marks the end of the object and gets no row.
            // At subindex 0 it is a real failure and is shown.
            if (stopAtFailure && i > 0 && missing && wholeIndex) {
                break;
            }
            if (wholeIndex) {
                list_.insertRow(i, subText(sub), int(sub));
            }
            ShowErrorRow(list_, listRow, reading.result, reading.abortCode, prefix);
            // These two aborts concern access, not existence, so later subindices may still be
            // readable.
            const bool goesOn = isAbort(reading.result, reading.abortCode, kAbortUnsupportedAccess) ||
                                isAbort(reading.result, reading.abortCode, kAbortWriteOnly);
            // A timeout ends the read in every mode, since each further subindex could cost the
            // same wait.
            if ((stopAtFailure || isTimeout(reading.result)) && !goesOn) {
                break;
            }
        }
        if (progress) {
            progress(list_.rowCount());
        }
        if (stopRequested()) {
            list_.setText(listRow, kColText, QStringLiteral("ESCAPE PRESSED"));
            break;
        }
    }

    // Subindex 255 is tried on its own when the loop ended before it. The object must have
    // answered at subindex 0, and the last result must not be a timeout. A failure here adds no
    // row.
    if (wholeIndex && sub0Exists && lastSub < kStructureSub && !isTimeout(lastResult)) {
        Reading reading;
        reading.length = kSdoBufferSize;
        reading.result =
            session_.SdoUpload(net_, node_, index_, kStructureSub, reading.data, &reading.length, &reading.abortCode);
        if (reading.result == MCAL_OK) {
            const int added = list_.addRow(subText(kStructureSub), int(kStructureSub));
            list_.setDisplayType(added, kTypeNone);
            ShowStructureRow(list_, added, index_, kStructureSub, reading.data,
                             std::clamp(reading.length, 0, kSdoBufferSize), prefix);
        }
    }
    if (wholeIndex && list_.rowCount() > 0) {
        UpdateFromSelection(0);
    }
    // Gives the handle back after each read; the next upload opens a new one. The early returns
    // above have not opened any.
    session_.SdoSessionClose();
    return anyRead;
}

}  // namespace dictora
