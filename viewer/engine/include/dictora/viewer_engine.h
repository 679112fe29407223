#pragma once

#include "dictora/bitrate.h"
#include "dictora/names.h"
#include "dictora/object_list_model.h"
#include "dictora/sdo_session.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

// The main dialog's logic without a window: the current net, node and
// index, the object list, reading an index in modes 0-3, node discovery,
// the index scan and its refresh. Everything runs on the caller's thread;
// only requestStop may come from any thread (the window's key filter sets
// it for Escape).
namespace dictora {

// The bytes of a write, shown in a row without reading it back.
struct WrittenSubindexRecord {
    int32_t result = 0;
    uint32_t abortCode = 0;
    uint8_t data[kSdoBufferSize] = {};
    int32_t length = 0;
};

enum ReadMode : int {
    kReadStopAtFailure = 0,  // "&Read" and the ways to an index
    kReadAllSubindices = 1,  // "&Scan"
    kReadPlaceholders = 2,  // "Fill empty subindex list for write only"
    kReadWritten = 3,  // a write shown without reading back
};

enum class Structure { General, Var, Record, Array };
QString structureName(Structure structure);

// Icons of messages, as message boxes take them.
enum MessageIcon : unsigned { kIconError = 0x10, kIconWarning = 0x30, kIconInformation = 0x40 };
struct Message {
    QString text;
    unsigned icon = kIconInformation;
};

struct ScanOutcome {
    QString description;  // the description button's final text
    std::vector<Message> messages;  // "Index scan finished!" or "... aborted!"
    bool aborted = false;
};

// Row of a whole index; any other value names one row.
constexpr int kWholeIndex = -1;

class ViewerEngine {
public:
    ViewerEngine() = default;

    ObjectListModel& list() { return list_; }
    const ObjectListModel& list() const { return list_; }
    SdoSession& session() { return session_; }

    int32_t net() const { return net_; }
    void setNet(int32_t net) { net_ = net; }
    int32_t node() const { return node_; }
    void setNode(int32_t node) { node_ = node; }
    uint32_t index() const { return index_; }
    void setIndex(uint32_t index) { index_ = index & 0xFFFF; }
    Structure structure() const { return structure_; }
    // The structure combo: display types 0, subindex 0 as UNSIGNED8 for
    // ARRAY and RECORD.
    void setStructure(Structure structure);
    // Nodes 1-255 in discovery instead of 1-127.
    void setFind255(bool find255) { find255_ = find255; }
    bool find255() const { return find255_; }

    const BitrateView& bitrate() const { return bitrate_; }
    const BitrateView& ShowBitrate();

    // The description button's text.
    const QString& description() const { return description_; }
    // The type combo's display type after a read or a selection.
    int typeComboCode() const { return typeComboCode_; }

    // Escape: ends a read after the current row, a scan after the current index.
    void requestStop() { stop_.store(true); }

    // Called after every row that a read makes (the window repaints).
    using RowProgress = std::function<void(int rows)>;
    // True when at least one subindex was read.
    bool ReadIndex(int mode, int row = kWholeIndex, bool keepTypes = false,
                   const WrittenSubindexRecord* written = nullptr, const RowProgress& progress = {});

    bool scanShown() const { return scanShown_; }
    void forgetScan() { scanShown_ = false; }
    bool scanRunning() const { return scanRunning_; }
    // Called after every index of a scan with the description text (the
    // window pumps its events there).
    using ScanProgress = std::function<void(const QString& description)>;
    ScanOutcome ScanIndexRange(bool full, const ScanProgress& progress = {});
    // The scan ends because the dialog closes: no message at its end.
    void stopScanForClose();
    void ScanIndexRow(int row, uint32_t index);
    void RefreshScannedItems();

    // Node rows of every node that answers; the messages to show.
    std::vector<Message> FindModules();

    // A selected row: a node row makes its node current, a scan row its
    // index; any other row sets the type combo from its display type.
    // True for a node row (the window stores the node).
    bool UpdateFromSelection(int row);

private:
    void showOnlyRow(const QString& text);
    bool stopRequested() { return stop_.exchange(false); }

    ObjectListModel list_;
    SdoSession session_;
    BitrateView bitrate_;
    QString description_ = ShowDescription(0x1000);
    int32_t net_ = 0;
    int32_t node_ = 1;
    uint32_t index_ = 0x1000;
    Structure structure_ = Structure::General;
    bool find255_ = false;
    int typeComboCode_ = 0;
    bool scanShown_ = false;
    bool scanRunning_ = false;
    bool scanEndedByClose_ = false;
    std::atomic<bool> stop_{false};
};

}  // namespace dictora
