#include "apps/corvane-cli/CombinedRecordCommand.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "apps/corvane-cli/CommandAlarms.h"
#include "apps/corvane-cli/ProgressLine.h"
#include "apps/corvane-cli/ServeCommand.h"
#include "apps/corvane-cli/StopSignal.h"
#include "apps/corvane-cli/TerminalText.h"
#include "apps/corvane-cli/WebOptions.h"
#include "automation/OutputOptions.h"
#include "files/CombinedFileFormat.h"
#include "files/DataFileAppender.h"
#include "session/CombinedRecording.h"

namespace corvane::cli {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kRefresh{300};

// The recording's notices (a file that cannot be written) on standard error.
class StderrNotifier : public Notifier {
public:
    explicit StderrNotifier(StderrObserver& observer) : observer_(observer) {}
    void ShowMessage(const std::string& text) override { observer_.Message(text); }
    void ShowWarning(const std::string& text) override { observer_.Warning(text); }

private:
    StderrObserver& observer_;
};

// One meter of the recording: its port, its session and what the command
// knows of it.
struct Meter {
    std::string port;
    CliSession cli;
    bool connected = false;
    std::string name;      // its column: the serial number, or "meter N"
    std::string dataFile;  // with --raw, --stats or --both
    std::optional<Clock::time_point> lostAt;
    bool gaveUp = false;  // lost for longer than --reconnect allows
};

// Every meter opened and identified at the same time, each on its own
// session: a port that does not open or a meter that does not answer holds
// up none of the others. Each says why it failed on standard error.
void ConnectAll(std::vector<std::unique_ptr<Meter>>& meters, const ConnectOptions& connect) {
    std::vector<std::thread> threads;
    for (auto& meter : meters) {
        threads.emplace_back([&connect, &m = *meter] {
            ConnectOptions options = connect;
            options.port = m.port;
            m.connected = m.cli.Connect(options);
        });
    }
    for (std::thread& thread : threads) thread.join();
}

// Each meter's column name: its serial number, made fit for the file and
// unique ("204711", "204711-2"); "meter 3" when the meter does not tell one.
void NameMeters(std::vector<Meter*>& meters) {
    std::vector<std::string> serials;
    for (Meter* meter : meters) serials.push_back(meter->cli.Meter().State().serialNumber);
    const std::vector<std::string> names = CombinedMeterNames(serials);
    for (std::size_t i = 0; i < meters.size(); ++i) meters[i]->name = names[i];
}

// A data file's name from a meter's name: no folder separators, no blanks.
std::string DataFileNameOf(const std::string& name) {
    std::string file = name;
    for (char& c : file) {
        if (c == '/' || c == '\\' || c == ' ' || c == ':') c = '_';
    }
    if (file.empty() || file[0] == '.') file = "_" + file;
    return file + ".dat";
}

// Tells of a meter lost and back; gives up on one lost longer than
// `patience` seconds (negative: never), which ends the session's wait.
void WatchMeter(Meter& m, double patience, ProgressLine& line) {
    if (m.gaveUp) return;
    MeterSession& session = m.cli.Meter();
    const bool there = session.IsConnected() && !session.AwaitingMeter();
    if (there && m.lostAt) {
        line.Finish();
        std::cerr << "Meter " << m.name << " back at " << LocalClockTime() << "." << std::endl;
        m.lostAt.reset();
    } else if (!there && !m.lostAt) {
        line.Finish();
        m.lostAt = Clock::now();
        if (session.AwaitingMeter() && patience != 0) {
            std::cerr << "Meter " << m.name << " lost at " << LocalClockTime() << "; trying to get it back on "
                      << m.port << " while the others record." << std::endl;
        }
    }
    if (!m.lostAt) return;
    const bool waitEnds =
        !session.AwaitingMeter() ||
        (patience >= 0 && Clock::now() - *m.lostAt >= milliseconds(static_cast<long long>(patience * 1000)));
    if (!waitEnds) return;
    line.Finish();
    std::cerr << "Meter " << m.name << " did not come back; its cells stay empty." << std::endl;
    m.gaveUp = true;
    (void)session.Disconnect().get();
}

std::string Progress(const CombinedRecording& recording, const std::vector<Meter*>& meters) {
    std::string text = std::to_string(recording.Rows()) + " rows";
    for (Meter* m : meters) {
        text += ", " + m->name + " " + std::to_string(m->cli.Meter().Readings());
        if (m->lostAt) text += " (lost)";
    }
    return text;
}

// Every meter has ended its own recording (its last period done).
bool OwnRecordingsEnded(const std::vector<Meter*>& meters) {
    return std::ranges::none_of(meters, [](Meter* m) { return m->cli.Meter().Snapshot().Recording(); });
}

}  // namespace

int RunCombinedRecord(const ConnectOptions& connect, const RecordOptions& record,
                      const CombinedRecordOptions& combined) {
    if (combined.ports.empty() || combined.ports.size() > CombinedRecording::kMaxMeters) {
        std::cerr << "record --combined takes 1 to " << CombinedRecording::kMaxMeters << " ports." << std::endl;
        return 2;
    }
    if (!record.mqtt.url.empty()) {
        std::cerr << "--mqtt publishes one meter; it cannot be used with --combined." << std::endl;
        return 2;
    }
    if (!RecordSampling(record, false)) {
        std::cerr << "--unit takes s, min, h, d or w." << std::endl;
        return 2;
    }
    CombinedRecordingOptions options;
    options.interval = milliseconds(combined.intervalMs);
    for (const std::string& text : combined.derive) {
        const std::optional<DerivedReading> derived = DerivedReadingOfText(text, combined.ports.size());
        if (!derived) {
            std::cerr << "--derive takes ratio, percent, db, difference or sum, and may name two of the "
                      << combined.ports.size() << " ports by place as KIND:B/A (db:2/1), not " << text << "."
                      << std::endl;
            return 2;
        }
        options.derived.push_back(*derived);
    }
    const AlarmSetup alarmSetup = CheckAlarmOptions(record.alarms);
    if (alarmSetup.exitStatus != 0) return alarmSetup.exitStatus;
    // Both checked before a meter is touched, and again when recording starts.
    for (const Status& fit : {CheckDataFileWritable(combined.file), CombinedRecording::CheckPath(combined.file)}) {
        if (!fit.ok()) {
            std::cerr << MessageForTerminal(fit.error().text) << std::endl;
            return 1;
        }
    }
    CommandAlarms alarms(alarmSetup);  // before the sessions, which its listeners must not outlive
    const WebSetup web = StartWebServer(record.web, std::cerr);  // one page for every meter
    if (web.exitStatus != 0) return web.exitStatus;

    std::vector<std::unique_ptr<Meter>> all;
    for (const std::string& port : combined.ports) {
        all.push_back(std::make_unique<Meter>());
        all.back()->port = port;
    }
    ConnectAll(all, connect);
    if (StopRequested()) return StopExitStatus();
    std::vector<Meter*> meters;
    for (auto& m : all) {
        if (m->connected) meters.push_back(m.get());
    }
    if (meters.empty()) return FailureExitStatus();  // each has said why
    const bool someMissing = meters.size() < all.size();
    if (someMissing) {
        std::cerr << "Recording " << meters.size() << " of " << all.size() << " meters." << std::endl;
    }
    NameMeters(meters);

    // The columns of the meters that answered: a derived reading of a meter
    // that did not is left out, said once.
    std::vector<std::size_t> columnOf(all.size(), all.size());
    for (std::size_t i = 0, column = 0; i < all.size(); ++i) {
        if (all[i]->connected) columnOf[i] = column++;
    }
    std::vector<DerivedReading> derived;
    for (const DerivedReading& d : options.derived) {
        if (columnOf[d.a] < meters.size() && columnOf[d.b] < meters.size()) {
            derived.push_back({d.kind, columnOf[d.a], columnOf[d.b]});
        } else {
            std::cerr << "Left out "
                      << DerivedName(d.kind, "port " + std::to_string(d.a + 1), "port " + std::to_string(d.b + 1))
                      << ": a meter of it is missing." << std::endl;
        }
    }
    options.derived = derived;

    const bool ownFiles = record.raw || record.stats || record.both;
    const std::filesystem::path folder = std::filesystem::path(combined.file).parent_path();
    std::vector<CombinedMeter> columns;
    for (Meter* m : meters) {
        MeterSession& session = m->cli.Meter();
        const bool energy = session.State().energyMode != 0;
        columns.push_back({m->name, energy ? "J" : "W"});
        OutputOptions outputs;
        outputs.socketPortName = m->port;
        outputs.web = web.server;
        (void)session.SetOutputs(MakeOutputs(outputs)).get();
        if (!ownFiles) continue;
        m->dataFile = (folder / DataFileNameOf(m->name)).string();
        session.ApplySampling(*RecordSampling(record, energy));
        const Status started = session.StartRecording(m->dataFile, RecordKind(record));
        if (!started.ok()) {
            std::cerr << MessageForTerminal(started.error().text) << std::endl;
            return 1;
        }
    }

    StderrNotifier notifier(meters.front()->cli.Notices());
    CombinedRecording recording(notifier, options);
    if (const Status started = recording.Start(combined.file, columns); !started.ok()) {
        std::cerr << MessageForTerminal(started.error().text) << std::endl;
        return 1;
    }
    for (std::size_t i = 0; i < meters.size(); ++i) recording.Attach(i, meters[i]->cli.Meter());
    // Each meter's own limits, once its own recording runs.
    for (Meter* m : meters) {
        if (const Status armed = alarms.Arm(m->cli.Meter(), m->name, m->port); !armed.ok()) {
            std::cerr << MessageForTerminal(armed.error().text) << std::endl;
            return 1;
        }
    }

    const std::optional<Clock::time_point> deadline =
        record.seconds > 0 ? std::optional(Clock::now() + milliseconds(static_cast<long long>(record.seconds * 1000)))
                           : std::nullopt;
    ProgressLine line;
    const auto running = [&] {
        alarms.Tend(line);
        if (alarms.EndNow() || StopRequested() || (deadline && Clock::now() >= *deadline)) return false;
        if (ownFiles && OwnRecordingsEnded(meters)) return false;
        return std::ranges::any_of(meters, [](const Meter* m) { return !m->gaveUp; });
    };
    while (running()) {
        for (Meter* m : meters) WatchMeter(*m, record.reconnect, line);
        line.Show(Progress(recording, meters));
        PauseUnlessStopped(kRefresh);
    }
    recording.Stop();
    line.Show(Progress(recording, meters), true);
    line.Finish();

    bool whole = !someMissing;
    for (Meter* m : meters) {
        MeterSession& session = m->cli.Meter();
        session.StopRecording();
        std::cout << m->name << " on " << ForTerminal(m->port) << ": " << session.Readings() << " readings";
        if (!m->dataFile.empty()) std::cout << ", data file " << ForTerminal(m->dataFile);
        std::cout << std::endl;
        const Status fault = session.Engine().RecordingFault();
        if (!fault.ok()) std::cerr << MessageForTerminal(fault.error().text) << std::endl;
        whole = whole && fault.ok() && session.IsConnected() && !session.AwaitingMeter();
    }
    std::cout << "Combined file " << ForTerminal(combined.file) << ": " << recording.Rows() << " rows" << std::endl;
    const Status fault = recording.Fault();
    if (!fault.ok()) std::cerr << MessageForTerminal(fault.error().text) << std::endl;
    alarms.Finish(line);
    if (alarms.EndNow()) return kAlarmExitStatus;
    return whole && fault.ok() ? 0 : 1;
}

}  // namespace corvane::cli
