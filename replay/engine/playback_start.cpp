/*
 * Lists the CAN nets that can be opened, and prepares a playback by selecting the frames, opening
 * the net and fitting the frame times to it. preparePlayback hands back a thread that has its play
 * list, or a critical message and no thread when a step fails. The frames stay in the caller's log
 * and the items in the caller's list.
 */
#include "replay/playback_start.h"

#include "replay/frame_timing.h"
#include "vylan/vylan.h"

namespace replay {

namespace {

constexpr int kNetCount = 256;

ImportMessage critical(const QString& text)
{
    return {ImportMessage::Kind::Critical, QStringLiteral("Critical Error"), text};
}

// Stops at width characters, so a name that fills its field without a terminating zero is not read
// beyond it.
QString fixedText(const char* text, std::size_t width)
{
    return QString::fromLatin1(text, static_cast<int>(qstrnlen(text, static_cast<uint>(width))));
}

}  // namespace

std::vector<CanNet> enumerateCanNets()
{
    std::vector<CanNet> nets;
    for (int net = 0; net < kNetCount; ++net) {
        VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
        if (canOpen(net, 0, 1, -1, 0, 0, &handle) != VYLAN_SUCCESS)
            continue;
        CanNet found{net, {}, 0};
        CAN_IF_INFO info{};
        CAN_IF_STATUS status{};
        bool answered = true;
        // The status call is the fallback when the info call fails. A net that answers neither is
        // left out, but its handle is closed all the same.
        if (canIoctl(handle, VYLAN_IOCTL_GET_INFO, &info) == VYLAN_SUCCESS) {
            found.features = info.features;
            found.name = fixedText(info.boardid, 31);
        } else if (canStatus(handle, &status) == VYLAN_SUCCESS) {
            found.features = status.features;
            found.name = fixedText(status.boardid, 13);
        } else {
            answered = false;
        }
        canClose(handle);
        if (answered)
            nets.push_back(found);
    }
    return nets;
}

PreparedPlayback preparePlayback(const PlaybackRequest& request, ReplayLog& log, const IdTable& table, PlayList& list,
                                 const std::function<void()>& step)
{
    PreparedPlayback result;
    // Moves result out, so each use has to return at once.
    const auto fail = [&result](const QString& text) {
        result.messages.push_back(critical(text));
        result.thread.reset();
        return std::move(result);
    };
    const auto stepEach = [&step](std::size_t) {
        if (step)
            step();
    };
    if (request.net < 0)
        return fail(QStringLiteral("Cannot open Net"));

    const PlaySelection selection = enabledIds(table);
    list = selectFrames(log, selection);
    // Reports one step per selected frame; step itself may be empty.
    for (std::size_t i = 0; i < list.size(); ++i)
        stepEach(i);
    // No thread and no message together mean that no frame was selected.
    if (list.empty())
        return result;
    if (selection.uses29Bit && !(request.netFeatures & kNetFeature29Bit))
        return fail(QStringLiteral("CAN Interface does not support 29-bit identifier!"));
    // Works with the rates given for the log, while correctOverlap below works with those of the
    // thread that sends.
    if (request.backCalculation && request.calcNominalKbit != 0)
        backCalculate(list, request.calcNominalKbit, request.calcDataKbit);

    const double kbit = outputKbit(request.bitrate.vylanBaud(), request.bitrateChoiceText, request.numericKbit,
                                   request.calcNominalKbit);
    result.thread = std::make_unique<CanDataSendThread>(request.window, request.hardwareSchedule, request.canFd,
                                                        request.net, request.bitrate, kbit, request.calcDataKbit);
    result.thread->setRepeat(request.repeatLimit, request.repeatPauseMs);
    result.thread->setRepeatEnabled(request.repeatEnabled);
    QString message;
    // The net is opened before the times are fitted, because the rates and the timestamp frequency
    // used for that are read from the thread.
    if (!result.thread->openPlaybackNet(&message))
        return fail(message);

    correctOverlap(list, result.thread->nominalKbit(), result.thread->dataKbit());
    const std::optional<QString> problem = request.hardwareSchedule
                                               ? convertForHardwareSchedule(list, result.thread->timestampFrequency())
                                               : convertForSoftwareSchedule(list);
    if (problem)
        return fail(*problem);
    // The thread gets the address of the caller's list, after the last change to its times.
    result.thread->setPlayList(&list);
    return result;
}

}  // namespace replay
