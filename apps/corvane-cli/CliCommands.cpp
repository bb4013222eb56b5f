#include "apps/corvane-cli/CliCommands.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>
#include <map>
#include <optional>
#include <thread>

#include "apps/corvane-cli/AttachedCommands.h"
#include "apps/corvane-cli/CommandAlarms.h"
#include "apps/corvane-cli/ProgressLine.h"
#include "apps/corvane-cli/ServeCommand.h"
#include "apps/corvane-cli/StatusText.h"
#include "apps/corvane-cli/StopSignal.h"
#include "apps/corvane-cli/TerminalText.h"
#include "automation/DeviceStateJson.h"
#include "automation/NamedSettings.h"
#include "base/ClassicLocale.h"
#include "base/ClassicLocaleFormat.h"
#include "files/DataFileAppender.h"
#include "files/LayoutRecord.h"
#include "files/LayoutRecordCheck.h"
#include "files/LayoutRecordFile.h"
#include "measure/EngineLayout.h"
#include "measure/WindowReports.h"
#include "presentation/MainViewText.h"
#include "presentation/NumberEntry.h"
#include "protocol/MeterCommands.h"
#include "serial/PortList.h"
#include "session/PortSearch.h"

namespace corvane::cli {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kRefresh{300};
// How often a command waiting for a lost meter looks whether it is back.
constexpr milliseconds kMeterLookInterval{50};

std::optional<Clock::time_point> DeadlineAfter(double seconds) {
    if (seconds <= 0) return std::nullopt;
    return Clock::now() + milliseconds(static_cast<long long>(seconds * 1000));
}

bool Expired(const std::optional<Clock::time_point>& deadline) { return deadline && Clock::now() >= *deadline; }

std::string LatestReading(MeterSession& session) {
    const EngineSnapshot snapshot = session.Snapshot();
    const DeviceState state = session.State();
    const MainViewText text = FormatMainView(MainViewInputOf(snapshot, state));
    return ForTerminal(text.value + text.unit);
}

// ---- a meter that goes away ---------------------------------------------------

// The meter answers: connected, and not being tried again after a loss.
bool MeterThere(const MeterSession& session) { return session.IsConnected() && !session.AwaitingMeter(); }

// The meter is there, or it went away and came back within `patience`
// seconds (negative: until Ctrl-C) and before `runDeadline`: the session
// tries the port by itself meanwhile. Says on standard error when it is
// lost, when it is back, and when the wait ends; the alarms are told while it
// waits, and one that ends the command ends the wait.
bool MeterPresent(MeterSession& session, double patience, const std::optional<Clock::time_point>& runDeadline,
                  ProgressLine& line, CommandAlarms& alarms) {
    if (MeterThere(session)) return true;
    if (!session.AwaitingMeter() || patience == 0) return false;
    line.Finish();
    std::cerr << "Meter lost at " << LocalClockTime() << "; trying to get it back on " << session.PortName()
              << " (Ctrl-C to stop)." << std::endl;
    const Clock::time_point lostAt = Clock::now();
    const std::optional<Clock::time_point> patienceEnds =
        patience < 0 ? std::nullopt : std::optional(lostAt + milliseconds(static_cast<long long>(patience * 1000)));
    while (!StopRequested() && !Expired(patienceEnds) && !Expired(runDeadline) && session.AwaitingMeter()) {
        PauseUnlessStopped(kMeterLookInterval);
        alarms.Tend(line);
        if (alarms.EndNow()) return false;
        if (MeterThere(session)) {
            const auto away = std::chrono::duration<double>(Clock::now() - lostAt).count();
            std::string seconds;
            FormatInClassicLocale(seconds, "%.1f", away);
            std::cerr << "Meter back at " << LocalClockTime() << " after " << seconds << " s." << std::endl;
            return true;
        }
    }
    if (Expired(patienceEnds)) std::cerr << "The meter did not come back; gave up waiting." << std::endl;
    return false;
}

// ---- record ----------------------------------------------------------------

std::optional<int> PeriodUnitIndex(const std::string& unit) {
    static const std::map<std::string, int> kUnits = {{"s", 0}, {"min", 1}, {"h", 2}, {"d", 3}, {"w", 4}};
    const auto found = kUnits.find(unit);
    if (found == kUnits.end()) return std::nullopt;
    return found->second;
}

// The alarm options checked before the meter is touched: nothing when they
// are wrong (standard error has said why, with the exit status given).
std::optional<AlarmSetup> CheckedAlarms(const AlarmCliOptions& options, int& exitStatus) {
    AlarmSetup setup = CheckAlarmOptions(options);
    exitStatus = setup.exitStatus;
    if (exitStatus != 0) return std::nullopt;
    return setup;
}

// The session given the limits; false when it refused them, said.
bool Armed(CommandAlarms& alarms, MeterSession& session, const std::string& port) {
    const Status armed = alarms.Arm(session, "", port);
    if (!armed.ok()) std::cerr << MessageForTerminal(armed.error().text) << std::endl;
    return armed.ok();
}

// A data file that cannot be recorded to (a FIFO, a folder, a missing
// folder, a read-only file system) is refused, and says why on standard error.
bool RefusedDataFile(const Status& target) {
    if (target.ok()) return false;
    std::cerr << MessageForTerminal(target.error().text) << std::endl;
    return true;
}

std::string RecordProgress(MeterSession& session, const RecordOptions& options) {
    const EngineSnapshot s = session.Snapshot();
    const int current = s.acquisition.periodsDone + 1;
    std::string period = "period " + std::to_string(options.periods > 0 ? std::min(current, options.periods) : current);
    period += options.periods > 0 ? " of " + std::to_string(options.periods) : " (continuous)";
    return period + ", " + std::to_string(session.Readings()) + " readings, latest " + LatestReading(session);
}

// ---- set --------------------------------------------------------------------

int ApplySetting(CliSession& cli, const SettingRequest& request) {
    MeterSession& session = cli.Meter();
    const Status sent =
        session.Run<void>([&request](MeterExchanges& meter) { return corvane::ApplySetting(meter, request); }).get();
    if (!sent.ok()) {
        // A time-out or a lost meter has been told by the session already.
        const Failure kind = sent.error().kind;
        if ((kind == Failure::Refused || kind == Failure::Cancelled) && !sent.error().text.empty()) {
            std::cerr << MessageForTerminal(sent.error().text) << std::endl;
        }
        return FailureExitStatus();
    }
    std::cout << SettingSummary(request.name, session.State()) << std::endl;
    return cli.Notices().Warnings() > 0 ? 1 : 0;
}

// ---- inspect ------------------------------------------------------------------

std::string RectText(const LayoutRect& r) {
    return std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom);
}

void PrintPlacement(const char* name, const ToolWindowPlacement& p) {
    std::cout << name << " window: " << (p.shown ? "shown" : "hidden") << " at " << RectText(p.rect) << "\n";
}

}  // namespace

int RunPorts() {
    for (const std::string& port : ListSerialPorts()) std::cout << port << "\n";
    return 0;
}

int RunDetect(const std::vector<std::string>& ports) {
    const std::vector<std::string> candidates = ports.empty() ? ListSerialPorts() : ports;
    PortSearchOptions options;
    options.probing = [&](std::size_t index) { std::cerr << "Probing " << candidates[index] << std::endl; };
    options.stopRequested = StopRequested;
    const std::optional<std::size_t> found = FindMeter(candidates, MeterProbe(), options);
    if (found) {
        std::cout << "Device found: " << candidates[*found] << std::endl;
        return 0;
    }
    if (StopRequested()) return StopExitStatus();  // cut short: nothing was concluded
    std::cout << "No device found" << std::endl;
    return 1;
}

int RunStatus(const ConnectOptions& connect, bool json) {
    CliSession cli;
    if (!cli.Connect(connect, true)) return cli.Served() ? AttachedStatus(connect.port, json) : FailureExitStatus();
    const DeviceState state = cli.Meter().State();
    const long dropped = cli.Meter().DroppedLines();
    if (json) {
        std::cout << DeviceStateJson(state, dropped) << std::endl;
    } else {
        std::cout << StatusText(state, cli.Meter().Snapshot().view, dropped) << std::endl;
    }
    return 0;
}

int RunWatch(const ConnectOptions& connect, const WatchOptions& options) {
    const MqttSetup mqtt = CheckMqttOptions(options.mqtt);
    if (mqtt.exitStatus != 0) return mqtt.exitStatus;
    int refused = 0;
    const std::optional<AlarmSetup> alarmSetup = CheckedAlarms(options.alarms, refused);
    if (!alarmSetup) return refused;
    CommandAlarms alarms(*alarmSetup);  // before the session, which its listener must not outlive
    const WebSetup web = StartWebServer(options.web, std::cerr);
    if (web.exitStatus != 0) return web.exitStatus;
    CliSession cli;
    if (!cli.Connect(connect, true)) {
        if (cli.Served() && alarms.Armed()) {
            std::cerr << "The alarm options need the meter to themselves: another program holds "
                      << MessageForTerminal(connect.port) << " and serves its automation socket." << std::endl;
            return 1;
        }
        return cli.Served() ? AttachedWatch(connect.port, options) : FailureExitStatus();
    }
    MeterSession& session = cli.Meter();
    (void)session.SetOutputs(MakeOutputs(OutputsFor(connect, mqtt, web))).get();
    if (!Armed(alarms, session, connect.port)) return 1;
    ViewChoices view;
    view.viewScaleIndex = options.scale;
    view.viewAutoScale = options.scale < 0 ? 1 : 0;
    view.powerInDbm = options.dbm ? 1 : 0;
    session.SetView(view);
    const auto deadline = DeadlineAfter(options.seconds);
    ProgressLine line;
    auto running = [&] {
        alarms.Tend(line);
        return !alarms.EndNow() && !StopRequested() && !Expired(deadline) &&
               MeterPresent(session, options.reconnect, deadline, line, alarms);
    };
    while (running() && session.Readings() == 0) PauseUnlessStopped(milliseconds(20));  // nothing to show yet
    while (running()) {
        line.Show(LatestReading(session));
        PauseUnlessStopped(kRefresh);
    }
    if (session.Readings() > 0) line.Show(LatestReading(session), true);
    line.Finish();
    alarms.Finish(line);
    if (alarms.EndNow()) return kAlarmExitStatus;
    if (!MeterThere(session)) return 1;  // the session has said why
    if (session.Readings() == 0) {
        std::cerr << "No reading came from the meter." << std::endl;
        return 1;
    }
    return 0;
}

RecordingKind RecordKind(const RecordOptions& options) {
    if (options.both || (options.raw && options.stats)) return RecordingKind::Both;
    return options.raw ? RecordingKind::Raw : RecordingKind::Statistics;
}

std::optional<SamplingSettings> RecordSampling(const RecordOptions& options, bool energy) {
    const std::optional<int> unit = PeriodUnitIndex(options.unit);
    if (!unit) return std::nullopt;
    SamplingSettings sampling;
    sampling.sampleRate = options.rate;
    sampling.periodValue = options.period;
    sampling.periodUnit = energy ? 5 : *unit;  // an energy head counts its periods in pulses
    sampling.totalMode = options.periods > 0 ? 1 : 0;
    sampling.totalValue = options.periods > 0 ? options.periods : 1;
    sampling.timeStamp = options.timestamps ? 1 : 0;
    return sampling;
}

int RunRecord(const ConnectOptions& connect, const RecordOptions& options) {
    if (!RecordSampling(options, false)) {
        std::cerr << "--unit takes s, min, h, d or w." << std::endl;
        return 2;
    }
    // Opened before the meter is touched (a file that can never be written
    // would otherwise be found out only at the end), and checked again when
    // the recording starts.
    if (RefusedDataFile(CheckDataFileWritable(options.file))) return 1;
    const MqttSetup mqtt = CheckMqttOptions(options.mqtt);
    if (mqtt.exitStatus != 0) return mqtt.exitStatus;
    int refused = 0;
    const std::optional<AlarmSetup> alarmSetup = CheckedAlarms(options.alarms, refused);
    if (!alarmSetup) return refused;
    CommandAlarms alarms(*alarmSetup);  // before the session, which its listener must not outlive
    const WebSetup web = StartWebServer(options.web, std::cerr);
    if (web.exitStatus != 0) return web.exitStatus;
    CliSession cli;
    if (!cli.Connect(connect)) return FailureExitStatus();
    MeterSession& session = cli.Meter();
    (void)session.SetOutputs(MakeOutputs(OutputsFor(connect, mqtt, web))).get();
    session.ApplySampling(*RecordSampling(options, session.State().energyMode != 0));
    if (RefusedDataFile(session.StartRecording(options.file, RecordKind(options)))) return 1;
    // Once the recording runs, so that every alarm told has its note in the file.
    if (!Armed(alarms, session, connect.port)) return 1;

    const auto deadline = DeadlineAfter(options.seconds);
    ProgressLine line;
    const auto recording = [&] {
        alarms.Tend(line);
        return !alarms.EndNow() && !StopRequested() && !Expired(deadline) && session.Snapshot().Recording() &&
               MeterPresent(session, options.reconnect, deadline, line, alarms);
    };
    while (recording()) {
        // The statistics' progress is brought up to date while the run is
        // active, as the statistics window does, so the report at the end
        // shows where the last period stood.
        session.RefreshStatisticsProgress();
        line.Show(RecordProgress(session, options));
        PauseUnlessStopped(kRefresh);
    }
    line.Show(RecordProgress(session, options), true);
    line.Finish();
    // Also after a recording that ended by itself: the stop waits (a while at
    // most) for the last lines to reach the file, so the fault below is theirs.
    session.StopRecording();
    std::cout << ForTerminal(StatisticsReport(session.RefreshStatisticsProgress())) << std::flush;
    if (const long dropped = session.DroppedLines(); dropped > 0) {
        std::cout << "Garbled lines dropped: " << dropped << std::endl;
    }
    const Status fault = session.Engine().RecordingFault();
    if (!fault.ok()) std::cerr << MessageForTerminal(fault.error().text) << std::endl;
    alarms.Finish(line);
    if (alarms.EndNow()) return kAlarmExitStatus;
    return fault.ok() && MeterThere(session) ? 0 : 1;
}

int RunSet(const ConnectOptions& connect, const std::string& setting, const std::string& value) {
    const Result<SettingRequest> request = TakeSetting(setting, value);
    if (!request.ok()) {
        if (request.error().kind == Failure::NotFound) {
            std::cerr << "Unknown setting \"" << setting << "\"; see --help." << std::endl;
        } else {
            std::cerr << MessageForTerminal(request.error().text) << std::endl;
        }
        return 2;
    }
    CliSession cli;
    if (!cli.Connect(connect, true)) {
        return cli.Served() ? AttachedSet(connect.port, setting, value) : FailureExitStatus();
    }
    return ApplySetting(cli, request.value());
}

int RunSend(const ConnectOptions& connect, const std::string& text) {
    CliSession cli;
    if (!cli.Connect(connect, true)) return cli.Served() ? AttachedSend(connect.port, text) : FailureExitStatus();
    // Whatever the meter sends within a second, readings included.
    const Result<std::string> answer = cli.Meter().SendRawAndCollect(text, milliseconds(1000)).get();
    if (!answer.ok()) {
        std::cerr << MessageForTerminal(answer.error().text) << std::endl;
        return FailureExitStatus();
    }
    std::cout << ForTerminal(answer.value()) << std::flush;
    if (StopRequested()) return StopExitStatus();
    if (!cli.Meter().IsConnected()) return 1;  // the session has said the meter went away
    if (answer.value().empty()) {
        std::cerr << "The meter sent nothing within a second." << std::endl;
        return 1;
    }
    return 0;
}

int RunSave(const ConnectOptions& connect, const std::string& file) {
    CliSession cli;
    if (!cli.Connect(connect)) return FailureExitStatus();
    // The identification's head information has brought every meter setting
    // the record keeps but the analog output delay, which no reply reports:
    // it is 0 unless this session set it. The sampling settings and the main
    // view are those of a fresh session, the windows nowhere in particular.
    LayoutRecord record;
    SetDefaultWindowFields(record);
    StoreEngineBlock(cli.Meter().Engine(), record);
    const Status written = WriteLayoutRecord(file, record, WriteMode::KeepTail);
    if (!written.ok()) {
        std::cerr << MessageForTerminal(written.error().text) << std::endl;
        return 1;
    }
    std::cout << "Saved the meter's settings to " << MessageForTerminal(file) << "." << std::endl;
    return 0;
}

int RunApply(const ConnectOptions& connect, const std::string& file) {
    const Result<LayoutRecord> read = ReadLayoutRecord(file);
    if (!read.ok()) {
        std::cerr << MessageForTerminal(read.error().text) << std::endl;
        return 1;
    }
    CliSession cli;
    if (!cli.Connect(connect)) return FailureExitStatus();
    const Result<int> taken = cli.Meter().ApplyLayout(read.value()).get();
    if (!taken.ok()) return 1;
    std::cout << "Sent " << taken.value() << " settings to the meter." << std::endl;
    return 0;
}

int RunInspect(const std::string& file) {
    // Shown as stored: a file that apply would refuse is shown, then its fault.
    const Result<LayoutRecord> read = ReadLayoutRecordAsStored(file);
    if (!read.ok()) {
        std::cerr << MessageForTerminal(read.error().text) << std::endl;
        return 1;
    }
    const LayoutRecord& r = read.value();
    std::cout << "Main window: " << RectText(r.frame) << "\n"
              << "Wavelength: " << r.wavelength << " nm\n"
              << "Mode: " << r.mode << "\n"
              << "Trig level: " << FormatNumberEntry(r.triggerLevel) << "\n"
              << "Max analog out range: " << FormatNumberEntry(r.maxAnalogOutput) << "\n"
              << "Offset: " << FormatNumberEntry(r.userOffset) << "\n"
              << "Multiplier: " << FormatNumberEntry(r.userMultiplier) << "\n"
              << "Anticipation: " << r.anticipation << "\n"
              << "Attenuator: " << r.attenuator << "\n"
              << "Analog out delay: " << r.analogOutDelay << "\n"
              << "Power in dBm: " << r.powerInDbm << "\n"
              << "Sample rate: " << r.sampleRate << " (typed " << r.sampleRateValue << ")\n"
              << "Sample period: " << r.periodValue << " (unit " << r.periodUnit << ")\n"
              << "Total: " << r.totalValue << " (mode " << r.totalMode << ")\n"
              << "Time stamps: " << r.timeStamp << "\n"
              << "Main view scale: " << r.viewScaleIndex << "\n";
    PrintPlacement("Needle", r.needle);
    std::cout << "Needle scale: " << r.needleScaleIndex << ", symmetrical: " << r.needleSymmetric << "\n";
    PrintPlacement("Histogram", r.histogram);
    std::cout << "Histogram scale: " << r.histogramScaleIndex << "\n";
    PrintPlacement("Statistics", r.statistics);
    std::cout << "Statistics font height: " << r.statisticsFontHeight << "\n";
    PrintPlacement("Status", r.status);
    std::cout << "Status font height: " << r.statusFontHeight << "\n";
    PrintPlacement("Data Sampling", r.dataSampling);
    std::cout << std::flush;
    const Status plausible = CheckLayoutRecord(r);
    if (!plausible.ok()) {
        std::cerr << MessageForTerminal(file + ": " + plausible.error().text)
                  << " Apply and \"Load Settings...\" refuse this file." << std::endl;
        return 1;
    }
    return 0;
}

std::string LocalClockTime(std::time_t at) {
    std::tm local{};
    localtime_r(&at, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

}  // namespace corvane::cli
