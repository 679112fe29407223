/*
 * Opens a project file on a CAN net, keeps the last received frame of each of its objects, and
 * takes everything down again in a fixed order. openProject reads the definition, opens two
 * handles, starts a receive thread and only then puts the project into the slot table. The thread
 * reads from the project handle and copies matching frames into the objects under objectMutex.
 * Opening and closing wait for the thread through threadState, receiveMutex and receiveCondition.
 * closeProject frees handles, mutexes and memory only after the thread has left the process.
 */
#include "project.h"

#include "debug_print.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>

namespace vibridge {
namespace {

constexpr int32_t kQueueSize = 2000;
constexpr int32_t kTimeout = 1000;
// Replaces kTimeout on the project handle during closing, so that a read begun late does not hold
// up the wait for the thread.
constexpr int32_t kCloseTimeout = 10;

// The table is built on first use, so it exists even when it is needed during static
// initialisation.
std::array<std::unique_ptr<CanProject>, kSlots>& slots()
{
    static std::array<std::unique_ptr<CanProject>, kSlots> table;
    return table;
}

// Closing the library's process image with projects open would leave their
// receive threads running in unloaded code.
struct CloseAtUnload {
    // Static objects are destroyed in the reverse order of their completed construction. Touching
    // the table here completes it first, so the destructor below still finds it.
    CloseAtUnload() { slots(); }  // the table outlives this
    ~CloseAtUnload()
    {
        for (int32_t slot = 0; slot < kSlots; ++slot)
            if (slots()[slot])
                closeProject(slot);
    }
} closeAtUnload;

// Frames whose id has no object are dropped. When several frames of a batch share an id, the last
// one stays. The mutex is taken for each frame, so callers of the exports get in between frames of
// a large batch.
void updateObjects(CanProject& project, const CMSG_T* frames, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const CMSG_T& frame = frames[i];
        CMSG_T* object = project.object(static_cast<uint32_t>(frame.id));
        if (!object)
            continue;
        qormMutexLock(&project.objectMutex);
        // A remote frame must not overwrite a data object, nor a data frame a remote object, so
        // the frame is ignored when the RTR bits differ.
        if ((frame.len & VYLAN_LEN_RTR) == (object->len & VYLAN_LEN_RTR)) {
            object->timestamp = frame.timestamp;
            // The whole length byte is replaced, which also drops the mark CanObjectPoll left
            // there, unless the frame itself carries that bit.
            object->len = static_cast<uint8_t>(frame.len & ~VYLAN_LEN_INTERACTION);
            std::memcpy(object->data, frame.data, sizeof object->data);
        }
        qormMutexUnlock(&project.objectMutex);
    }
}

// The state changes and the signal is sent under receiveMutex. Otherwise both could fall between
// the check and the wait in waitForState, and the waiter would sleep on.
void setState(CanProject& project, int32_t state)
{
    qormMutexLock(&project.receiveMutex);
    project.threadState = state;
    qormCondSignal(&project.receiveCondition);
    qormMutexUnlock(&project.receiveMutex);
}

// The caller must hold receiveMutex. The comparison relies on the order of the states: a thread
// that has already ended also satisfies a wait for kRunning. The loop checks again after each
// wake-up, so a wake-up without a state change does no harm.
void waitForState(CanProject& project, int32_t state)
{
    while (project.threadState < state)
        qormCondWait(&project.receiveCondition, &project.receiveMutex);
}

void receiveLoop(void* argument)
{
    auto& project = *static_cast<CanProject*>(argument);
    // Stored before kRunning is announced, so the id is valid by the time openProject returns and
    // closeProject may use it.
    project.receiveThreadId = gettid();
    setState(project, kRunning);
    while (project.threadState == kRunning) {
        // Set anew for each read, because the call replaces the capacity with the number of frames
        // it delivered.
        int32_t count = kReceiveBufferRecords;
        const VYLAN_RESULT result = canReadT(project.projectHandle, project.receiveBuffer.data(), &count, nullptr);
        // closeProject may have asked for the stop while the read was blocked. Checking before the
        // result leaves the loop at once and discards whatever that read returned. Without a stop
        // request, a failed read is simply tried again.
        if (project.threadState != kRunning)
            break;
        if (result != VYLAN_SUCCESS)
            continue;
        updateObjects(project, project.receiveBuffer.data(), count);
    }
    setState(project, kEnded);
}

// The receive thread is detached: after it has said it ended it still runs a
// few instructions of this library and of libqorm, so the project's mutex may
// not go nor the library be unloaded before the kernel no longer lists it.
void waitForThreadExit(pid_t thread)
{
    const std::string task = "/proc/self/task/" + std::to_string(thread);
    const uint64_t pause = 100000;  // ns
    // Linux lists each live thread of the process under this path; for thread 4711 it is
    // /proc/self/task/4711. The entry is polled every 0.1 ms until it is gone.
    while (access(task.c_str(), F_OK) == 0)
        qormSleep(&pause);
}

// Sync objects of a project that never got its receive thread.
struct SyncObjects {
    bool receiveMutex = false;
    bool receiveCondition = false;
    bool objectMutex = false;
};

// Destroys only what was successfully initialised, in reverse order. No thread may still use these
// objects.
void destroy(CanProject& project, const SyncObjects& made)
{
    if (made.objectMutex)
        qormMutexDestroy(&project.objectMutex);
    if (made.receiveCondition)
        qormCondDestroy(&project.receiveCondition);
    if (made.receiveMutex)
        qormMutexDestroy(&project.receiveMutex);
}

void closeHandles(CanProject& project)
{
    if (project.passThroughHandle != VYLAN_NO_HANDLE)
        canClose(project.passThroughHandle);
    if (project.projectHandle != VYLAN_NO_HANDLE)
        canClose(project.projectHandle);
}

// On failure the handles opened so far stay in the project, and openProject closes them. A handle
// whose open failed is set back to VYLAN_NO_HANDLE, so closeHandles skips it whatever the failed
// call stored.
VYLAN_RESULT startProject(CanProject& project)
{
    VYLAN_RESULT result =
        canOpen(project.net, VYLAN_MODE_LOCAL_ECHO, kQueueSize, kQueueSize, kTimeout, kTimeout, &project.projectHandle);
    if (result != VYLAN_SUCCESS) {
        project.projectHandle = VYLAN_NO_HANDLE;
        return result;
    }
    result = canOpen(project.net, 0, kQueueSize, kQueueSize, kTimeout, kTimeout, &project.passThroughHandle);
    if (result != VYLAN_SUCCESS) {
        project.passThroughHandle = VYLAN_NO_HANDLE;
        return result;
    }
    result = canSetBaudrate(project.projectHandle, project.baud);
    if (result == VYLAN_SUCCESS)
        result = canIoctl(project.projectHandle, VYLAN_IOCTL_GET_TIMESTAMP_FREQ, &project.frequency);
    if (result != VYLAN_SUCCESS)
        return result;
    // Every object id is enabled on both handles, so that each can receive it. An id that is
    // already enabled counts as success.
    for (const auto& [id, object] : project.definition.objects) {
        for (const VYLAN_HANDLE handle : {project.projectHandle, project.passThroughHandle}) {
            result = canIdAdd(handle, object.id);
            if (result != VYLAN_SUCCESS && result != VYLAN_ID_ALREADY_ENABLED)
                return result;
        }
    }
    return VYLAN_SUCCESS;
}

// Tries all three sync objects before giving up, so each failure is reported, and notes in made
// which ones exist. Every error return happens before a thread is running, which lets the caller
// destroy them at once.
VYLAN_RESULT startReceiveThread(CanProject& project, SyncObjects& made)
{
    made.receiveMutex = qormMutexInit(&project.receiveMutex) == 0;
    if (!made.receiveMutex)
        debugPrint("ERROR: Failed to init RX mutex!\n");
    made.receiveCondition = qormCondInit(&project.receiveCondition) == 0;
    if (!made.receiveCondition)
        debugPrint("ERROR: Failed to init RX condition variable!\n");
    made.objectMutex = qormMutexInit(&project.objectMutex) == 0;
    if (!made.objectMutex)
        debugPrint("ERROR: Failed to init CAN object mutex!\n");
    if (!made.receiveMutex || !made.receiveCondition || !made.objectMutex)
        return VYLAN_INSUFFICIENT_RESOURCES;
    try {
        project.receiveBuffer.resize(kReceiveBufferRecords);
    } catch (const std::bad_alloc&) {
        return VYLAN_INSUFFICIENT_RESOURCES;
    }
    // The state has to be below kRunning before the thread starts. Set later, it could overwrite
    // the thread's own kRunning, and the wait below would not end.
    project.threadState = kStopAsked;
    const QormThreadAttr attributes{31, 0, QORM_STACK_DEFAULT, "CAN DEAMON RX"};
    if (qormThreadCreate(&project.receiveThread, &attributes, receiveLoop, &project) != 0)
        return static_cast<VYLAN_RESULT>(errno);
    qormMutexLock(&project.receiveMutex);
    waitForState(project, kRunning);
    qormMutexUnlock(&project.receiveMutex);
    return VYLAN_SUCCESS;
}

}  // namespace

// Returns the stored object itself and not a copy, or null for an id the project does not define.
// Its contents are to be read and changed under objectMutex.
CMSG_T* CanProject::object(uint32_t id)
{
    const auto found = definition.objects.find(id);
    return found == definition.objects.end() ? nullptr : &found->second;
}

CanProject* projectInSlot(int32_t slot)
{
    if (slot < 0 || slot >= kSlots)
        return nullptr;
    return slots()[slot].get();
}

// net and baud are read as well as written: -1 and 0xFFFFFFFF take the value from the project
// file, and the values in use are returned. The outputs are set only on success.
VYLAN_RESULT openProject(const char* path, int32_t* net, uint32_t* baud, uint64_t* frequency, int32_t* objectCount,
                         int32_t* signalCount, int32_t* slot)
{
    if (!path || !net || !baud || !frequency || !objectCount || !signalCount || !slot)
        return VYLAN_INVALID_PARAMETER;
    auto definition = readProjectFile(path);
    if (!definition)
        return VYLAN_INVALID_PARAMETER;
    auto project = std::make_unique<CanProject>();
    project->net = *net == -1 ? definition->net : *net;
    project->baud = *baud == 0xFFFFFFFFu ? definition->baud : *baud;
    if (project->net < 0 || project->net >= kSlots)
        return VYLAN_INVALID_PARAMETER;
    project->definition = std::move(*definition);
    // A net holds one project, so the earlier one is closed before its successor starts. This
    // comes after the file and the net number were accepted; a bad file thus leaves the old
    // project open, while a later start failure leaves the slot empty.
    if (slots()[project->net])
        closeProject(project->net);

    VYLAN_RESULT result = startProject(*project);
    SyncObjects made;
    if (result == VYLAN_SUCCESS)
        result = startReceiveThread(*project, made);
    if (result != VYLAN_SUCCESS) {
        closeHandles(*project);
        destroy(*project, made);
        return result;
    }
    *slot = project->net;
    *net = project->net;
    *baud = project->baud;
    *frequency = project->frequency;
    *objectCount = static_cast<int32_t>(project->definition.objects.size());
    *signalCount = project->definition.signals.size();
    // Comes after the outputs are filled, since project is empty once the table owns it.
    slots()[project->net] = std::move(project);
    return VYLAN_SUCCESS;
}

// The order matters: request the stop, wake the reader, wait until the thread is gone, then close
// the handles and destroy the mutexes the thread was using.
VYLAN_RESULT closeProject(int32_t slot)
{
    CanProject* project = projectInSlot(slot);
    if (!project)
        return VYLAN_INVALID_PARAMETER;
    qormMutexLock(&project->receiveMutex);
    // Set before the abort, so a read that the abort wakes finds the stop request when it returns.
    project->threadState = kStopAsked;
    int32_t timeout = kCloseTimeout;
    if (canIoctl(project->projectHandle, VYLAN_IOCTL_SET_RX_TIMEOUT, &timeout) != VYLAN_SUCCESS)
        debugPrint("RX: Failed to set RXTOUT\n");
    // Ends a read that is blocked at this moment. A failure is only logged, as the loop also
    // leaves when its read returns by itself; closing then just takes longer.
    if (const VYLAN_RESULT result = canIoctl(project->projectHandle, VYLAN_IOCTL_ABORT_RX, nullptr);
        result != VYLAN_SUCCESS)
        debugPrint("ERROR: Failed to abort RX deamon (%d)\n", static_cast<int>(result));
    waitForState(*project, kEnded);
    qormMutexUnlock(&project->receiveMutex);
    waitForThreadExit(project->receiveThreadId);

    if (const VYLAN_RESULT result = canClose(project->passThroughHandle); result != VYLAN_SUCCESS)
        debugPrint("ERROR: Failed to close (VYLAN) CAN handle (%d)\n", static_cast<int>(result));
    // This result is the one returned. The slot is emptied even when closing a handle failed, so
    // the call cannot be repeated for the same project.
    const VYLAN_RESULT result = canClose(project->projectHandle);
    if (result != VYLAN_SUCCESS)
        debugPrint("ERROR: Failed to close (Prj) CAN handle (%d)\n", static_cast<int>(result));
    destroy(*project, SyncObjects{true, true, true});
    slots()[slot].reset();
    return result;
}

VYLAN_RESULT sendRecord(VYLAN_HANDLE handle, const CMSG_T& record)
{
    int32_t count = 1;
    const VYLAN_RESULT result = canSendT(handle, &record, &count);
    if (result != VYLAN_NOT_IMPLEMENTED)
        return result;
    // Relies on CMSG having the same layout as the start of CMSG_T, so that copying the shorter
    // size keeps id, length and data and leaves out the timestamp. Other errors of canSendT were
    // returned above without a second attempt.
    CMSG plain;
    std::memcpy(&plain, &record, sizeof plain);
    count = 1;
    return canSend(handle, &plain, &count);
}

// Takes objectMutex itself, so callers must not hold it. Copying under the lock keeps a
// half-updated object from being sent, and the marks are removed from the copy only.
VYLAN_RESULT sendObject(CanProject& project, const CMSG_T& object)
{
    qormMutexLock(&project.objectMutex);
    CMSG_T record = object;
    // The object keeps its update and poll marks; the frame sent carries
    // neither, or the driver would take it for an error record.
    record.len = static_cast<uint8_t>(record.len & ~(VYLAN_LEN_INTERACTION | VYLAN_LEN_ERROR_RECORD));
    const VYLAN_RESULT result = sendRecord(project.projectHandle, record);
    qormMutexUnlock(&project.objectMutex);
    return result;
}

}  // namespace vibridge
