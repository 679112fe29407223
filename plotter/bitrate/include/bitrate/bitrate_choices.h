#pragma once

#include <string>

#include <QList>

#include "bitrate/bitrate_setting.h"

// The parts of a program's bit-rate choice list that come from outside the
// program: the monitor's user bit rates and the built-in CAN FD choices.

// The monitor's INI file in the user's application-data folder.
std::string monitorIniPath();

// Appends the valid user bit rates of the "bitrates" section of the
// monitor's INI file (only when its "fd_edited" is not 0); true when at
// least one was appended.
bool loadMonitorBitrates(QList<BitrateSetting>& choices, const std::string& iniPath = monitorIniPath());

// Appends "FD Numeric" and the nine table-index CAN FD choices.
void appendFdBitrateChoices(QList<BitrateSetting>& choices);
