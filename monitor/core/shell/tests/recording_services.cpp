/*
 * Gives the main window a set of services that do no real work but write down, as text in a shared
 * ServiceJournal, what the window asks of them. The journal works in both directions: a test sets
 * its fields to choose what the services answer, runs the window, and then looks for the entries
 * with called(). The services keep a reference to the journal, so it must outlive them. The net is
 * different from the rest: it is a real MonitorNet over a default LinkedVylan, and its use leaves
 * no entry of this kind.
 */
#include "recording_services.h"

#include "processing/trigger_settings.h"

#include <QWidget>

#include <algorithm>

namespace {

// Puts the time limit into the entry, so a test can check it along with the call: "remote.Stop"
// with 500 ms becomes "remote.Stop(500)".
std::string withLimit(const char* call, std::chrono::milliseconds limit)
{
    return std::string(call) + "(" + std::to_string(limit.count()) + ")";
}

// The setters with an empty body leave no entry, so a test cannot tell whether they were called.
// The widget from CreateToolbar belongs to its parent, as usual in Qt.
class RecordingSendList final : public SendListService {
public:
    explicit RecordingSendList(ServiceJournal& journal) : journal_(journal) { }
    QWidget* CreateToolbar(QWidget* parent) override { return new QWidget(parent); }
    void SetGridLines(bool) override { }
    void OnSysColorChange() override { }
    void SetOnline(bool) override { }
    void SetToolTips(bool) override { }
    // The flag becomes part of the name, so a test can look for one mode without parsing an
    // argument.
    void SetHexDisplay(bool hexadecimal) override { journal_.add(hexadecimal ? "sendList.hex" : "sendList.decimal"); }
    // Only the name is noted; the second string is dropped.
    void SetFile(const std::string& name, const std::string&) override { journal_.add("sendList.SetFile " + name); }
    std::string FileName() const override { return "list.qrmsl"; }
    std::string Folder() const override { return "/lists"; }
    // The journal decides whether the send list agrees to the exit. The path comes back empty with
    // either answer, so nothing the caller had in it survives.
    bool QuerySaveModified(std::string& path) override
    {
        journal_.add("sendList.QuerySaveModified");
        path.clear();
        return journal_.sendListAgreesToExit;
    }
    void LoadFromCommandLine(const std::string& path) override { journal_.add("sendList.Load " + path); }

private:
    ServiceJournal& journal_;
};

class RecordingStatistics final : public StatisticsService {
public:
    explicit RecordingStatistics(ServiceJournal& journal) : journal_(journal) { }
    QWidget* CreateView(QWidget* parent) override { return new QWidget(parent); }
    void SetOnline() override { journal_.add("statistics.SetOnline"); }
    void SetOffline() override { journal_.add("statistics.SetOffline"); }
    // Reports success at once; the limit is noted, not waited for.
    bool Stop(std::chrono::milliseconds limit) override
    {
        journal_.add(withLimit("statistics.Stop", limit));
        return true;
    }

private:
    ServiceJournal& journal_;
};

// Starting and stopping are only noted and do not change the state. IsRunning and HasFrames show
// what the test has put into the journal, so a test that needs a running acquisition sets the
// field itself.
class RecordingAcquisition final : public Acquisition {
public:
    explicit RecordingAcquisition(ServiceJournal& journal) : journal_(journal) { }
    bool IsRunning() const override { return journal_.running; }
    bool HasFrames() const override { return journal_.hasFrames; }
    void StartAcquisition() override { journal_.add("acquisition.Start"); }
    void StopAcquisition() override { journal_.add("acquisition.Stop"); }
    void PauseResume() override { journal_.add("acquisition.PauseResume"); }
    void ClearFrames() override { journal_.add("acquisition.Clear"); }
    void StopReception(std::chrono::milliseconds limit) override
    {
        journal_.add(withLimit("acquisition.StopReception", limit));
    }
    // The entry tells the kinds of run apart. Without armed settings it is "acquisition.StartRun";
    // armed settings add " trigger" or " logging" depending on triggerMode, and a remote call adds
    // " remote" at the end, as in "acquisition.StartRun logging remote".
    bool StartRun(const processing::CTriggerSettings* armed, bool remote) override
    {
        std::string call = "acquisition.StartRun";
        if (armed)
            call += armed->triggerMode ? " trigger" : " logging";
        journal_.add(call + (remote ? " remote" : ""));
        // The answer is the same for each run; RemoteErrorText has a fixed text that a remote
        // caller can be given.
        return false;
    }
    std::string RemoteErrorText() const override { return "no net here"; }
    bool StopPreTriggerWriter(std::chrono::milliseconds limit) override
    {
        journal_.add(withLimit("acquisition.StopPreTriggerWriter", limit));
        return true;
    }
    void SetCaptureCapacity(std::uint32_t frames) override
    {
        journal_.add("acquisition.SetCaptureCapacity " + std::to_string(frames));
    }

private:
    ServiceJournal& journal_;
};

// Works without a disk: the paths are noted and no file is read or written.
class RecordingProfiles final : public ProfileStore {
public:
    explicit RecordingProfiles(ServiceJournal& journal) : journal_(journal) { }
    std::string MonitorIniPath() const override { return "/appdata/Lumora.ini"; }
    // The path does not affect the result. The send list, the plug-in and the ID description file
    // come from the journal, and the other fields keep their defaults.
    profiles::MonitorProfile ReadProfile(const std::string& path) override
    {
        journal_.add("profiles.Read " + path);
        profiles::MonitorProfile profile;
        profile.sendList = journal_.profile.sendList;
        profile.plugin = journal_.profile.plugin;
        profile.settings.id2description = journal_.profile.idDescriptionFile;
        return profile;
    }
    // The profile's content is not noted, so a test sees where it was to be written but not what.
    bool WriteProfile(const std::string& path, const profiles::MonitorProfile&) override
    {
        journal_.add("profiles.Write " + path);
        return true;
    }
    // Answers without opening a box, so a test does not stop here; the argument is not part of the
    // entry.
    bool AskUnsavedBitrateChanges(bool) override
    {
        journal_.add("profiles.AskUnsavedBitrateChanges");
        return true;
    }

private:
    ServiceJournal& journal_;
};

class RecordingLogFiles final : public LogFileViewer {
public:
    explicit RecordingLogFiles(ServiceJournal& journal) : journal_(journal) { }
    bool IsShown() const override { return journal_.logFilesShown; }
    // Judges by the name alone: "/logs/" counts as a directory, "/logs/a.qrmlog" does not. One
    // directory in the list is enough to set the flag. The names must not be empty, as the last
    // character is read.
    DroppedFileProblems CheckFiles(const std::vector<std::string>& files) const override
    {
        DroppedFileProblems problems;
        for (const auto& file : files)
            problems.directory |= file.back() == '/';
        return problems;
    }
    // One entry per file, in the order of the queue; an empty queue leaves none. The caller's list
    // is then emptied, so the same files are not opened again by the next call.
    void OpenQueuedFiles(std::vector<std::string>& queuedFiles, std::int32_t, logview::LogViewerHost&) override
    {
        for (const auto& file : queuedFiles)
            journal_.add("logFiles.Open " + file);
        queuedFiles.clear();
    }
    void Close() override { journal_.add("logFiles.Close"); }

private:
    ServiceJournal& journal_;
};

// Stop is noted but does not end the busy state, which stays as the test has set it.
class RecordingConversions final : public ConversionQueues {
public:
    explicit RecordingConversions(ServiceJournal& journal) : journal_(journal) { }
    bool IsBusy() const override { return journal_.conversionsBusy; }
    bool HasExactlyOnePending() const override { return false; }
    void Stop(std::chrono::milliseconds limit) override { journal_.add(withLimit("conversions.Stop", limit)); }

private:
    ServiceJournal& journal_;
};

class RecordingRemote final : public RemoteServer {
public:
    explicit RecordingRemote(ServiceJournal& journal) : journal_(journal) { }
    void SetPort(std::int32_t port) override { journal_.add("remote.SetPort " + std::to_string(port)); }
    void SetInterface(const std::string& address) override { journal_.add("remote.SetInterface " + address); }
    bool Start(QObject*, RemoteCommandHandler&) override
    {
        journal_.add("remote.Start");
        // IsRunning follows from here on whether this start succeeded. StopAccept and Stop leave
        // the field alone, so a test that needs the server stopped afterwards resets it.
        journal_.remoteRunning = journal_.remoteStarts;
        return journal_.remoteStarts;
    }
    bool IsRunning() const override { return journal_.remoteRunning; }
    bool IsCommandRunning() const override { return false; }
    void StopAccept() override { journal_.add("remote.StopAccept"); }
    bool Stop(std::chrono::milliseconds limit) override
    {
        journal_.add(withLimit("remote.Stop", limit));
        return true;
    }

private:
    ServiceJournal& journal_;
};

class RecordingPlugins final : public PluginHost {
public:
    explicit RecordingPlugins(ServiceJournal& journal) : journal_(journal) { }
    void ActivatePluginByName(const std::string& name) override { journal_.add("plugins.Activate " + name); }
    // A null result means there is no plug-in for the conversion; the request leaves no entry.
    const processing::ConversionPlugin* LoadConversionPlugin(const std::string&, const std::string&) override
    {
        return nullptr;
    }
    void NotifyExit() override { journal_.add("plugins.NotifyExit"); }

private:
    ServiceJournal& journal_;
};

class RecordingNetEnumeration final : public NetEnumeration {
public:
    explicit RecordingNetEnumeration(ServiceJournal& journal) : journal_(journal) { }
    // The combo box is left as it is, so no nets appear in it.
    void StartNetEnum(QComboBox*) override { journal_.add("netEnumeration.Start"); }
    bool WaitForEnd(std::chrono::milliseconds limit) override
    {
        journal_.add(withLimit("netEnumeration.WaitForEnd", limit));
        return true;
    }

private:
    ServiceJournal& journal_;
};

class RecordingInstances final : public InstanceStarter {
public:
    explicit RecordingInstances(ServiceJournal& journal) : journal_(journal) { }
    // Mode and arguments are joined with blanks: mode 1 with "--lin" and "a" gives
    // "instances.Start 1 --lin a". The journal decides whether the start counts as successful.
    bool StartNewInstance(QWidget*, int mode, const std::vector<std::string>& arguments) override
    {
        std::string call = "instances.Start " + std::to_string(mode);
        for (const auto& argument : arguments)
            call += " " + argument;
        journal_.add(call);
        return journal_.newInstanceStarts;
    }

private:
    ServiceJournal& journal_;
};

}  // namespace

bool ServiceJournal::called(const std::string& call) const
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Hands out a complete set, owned by the caller, with each recording service tied to the same
// journal. The entries of different services therefore stand in one common list, which shows their
// order across services, for example while the window shuts down.
MonitorServices MakeRecordingServices(ServiceJournal& journal)
{
    MonitorServices services;
    services.sendList = std::make_unique<RecordingSendList>(journal);
    services.statistics = std::make_unique<RecordingStatistics>(journal);
    services.acquisition = std::make_unique<RecordingAcquisition>(journal);
    services.profiles = std::make_unique<RecordingProfiles>(journal);
    services.logFiles = std::make_unique<RecordingLogFiles>(journal);
    services.conversions = std::make_unique<RecordingConversions>(journal);
    services.remote = std::make_unique<RecordingRemote>(journal);
    services.plugins = std::make_unique<RecordingPlugins>(journal);
    services.netEnumeration = std::make_unique<RecordingNetEnumeration>(journal);
    services.net = std::make_shared<MonitorNet>(LinkedVylan{});
    services.instances = std::make_unique<RecordingInstances>(journal);
    return services;
}
