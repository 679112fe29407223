#pragma once

#include <QString>

#include <map>
#include <memory>

class CurveChannel;
class ReadCurveDataThread;

// The acquisition threads of a process, one per net number, owned here.
using CurveRegistry = std::map<int, std::unique_ptr<ReadCurveDataThread>>;

// The process's registry (GUI thread only).
CurveRegistry& curveRegistry();

// Hands the channel to the thread of its net, creating the thread when missing.
void registerCurve(CurveRegistry& registry, const std::shared_ptr<CurveChannel>& channel);
// Opens every net (stopping at the first failure, whose text is appended)
// and then starts every thread. Warnings of good opens stay in errorText.
bool startAllAcquisition(CurveRegistry& registry, double runStart, QString& errorText);
void closeAllNets(CurveRegistry& registry);
// Closes all nets at once, so that every blocked read ends together, then
// stops and deletes the threads.
void stopAllAcquisition(CurveRegistry& registry);
// Seconds on the net's hardware clock since it was opened; 0 without a thread.
double netHardwareTimeNow(const CurveRegistry& registry, int net);
