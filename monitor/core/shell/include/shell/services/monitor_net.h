#pragma once

#include "net/acceptance_filter.h"
#include "net/bitrate_box.h"
#include "net/id_enables.h"
#include "net/net_probe.h"
#include "net/net_session.h"
#include "profiles/monitor_profile.h"
#include "shell/linked_vylan.h"
#include "shell/vylan_binding.h"

#include <functional>
#include <string>

class QWidget;

// The main window's net side without its widgets: the net and bit-rate
// choice, the identifier enables, the 29-bit filter and the net session,
// shared by the window's controls and the acquisition.
class MonitorNet {
public:
    explicit MonitorNet(const LinkedVylan& linked);
    ~MonitorNet();
    MonitorNet(const MonitorNet&) = delete;
    MonitorNet& operator=(const MonitorNet&) = delete;

    // Adds the entry points bound by name; in LIN mode the identifier
    // operations become the LIN variants.
    void BindExtensions(const VylanExtensions& extensions, bool linMode);
    // Messages go to boxes over this window (or none).
    void SetWindow(QWidget* window);

    // The net parts of a profile: the identifier enables, the Net and
    // Bitrate fields with the user's bit-rate table (taken out of the
    // profile), the 29-bit filter and the net names.
    void ApplyProfile(profiles::MonitorProfile& profile);
    // The same parts of the present state into a profile to be written;
    // with resolveBitrate a typed bit rate becomes a list selection first.
    void GatherProfile(profiles::MonitorProfile& profile, bool resolveBitrate);

    // The reason the last remote start left, and its reset.
    std::string RemoteErrorText() const;
    void ClearRemoteErrorText();

    // The Net field's number: an empty or out-of-range text reads as 0 and
    // the text becomes "0".
    std::int32_t ReadNetNumber();
    net::NetOpenRequest OpenRequest();
    // Opens the net and prepares reception (filter, identifier enables);
    // false with everything closed when the net could not be opened.
    bool StartNet(bool remote);
    void StopNet(std::chrono::milliseconds limit);

    const NetEntryPoints& entryPoints() const { return vylan_; }
    const LinkedVylan& linked() const { return linked_; }
    net::MessageSink& sink();
    net::NetSession& session() { return session_; }
    net::IdEnableTables& idTables() { return idTables_; }
    CAcceptanceFilter& filter() { return filter_; }
    bool linMode() const { return linMode_; }

    // The model of the Net and Bitrate fields; the window's controls keep
    // them in step and are told when the model changed them.
    std::string netText = "0";
    net::BitrateBox bitrateBox;
    processing::BitrateTable bitrateTable;
    net::BitrateTableFlags bitrateFlags;
    net::NetNameTable netNames;
    std::function<void()> fieldsChanged;
    // Runs first in every open: a pending net change is handled now.
    std::function<void()> beforeOpen;
    // The progress window of long identifier enable runs (none: no window).
    net::IdEnableProgress* idProgress = nullptr;

private:
    class Sink;

    LinkedVylan linked_;
    NetEntryPoints vylan_;
    std::unique_ptr<Sink> sink_;
    net::IdEnableTables idTables_;
    CAcceptanceFilter filter_;
    net::NetSession session_;
    bool linMode_ = false;
};

// The entry points of the linked library plus those bound by name.
NetEntryPoints MakeNetEntryPoints(const LinkedVylan& linked, const VylanExtensions& extensions);
