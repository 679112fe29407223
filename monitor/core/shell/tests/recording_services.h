#pragma once

#include "shell/services/monitor_services.h"

#include <string>
#include <vector>

// Services that write every call into one journal, and whose answers a
// test sets.
struct ServiceJournal {
    std::vector<std::string> calls;

    bool running = false;
    bool hasFrames = false;
    bool sendListAgreesToExit = true;
    bool conversionsBusy = false;
    bool remoteStarts = true;
    bool remoteRunning = false;
    bool newInstanceStarts = true;
    bool logFilesShown = false;
    // What the recorded profile file holds.
    struct {
        std::string sendList;
        std::string plugin;
        std::string idDescriptionFile;
    } profile;

    void add(std::string call) { calls.push_back(std::move(call)); }
    bool called(const std::string& call) const;
};

MonitorServices MakeRecordingServices(ServiceJournal& journal);
