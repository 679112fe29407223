// The exports that work on the objects and signals of an open project.

#include "project.h"
#include "serial_text.h"

#include "vibridge/vibridge.h"

#include <cstring>

namespace vibridge {
namespace {

// Reported when the project is open but has no such signal or object; an empty slot gives
// VYLAN_INVALID_PARAMETER instead.
constexpr VYLAN_RESULT kUnknown = VYLAN_ID_NOT_ENABLED;

struct SignalField {
    // Right-aligned: it applies to the value after shifting down, or has to be shifted up before
    // it is used on the data word.
    uint64_t mask;
    unsigned shift;
};

// Bits 8 to 15 give width 8, mask 0xFF and shift 8. When firstBit is not below lastBit, the field
// is the single bit firstBit. Width 64 is handled apart because shifting a 64-bit value by 64 is
// undefined, and the remainder keeps the shift below 64 for the same reason.
SignalField fieldOf(const CanSignal& signal)
{
    const uint32_t width = signal.firstBit < signal.lastBit ? signal.lastBit - signal.firstBit + 1 : 1;
    return {width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1, signal.firstBit % 64};
}

// Reads the data bytes in the byte order of the host. On a little-endian machine data[0] supplies
// bits 0 to 7, which is what the signal bit numbers then count from. The object mutex has to be
// held when the object is a shared one.
uint64_t dataWord(const CMSG_T& object)
{
    uint64_t word = 0;
    std::memcpy(&word, object.data, sizeof word);
    return word;
}

void setDataWord(CMSG_T& object, uint64_t word)
{
    std::memcpy(object.data, &word, sizeof word);
}

// The signal and its object; a signal without object counts as unknown.
VYLAN_RESULT findSignal(int32_t slot, const char* name, CanProject*& project, CanSignal*& signal)
{
    project = projectInSlot(slot);
    if (!project || !name)
        return VYLAN_INVALID_PARAMETER;
    // The search needs no lock: objectMutex guards the contents of the objects, while the
    // definition stays as it is as long as the project is open.
    signal = project->definition.signals.find(name);
    return signal && signal->object ? VYLAN_SUCCESS : kUnknown;
}

VYLAN_RESULT findObject(int32_t slot, uint32_t id, CanProject*& project, CMSG_T*& object)
{
    project = projectInSlot(slot);
    if (!project)
        return VYLAN_INVALID_PARAMETER;
    object = project->object(id);
    return object ? VYLAN_SUCCESS : kUnknown;
}

// Holds objectMutex until the end of the scope, on every return path. It must not be alive during
// a call to sendObject, which locks the same mutex, nor outlast the project.
class ObjectLock {
public:
    explicit ObjectLock(CanProject& project) : mutex_(project.objectMutex) { qormMutexLock(&mutex_); }
    ~ObjectLock() { qormMutexUnlock(&mutex_); }
    ObjectLock(const ObjectLock&) = delete;
    ObjectLock& operator=(const ObjectLock&) = delete;

private:
    QormMutex& mutex_;
};

}  // namespace
}  // namespace vibridge

using namespace vibridge;

extern "C" {

VYLAN_RESULT CanProjectOpen(const char* path, int32_t* net, uint32_t* baud, uint64_t* frequency, int32_t* objectCount,
                            int32_t* signalCount, int32_t* slot)
{
    return openProject(path, net, baud, frequency, objectCount, signalCount, slot);
}

VYLAN_RESULT CanProjectClose(int32_t slot)
{
    return closeProject(slot);
}

// Changes the stored object only; nothing is sent until CanSignalTrigger or CanObjectTrigger. A
// received frame with the same id may replace the value before that.
VYLAN_RESULT CanSignalUpdate(int32_t slot, const char* name, uint64_t value)
{
    CanProject* project = nullptr;
    CanSignal* signal = nullptr;
    if (const VYLAN_RESULT result = findSignal(slot, name, project, signal); result != VYLAN_SUCCESS)
        return result;
    const auto field = fieldOf(*signal);
    const uint64_t placed = field.mask << field.shift;
    ObjectLock lock(*project);
    // Clears the field and inserts the new bits, leaving the other signals of the object alone.
    // With bits 8 to 15, placed is 0xFF00; a value of 0x1FF shifts to 0x1FF00 and is cut to
    // 0xFF00, so excess bits do not spill over. Reading and writing back under one lock keeps a
    // frame received meanwhile from being partly undone.
    setDataWord(*signal->object, (dataWord(*signal->object) & ~placed) | ((value << field.shift) & placed));
    return VYLAN_SUCCESS;
}

// Returns the raw bits without sign extension or scaling. The lock makes value and timestamp
// belong to the same state of the object. Unlike CanObjectPoll, this leaves no mark on it.
VYLAN_RESULT CanSignalPoll(int32_t slot, const char* name, uint64_t* value, int32_t* errorFlag, uint64_t* timestamp)
{
    if (!value || !errorFlag || !timestamp)
        return VYLAN_INVALID_PARAMETER;
    CanProject* project = nullptr;
    CanSignal* signal = nullptr;
    if (const VYLAN_RESULT result = findSignal(slot, name, project, signal); result != VYLAN_SUCCESS)
        return result;
    const auto field = fieldOf(*signal);
    ObjectLock lock(*project);
    *value = (dataWord(*signal->object) >> field.shift) & field.mask;
    *timestamp = signal->object->timestamp;
    *errorFlag = 0;
    return VYLAN_SUCCESS;
}

// Sends the whole object, so the other signals in it go out too with their current values. No lock
// is taken here because sendObject takes it.
VYLAN_RESULT CanSignalTrigger(int32_t slot, const char* name)
{
    CanProject* project = nullptr;
    CanSignal* signal = nullptr;
    if (const VYLAN_RESULT result = findSignal(slot, name, project, signal); result != VYLAN_SUCCESS)
        return result;
    return sendObject(*project, *signal->object);
}

VYLAN_RESULT CanTxObjectUpdate(int32_t slot, uint32_t id, uint32_t len, uint64_t data)
{
    CanProject* project = nullptr;
    CMSG_T* object = nullptr;
    if (const VYLAN_RESULT result = findObject(slot, id, project, object); result != VYLAN_SUCCESS)
        return result;
    ObjectLock lock(*project);
    // Only the low 8 bits of len are kept. Its RTR bit also decides which received frames
    // updateObjects will accept for this object from now on.
    object->len = static_cast<uint8_t>(len);
    setDataWord(*object, data);
    return VYLAN_SUCCESS;
}

// Sends a frame built from the arguments alone. The id need not belong to the project, and a
// stored object with that id is neither read nor changed here. The frame is local, so no lock is
// needed.
VYLAN_RESULT CanObjectSend(int32_t slot, uint32_t id, uint32_t len, uint64_t data)
{
    CanProject* project = projectInSlot(slot);
    if (!project)
        return VYLAN_INVALID_PARAMETER;
    CMSG_T frame{};
    frame.id = static_cast<int32_t>(id);
    frame.len = static_cast<uint8_t>(len);
    setDataWord(frame, data);
    return sendRecord(project->projectHandle, frame);
}

VYLAN_RESULT CanObjectTrigger(int32_t slot, uint32_t id)
{
    CanProject* project = nullptr;
    CMSG_T* object = nullptr;
    if (const VYLAN_RESULT result = findObject(slot, id, project, object); result != VYLAN_SUCCESS)
        return result;
    return sendObject(*project, *object);
}

VYLAN_RESULT CanObjectPoll(int32_t slot, uint32_t id, uint32_t* len, uint8_t* data, int32_t* errorFlag,
                           uint64_t* timestamp)
{
    if (!len || !data || !errorFlag || !timestamp)
        return VYLAN_INVALID_PARAMETER;
    CanProject* project = nullptr;
    CMSG_T* object = nullptr;
    if (const VYLAN_RESULT result = findObject(slot, id, project, object); result != VYLAN_SUCCESS)
        return result;
    ObjectLock lock(*project);
    *len = object->len;
    // Copies the full data field whatever the length says, so data must have room for all of it.
    std::memcpy(data, object->data, sizeof object->data);
    *timestamp = object->timestamp;
    // Marks the object as polled. The length was copied out before, so this call reports the state
    // left by earlier ones, and a later poll sees the mark unless the object's length has been
    // replaced in between. sendObject removes the bit from what it sends.
    object->len = static_cast<uint8_t>(object->len | VYLAN_LEN_ERROR_RECORD);
    *errorFlag = 0;
    return VYLAN_SUCCESS;
}

// errorFlag repeats the outcome as 0 or -1 beside the result code. With an invalid argument
// neither output is written.
VYLAN_RESULT CanTimeGet(int32_t slot, uint64_t* timestamp, int32_t* errorFlag)
{
    CanProject* project = projectInSlot(slot);
    if (!project || !timestamp || !errorFlag)
        return VYLAN_INVALID_PARAMETER;
    const VYLAN_RESULT result = canIoctl(project->projectHandle, VYLAN_IOCTL_GET_TIMESTAMP, timestamp);
    *errorFlag = result == VYLAN_SUCCESS ? 0 : -1;
    return result;
}

// Three queries run one after the other, each only if the one before succeeded. Their results are
// kept in local variables until all have succeeded, so a failure leaves the caller's outputs
// untouched.
VYLAN_RESULT CanStatus(int32_t slot, uint16_t* hardware, uint16_t* firmware, uint16_t* driver, uint16_t* library,
                       uint32_t* boardStatus, char* boardId, char* serial, uint16_t* features, uint64_t* timestamp,
                       uint8_t* controllerStatus, uint8_t* receiveErrors, uint8_t* transmitErrors,
                       uint8_t* controllerType)
{
    CanProject* project = projectInSlot(slot);
    if (!project || !hardware || !firmware || !driver || !library || !boardStatus || !boardId || !serial || !features ||
        !timestamp || !controllerStatus || !receiveErrors || !transmitErrors || !controllerType)
        return VYLAN_INVALID_PARAMETER;
    CAN_IF_STATUS status{};
    VYLAN_RESULT result = canStatus(project->projectHandle, &status);
    uint64_t now = 0;
    if (result == VYLAN_SUCCESS)
        result = canIoctl(project->projectHandle, VYLAN_IOCTL_GET_TIMESTAMP, &now);
    CAN_CTRL_STATE state{};
    if (result == VYLAN_SUCCESS)
        result = canIoctl(project->projectHandle, VYLAN_IOCTL_GET_CTRL_STATUS, &state);
    if (result != VYLAN_SUCCESS)
        return result;
    writeSerialText(project->projectHandle, serial);
    *hardware = status.hardware;
    *firmware = status.firmware;
    *driver = status.driver;
    *library = status.dll;
    *boardStatus = status.boardstatus;
    // Terminated only when shorter than the field.
    const size_t idLength = strnlen(status.boardid, sizeof status.boardid);
    // boardId must have room for the whole status.boardid field. Here an id that fills the field
    // is kept complete, whereas nativeVylanStatus cuts it at 14 characters.
    std::memcpy(boardId, status.boardid, idLength);
    if (idLength < sizeof status.boardid)
        boardId[idLength] = '\0';
    *features = status.features;
    *timestamp = now;
    *controllerStatus = state.status;
    *receiveErrors = state.rcv_err_counter;
    *transmitErrors = state.xmit_err_counter;
    *controllerType = state.ctrl_type;
    return VYLAN_SUCCESS;
}

}  // extern "C"
