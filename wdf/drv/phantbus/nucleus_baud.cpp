// The bit rate of a net: setting it from a word or an extended record,
// handing it to the board and announcing each change.

#include "nucleus_internal.h"

#include "phantbus/board.h"

#include <cstring>

namespace phantbus {
namespace {

constexpr uint8_t kEventLength = 8;

// Bit-rate change event: the word and the rate, each 32-bit little-endian.
void queueChangeEvent(CAN_NODE& node, uint32_t word, uint32_t rate, uint64_t timestamp)
{
    uint8_t data[8];
    std::memcpy(data, &word, sizeof word);
    std::memcpy(data + 4, &rate, sizeof rate);
    nuc_event_queue(node, uint32_t(VYLAN_EV_BAUD_CHANGE), kEventLength, data, timestamp);
}

// Any status but STATUS_SUCCESS counts as not taken, and the board's reason is dropped.
bool boardTakes(CAN_NODE& node, uint32_t subCode, const void* setting, size_t length)
{
    size_t written = 0;
    return board_ioctl(*node.net, subCode, setting, length, nullptr, 0, written) == STATUS_SUCCESS;
}

// A change counts from the moment the word is known until it is stored or refused.
class ChangeInProgress {
public:
    // Marks the net busy for its lifetime, so that a second setting gets STATUS_RETRY. The
    // destructor clears the mark on every return path, including a refused word.
    ChangeInProgress(BitrateState& bitrate, uint32_t word) : bitrate_(bitrate) { bitrate_.change = word; }
    ~ChangeInProgress() { bitrate_.change = BITRATE_CHANGE_IDLE; }
    ChangeInProgress(const ChangeInProgress&) = delete;
    ChangeInProgress& operator=(const ChangeInProgress&) = delete;

private:
    BitrateState& bitrate_;
};

}  // namespace

NTSTATUS nuc_baudrate_set(CAN_NODE& node, uint32_t word)
{
    BitrateState& bitrate = node.bitrate;
    if (bitrate.change != BITRATE_CHANGE_IDLE)
        return STATUS_RETRY;
    // Setting the word already in force neither calls the board nor sends an event. An automatic
    // word is the exception and runs through every time.
    if (word == bitrate.word && (word & VYLAN_BAUD_MASK) != VYLAN_BAUD_AUTO)
        return STATUS_SUCCESS;
    ChangeInProgress change(bitrate, word);

    BitrateDetails details;
    uint32_t registerWord = 0;
    // An invalid word leaves here before anything is stored, so the old bit rate stays in force.
    if (NTSTATUS status = baud_word_details(word, details, registerWord); status != STATUS_SUCCESS)
        return status;
    const bool changed = boardTakes(node, NODE_SET_BAUDRATE, &registerWord, sizeof registerWord);

    // Stored whatever the board answered; its answer decides only whether the change is announced.
    // word, extended and setting describe the same rate in three forms and must change together.
    bitrate.details = details;
    bitrate.word = word;
    bitrate.extended = baud_record_of_word(word);
    bitrate.setting = BitrateSetting{word, VYLAN_NO_BAUDRATE, 0, 0};
    if (changed)
        queueChangeEvent(node, word, details.rate, uint64_t(osif_perf_counter()));
    return STATUS_SUCCESS;
}

NTSTATUS nuc_baudrate_set_x(CAN_NODE& node, const BitrateSettingRecord& record)
{
    BitrateState& bitrate = node.bitrate;
    if (bitrate.change != BITRATE_CHANGE_IDLE)
        return STATUS_RETRY;
    // Without the FD flag the record is turned into a word and takes the plain path. No
    // ChangeInProgress may exist yet at this point, or nuc_baudrate_set would see the mark and
    // return STATUS_RETRY.
    if (!(record.flags & VYLAN_BITRATE_FLAG_FD)) {
        uint32_t word = 0;
        if (NTSTATUS status = baud_record_word(record, word); status != STATUS_SUCCESS)
            return status;
        return nuc_baudrate_set(node, word);
    }

    BitrateSetting setting;
    BitrateDetails details;
    if (NTSTATUS status = baud_fd_setting(record, setting, details); status != STATUS_SUCCESS)
        return status;
    // Different records can lead to the same board setting. The newer record is kept for later
    // queries, but the board is not called and no event is sent.
    if (setting == bitrate.setting) {
        bitrate.extended = record;
        return STATUS_SUCCESS;
    }
    ChangeInProgress change(bitrate, VYLAN_BAUD_FD);
    const bool changed = boardTakes(node, NODE_SET_BAUDRATE_X, &setting, sizeof setting);
    bitrate.details = details;
    bitrate.word = VYLAN_BAUD_FD;
    bitrate.setting = setting;
    bitrate.extended = record;
    if (changed) {
        // One change gives two events, the data rate first and then the nominal rate under its own
        // word; the shared timestamp shows that they belong together.
        const uint64_t now = uint64_t(osif_perf_counter());
        queueChangeEvent(node, VYLAN_BAUD_FD, details.rate_d, now);
        queueChangeEvent(node, baud_fd_event_word(record, setting), details.rate, now);
    }
    return STATUS_SUCCESS;
}

// Only the stored state returns to its defaults, with no bit rate and no change running; the board
// is not called and no event goes out.
void nuc_baud_reset(CAN_NODE& node)
{
    node.bitrate = BitrateState{};
}

}  // namespace phantbus
