// Test driver of the plotter's engine: bit rates, choices, project and
// snapshot files, log import and live acquisition without the window.

#include <QCoreApplication>

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "acquisition/can_net_info.h"
#include "acquisition/curve_registry.h"
#include "acquisition/driver_entries.h"
#include "acquisition/run_clock.h"
#include "bitrate/bitrate_setting.h"
#include "config/curve_config.h"
#include "curves/curve_channel.h"
#include "files/log_import.h"
#include "files/project_file.h"
#include "files/row_curve.h"
#include "files/snapshot_file.h"

namespace {

constexpr int kBufferSize = 5000;  // the view settings' default

// Returns 1 so that a command can print and leave in one statement. Warnings use it too and ignore
// the result.
int fail(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return 1;
}

int usage()
{
    return fail(QStringLiteral("usage: grafon-engine bitrate NAME TEXT | choices | project IN OUT | snapshot IN OUT |"
                               " import PROJECT LOG OUT | acquire PROJECT OUT [SECONDS]"));
}

void print(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    // Output to a pipe is buffered in blocks, so without the flush a test waiting for "acquiring"
    // would not see it while the run lasts.
    std::fflush(stdout);
}

int bitrate(const QString& name, const QString& text)
{
    const BitrateSetting s = BitrateSetting::fromText(name, text);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.extendedRecord());
    QString record;
    // Dumps the record as it lies in memory, two hex digits per byte, so the text shows byte order
    // and padding too.
    for (std::size_t i = 0; i < sizeof(BitrateSettingRecord); ++i)
        record += QString::asprintf("%02X", bytes[i]);
    // The last arg call fills its four places in one pass, so a percent sign in the user's text is
    // not taken for a place marker.
    print(QStringLiteral("mode\t%1\nflags\t%2\nrecord\t%3\nword\t%4\ntext\t%5\ndescription\t%6\n")
              .arg(int(s.mode()))
              .arg(s.isFd() ? 1 : 0)
              .arg(record, QString::asprintf("0x%08X", s.vylanBaud()), s.toText(), s.description()));
    return 0;
}

int choices()
{
    BitrateChoices list;
    buildBitrateChoices(list);
    print(list.names.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    return 0;
}

CanNetTable discoverNets()
{
    CanNetTable nets;
    resolveOptionalDriverEntries();
    enumerateCanNets(nets);
    return nets;
}

// Prints the error itself, so callers just return 1.
bool loadProject(CurveConfig& config, const QString& path, const CanNetTable& nets)
{
    QString error;
    if (loadProjectFile(config, path, nets, &error))
        return true;
    fail(error);
    return false;
}

// The curves a loaded project shows before any run.
CurveList projectCurves(const CurveConfig& config, bool live)
{
    CurveList curves;
    // Curves are added in row order, one per row, so a curve's index is its row number; acquire()
    // depends on that.
    for (int row = 0; row < config.rowCount(); ++row)
        curves.push_back(createRowCurve(config, row, kBufferSize, live));
    return curves;
}

int saveSnapshot(const CurveConfig& config, const CurveList& curves, const RunTimes& times, const QString& path)
{
    FileMessage message;
    return saveSnapshotFile(config, curves, times, path, &message) ? 0 : fail(message.text);
}

int project(const QString& in, const QString& out)
{
    CurveConfig config;
    if (!loadProject(config, in, discoverNets()))
        return 1;
    QString error;
    return saveProjectFile(config, out, &error) ? 0 : fail(error);
}

int snapshot(const QString& in, const QString& out)
{
    CurveConfig config;
    // The ending decides how the input is read, and its case matters. A project gives its rows'
    // curves as they are before a run, with default run times; any other name is loaded as a
    // snapshot and written again.
    if (in.endsWith(QLatin1String(".gfnprj"))) {
        if (!loadProject(config, in, discoverNets()))
            return 1;
        return saveSnapshot(config, projectCurves(config, true), {}, out);
    }
    const SnapshotLoad load = loadSnapshotFile(config, in);
    if (!load.complete)
        return fail(load.message.text);
    return saveSnapshot(config, load.curves, load.times, out);
}

int import(const QString& projectPath, const QString& log, const QString& out)
{
    CurveConfig config;
    if (!loadProject(config, projectPath, discoverNets()))
        return 1;
    const LogImport result = importLog(config, log, nullptr);
    // Messages are printed after a successful import as well; the outcome alone decides whether a
    // snapshot is written.
    for (const FileMessage& m : result.messages)
        fail(m.text);
    if (result.outcome != LogImport::Outcome::Imported)
        return 1;
    return saveSnapshot(config, result.curves, result.times, out);
}

// Waits for the end of standard input, SIGTERM or the time limit (ms, −1 none).
void waitForStop(int signalDescriptor, int limitMs)
{
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalDescriptor, POLLIN, 0}};
    // The end is a point on the run clock, so the clock must be restarted before this call and not
    // during it. At 1.5 s with a limit of 200 ms it is 1700.
    const qint64 end = limitMs < 0 ? -1 : qint64(elapsedRunSeconds() * 1000) + limitMs;
    for (;;) {
        // Clamped to 0 because poll takes a negative timeout as waiting without end, which is kept
        // for runs without a limit.
        const int left = end < 0 ? -1 : int(std::max<qint64>(0, end - qint64(elapsedRunSeconds() * 1000)));
        if (poll(fds, 2, left) <= 0 || (fds[1].revents & POLLIN))
            return;
        // Input that arrives is read and thrown away; the run ends when read reports the end of
        // input or an error. A hangup without data takes the same path.
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                return;
        }
        // poll skips negative descriptors. An unusable standard input would otherwise be reported
        // at once each time and keep the loop spinning; the signal and the limit still work.
        if (fds[0].revents & (POLLERR | POLLNVAL))
            fds[0].fd = -1;
    }
}

// Takes the first hardware time that is not 0, in row order. If no net gives one, the time since
// runStart on the run clock is used.
double runTimeNow(const CurveList& curves, double runStart)
{
    for (const auto& channel : curves) {
        const double hardware = netHardwareTimeNow(curveRegistry(), channel->net());
        if (hardware != 0.0)
            return hardware;
    }
    return elapsedRunSeconds() - runStart;
}

int acquire(const QString& projectPath, const QString& out, int limitMs)
{
    // SIGTERM is taken by the main thread alone, through a descriptor.
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    // Must come before any acquisition thread starts, since new threads inherit the mask. A thread
    // with SIGTERM unblocked would let the signal end the process before the snapshot is saved.
    pthread_sigmask(SIG_BLOCK, &terminate, nullptr);
    const int signalDescriptor = signalfd(-1, &terminate, SFD_CLOEXEC);

    CurveConfig config;
    if (!loadProject(config, projectPath, discoverNets()))
        return 1;
    const CurveList curves = projectCurves(config, true);
    // Each curve gets its filter and its place in the registry before the start below, which works
    // on the registry.
    for (int row = 0; row < config.rowCount(); ++row) {
        setCurveMuxFilter(*curves[std::size_t(row)], config.unitText(row));
        registerCurve(curveRegistry(), curves[std::size_t(row)]);
    }
    restartRunClock();
    const double runStart = elapsedRunSeconds();
    QString message;
    if (!startAllAcquisition(curveRegistry(), runStart, message)) {
        // Some nets may already be running when another fails, so all are stopped before leaving.
        // No snapshot is written in this case.
        stopAllAcquisition(curveRegistry());
        return fail(message);
    }
    // A successful start can still leave a warning, such as a net without a default bit rate; it
    // is printed and the run goes on.
    if (!message.isEmpty())
        fail(message);
    print(QStringLiteral("acquiring\n"));
    waitForStop(signalDescriptor, limitMs);

    // Taken once, while acquisition still runs, so that the refresh of every curve and the saved
    // run times use the same moment.
    const double now = runTimeNow(curves, runStart);
    std::uint64_t pushed = 0;
    for (const auto& channel : curves) {
        channel->refresh(now);
        // Acquisition has not been stopped yet, so the count is read under the channel's lock. The
        // refresh is called before the lock is taken.
        std::lock_guard guard(channel->lock());
        pushed += channel->pushedCount();
    }
    stopAllAcquisition(curveRegistry());
    const int result = saveSnapshot(config, curves, {runStart, now}, out);
    // Printed after saving, so a reader who sees this line knows that the attempt to write the
    // file is over. The exit code tells whether it worked.
    print(QStringLiteral("samples %1\n").arg(pushed));
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    // value(0) gives an empty string when there are no arguments, which matches no command and
    // ends in the usage text.
    const QString command = a.value(0);
    if (command == QLatin1String("bitrate") && a.size() == 3)
        return bitrate(a[1], a[2]);
    if (command == QLatin1String("choices") && a.size() == 1)
        return choices();
    if (command == QLatin1String("project") && a.size() == 3)
        return project(a[1], a[2]);
    if (command == QLatin1String("snapshot") && a.size() == 3)
        return snapshot(a[1], a[2]);
    if (command == QLatin1String("import") && a.size() == 4)
        return import(a[1], a[2], a[3]);
    if (command == QLatin1String("acquire") && (a.size() == 3 || a.size() == 4)) {
        bool ok = true;
        // Seconds become whole milliseconds: "0.2" gives 200. Text that is not a number clears ok
        // and leads to the usage text, and a negative result means no limit.
        const int limitMs = a.size() == 4 ? int(a[3].toDouble(&ok) * 1000) : -1;
        return ok ? acquire(a[1], a[2], limitMs) : usage();
    }
    return usage();
}
