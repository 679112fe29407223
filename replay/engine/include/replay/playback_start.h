#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QString>

#include "bitrate/bitrate_setting.h"
#include "replay/can_data_send_thread.h"
#include "replay/id_table.h"
#include "replay/log_import.h"
#include "replay/play_list.h"

// The preparation of a run as the window starts it: the play list of the
// enabled identifiers with exact timing and the opened playback thread, or
// the messages that say why not.
namespace replay {

// One CAN net the VYLAN library offers.
struct CanNet {
    int net = 0;
    QString name;
    std::uint32_t features = 0;
    QString entryText() const { return QStringLiteral("%1: %2").arg(net).arg(name); }
};

// Every net 0..255 that opens and answers with its interface information
// or status.
std::vector<CanNet> enumerateCanNets();

struct PlaybackRequest {
    QObject* window = nullptr;  // receives the thread's events
    int net = -1;
    std::uint32_t netFeatures = 0;
    bool hardwareSchedule = false;
    bool canFd = false;  // an enabled row carries CAN FD frames
    bool backCalculation = true;
    double calcNominalKbit = 1000;
    double calcDataKbit = 8000;
    BitrateSetting bitrate;  // the current choice, typed values included
    QString bitrateChoiceText;  // the bit-rate box's text
    double numericKbit = 0;
    int repeatLimit = 0;
    int repeatPauseMs = 0;
    bool repeatEnabled = false;
};

struct PreparedPlayback {
    std::unique_ptr<CanDataSendThread> thread;  // opened, play list set; null on failure
    std::vector<ImportMessage> messages;  // why it cannot start (none when nothing plays)
};

// Fills list from the log's frames of the table's enabled rows and opens the
// run's thread; step runs after every item (the window keeps itself alive).
// The list must outlive the run.
PreparedPlayback preparePlayback(const PlaybackRequest& request, ReplayLog& log, const IdTable& table, PlayList& list,
                                 const std::function<void()>& step = {});

}  // namespace replay
