#pragma once

#include "project_file.h"

#include "qorm/qorm.h"
#include "vylan/vylan.h"

#include <atomic>
#include <sys/types.h>
#include <memory>
#include <vector>

namespace vibridge {

constexpr int32_t kSlots = 255;
constexpr int32_t kReceiveBufferRecords = 2000;

// Thread states of a project's receive thread.
enum : int32_t { kStopAsked = 0, kRunning = 1, kEnded = 2 };

// An open project: its file's objects and signals on one net, a receive
// thread that keeps every object's last frame, and two VYLAN handles.
struct CanProject {
    uint64_t frequency = 0;
    int32_t net = 0;
    uint32_t baud = 0;
    ProjectDefinition definition;
    VYLAN_HANDLE projectHandle = VYLAN_NO_HANDLE;  // read by the receive thread, used for sending
    VYLAN_HANDLE passThroughHandle = VYLAN_NO_HANDLE;
    QormThread receiveThread{};
    pid_t receiveThreadId = 0;  // the kernel's id of the receive thread
    QormMutex receiveMutex{};
    QormCond receiveCondition{};
    std::atomic<int32_t> threadState{kStopAsked};  // changed under receiveMutex
    std::vector<CMSG_T> receiveBuffer;
    QormMutex objectMutex{};  // guards the contents of all objects

    CMSG_T* object(uint32_t id);
};

// The project table: slot n holds the open project of net n. Projects are
// opened and closed by the caller while no other call uses their slot.
CanProject* projectInSlot(int32_t slot);

VYLAN_RESULT openProject(const char* path, int32_t* net, uint32_t* baud, uint64_t* frequency, int32_t* objectCount,
                         int32_t* signalCount, int32_t* slot);
VYLAN_RESULT closeProject(int32_t slot);

// Sends an object's record on the project handle under the object mutex.
VYLAN_RESULT sendObject(CanProject& project, const CMSG_T& object);
// Sends a record: canSendT, or canSend where that is not implemented.
VYLAN_RESULT sendRecord(VYLAN_HANDLE handle, const CMSG_T& record);

}  // namespace vibridge
