/*
 * Gathers facts about the program, the active plugin and the open net into one AboutFacts value.
 * GatherAboutFacts first fills in what holds without a net and returns early when reception is not
 * open. Only after that does it read the interface, timestamp and statistics facts, the last of
 * these only when an engine is given.
 */
#include "shell/about_facts.h"

#include "acquisition/statistics_engine.h"
#include "shell/program_version.h"
#include "shell/services/monitor_net.h"
#include "shell/services/monitor_seams.h"

#include <cstring>

namespace {

std::string boardName(const char* id, std::size_t size)
{
    // The array size bounds the length, so an id that fills the array without a closing zero is
    // not read past its end.
    return std::string(id, strnlen(id, size));
}

void takeInterface(const net::OpenNetState& state, AboutFacts& facts)
{
    if (state.ifInfoValid) {
        const CAN_IF_INFO& info = state.ifInfo;
        facts.hardware = info.hardware;
        facts.firmware = info.firmware;
        facts.driver = info.driver;
        facts.library = info.dll;
        facts.firmware2 = info.firmware2;
        facts.boardStatus = info.boardstatus;
        facts.features = info.features;
        facts.boardName = boardName(info.boardid, sizeof info.boardid);
    }
    // Runs after the info record, so where both are valid the versions come from the status, while
    // board status, features and name stay as the info record gave them.
    if (state.ifStatusValid) {
        const CAN_IF_STATUS& status = state.ifStatus;
        facts.hardware = status.hardware;
        facts.firmware = status.firmware;
        facts.driver = status.driver;
        facts.library = status.dll;
        if (!state.ifInfoValid) {
            // Keeps the low 16 bits only: 0x12345 would become 0x2345.
            facts.boardStatus = std::uint16_t(status.boardstatus);
            facts.features = status.features;
            facts.boardName = boardName(status.boardid, sizeof status.boardid);
        }
    }
}

}  // namespace

AboutFacts GatherAboutFacts(MonitorNet& net, CStatisticsEngine* statistics, const PluginHost& plugins,
                            bool logFilesShown)
{
    AboutFacts facts;
    const ProgramVersion version = GetProgramVersion();
    facts.versionMajor = version.major;
    facts.versionMinor = version.minor;
    if (const std::optional<ActivePluginInfo> plugin = plugins.ActivePluginDetails()) {
        facts.pluginName = plugin->name;
        facts.pluginVersion = plugin->version;
    }
    facts.noNetLayout = logFilesShown;
    facts.linMode = net.linMode();
    // The 29-bit filter is active when its ranges let through less than all.
    const CAcceptanceFilter& filter = net.filter();
    facts.filterMarker = filter.RangeCount() > 0 && !filter.RangeAt(0).IsAll();

    const net::OpenNetState& state = net.session().State();
    facts.netOpen = state.rxOpen;
    // The net facts below keep their defaults when no net is open, so readers must test netOpen
    // first.
    if (!facts.netOpen)
        return facts;
    facts.netNumber = state.netNumber;
    takeInterface(state, facts);
    facts.timestampsUsable = state.hwTimestampsAvailable && state.timestampFrequency != 0;
    facts.timestampFrequency = state.timestampFrequency;
    facts.timestampsInUse = state.hwTimestampsInUse;
    if (statistics) {
        facts.details = statistics->Details();
        // Zero in valid marks usable details, so the flag turns the sense round.
        facts.detailsValid = facts.details.valid == 0;
        facts.setting = statistics->BitrateSetting();
        facts.controllerText = statistics->ControllerText();
        facts.serialText = statistics->SerialText();
    }
    return facts;
}
