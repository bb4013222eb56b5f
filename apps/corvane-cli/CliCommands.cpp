#include "apps/corvane-cli/CliCommands.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <optional>
#include <thread>

#include "apps/corvane-cli/DeviceStateJson.h"
#include "apps/corvane-cli/ProgressLine.h"
#include "apps/corvane-cli/StopSignal.h"
#include "apps/corvane-cli/TerminalText.h"
#include "ui/MainViewText.h"
#include "base/ClassicLocale.h"
#include "serial/PortList.h"
#include "protocol/PortProbe.h"
#include "measure/Reports.h"
#include "files/LayoutRecord.h"
#include "ui/NumberEntry.h"
#include "ui/CommandRules.h"
#include "ui/WavelengthMenus.h"

namespace corvane::cli {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kRefresh{300};

// Sleeps for about `time`, waking early on Ctrl-C.
void Pause(milliseconds time) {
    const auto end = Clock::now() + time;
    while (!StopRequested() && Clock::now() < end) std::this_thread::sleep_for(milliseconds(20));
}

std::optional<Clock::time_point> DeadlineAfter(double seconds) {
    if (seconds <= 0) return std::nullopt;
    return Clock::now() + milliseconds(static_cast<long long>(seconds * 1000));
}

bool Expired(const std::optional<Clock::time_point>& deadline) {
    return deadline && Clock::now() >= *deadline;
}

std::string LatestReading(CliSession& session) {
    const EngineSnapshot snapshot = session.Engine().Snapshot();
    const DeviceState state = session.Link().State();
    const MainViewText text = FormatMainView({snapshot.rawValue, snapshot.energyMode, snapshot.view.powerInDbm,
                                              snapshot.view.viewAutoScale, snapshot.view.viewScaleIndex,
                                              state.userMultiplier, state.userOffset});
    return ForTerminal(text.value + text.unit);
}

bool Send(CliSession& session, const MeterCommand& command) {
    return session.Link().Send(command.text, milliseconds(command.timeoutMs)) == 1;
}

bool SendAll(CliSession& session, const std::vector<MeterCommand>& commands) {
    for (const MeterCommand& command : commands) {
        if (!Send(session, command)) return false;
    }
    return true;
}

// ---- record ----------------------------------------------------------------

std::optional<int> PeriodUnitIndex(const std::string& unit) {
    static const std::map<std::string, int> kUnits = {{"s", 0}, {"min", 1}, {"h", 2}, {"d", 3}, {"w", 4}};
    const auto found = kUnits.find(unit);
    if (found == kUnits.end()) return std::nullopt;
    return found->second;
}

RecordingKind KindOf(const RecordOptions& options) {
    if (options.both || (options.raw && options.stats)) return RecordingKind::Both;
    return options.raw ? RecordingKind::Raw : RecordingKind::Statistics;
}

std::string RecordProgress(CliSession& session, const RecordOptions& options) {
    const EngineSnapshot s = session.Engine().Snapshot();
    const int current = s.acquisition.periodsDone + 1;
    std::string period = "period " + std::to_string(options.periods > 0 ? std::min(current, options.periods) : current);
    period += options.periods > 0 ? " of " + std::to_string(options.periods) : " (continuous)";
    return period + ", " + std::to_string(session.Readings()) + " readings, latest " + LatestReading(session);
}

// ---- set --------------------------------------------------------------------

struct SettingEntry {
    int commandId;
    bool takesNumber;   // otherwise an optional on/off or nothing
};

const std::map<std::string, SettingEntry>& Settings() {
    namespace id = settings_command;
    static const std::map<std::string, SettingEntry> kSettings = {
        {"wavelength", {kCustomWavelengthCommandId, true}},
        {"offset", {id::kOffset, true}},
        {"multiplier", {id::kMultiplier, true}},
        {"trig", {id::kTrigLevel, true}},
        {"analog-range", {id::kMaxAnalogOut, true}},
        {"analog-delay", {id::kAnalogOutDelay, true}},
        {"energy", {id::kEnergyMode, false}},
        {"anticipation", {id::kAnticipation, false}},
        {"attenuator", {id::kAttenuator, false}},
        {"zero", {id::kZeroOffsetMenu, false}},
    };
    return kSettings;
}

std::optional<bool> ParseOnOff(const std::string& value) {
    if (value == "on" || value == "1") return true;
    if (value == "off" || value == "0") return false;
    return std::nullopt;
}

// The "*PWC" command for a typed wavelength, by the menu the head has.
std::optional<MeterCommand> WavelengthFor(float typed, const DeviceState& state) {
    switch (WavelengthMenuPosition(state.headVersion)) {
        case 1: {
            const int nm = TruncateToInt(typed);
            for (const WavelengthItem& item : WavelengthPresets(1)) {
                if (item.wavelengthNm == nm && WavelengthItemRule(item, state, true).enabled) {
                    return WavelengthCommand(nm);
                }
            }
            std::cerr << kWavelengthNotAvailableMessage << std::endl;
            return std::nullopt;
        }
        case 2:
            return CustomWavelengthWithoutRangeCheck(typed);
        default: {
            const CustomWavelengthOutcome outcome = CustomWavelengthWithRangeCheck(typed);
            if (!outcome.command) std::cerr << outcome.message << std::endl;
            return outcome.command;
        }
    }
}

bool ToggleFlag(int commandId, const DeviceState& s) {
    namespace id = settings_command;
    if (commandId == id::kEnergyMode) return s.energyMode != 0;
    if (commandId == id::kAnticipation) return s.anticipation != 0;
    return s.attenuator != 0;
}

std::vector<MeterCommand> ToggleCommands(int commandId, const DeviceState& s) {
    namespace id = settings_command;
    if (commandId == id::kEnergyMode) return {EnergyModeToggleCommand(s)};
    if (commandId == id::kAnticipation) return {AnticipationToggleCommand(s)};
    return AttenuatorToggleCommands(s);
}

std::string SettingSummary(const std::string& setting, const DeviceState& s) {
    auto number = [](float value) { return FormatNumberEntry(value); };
    auto onOff = [](int flag) { return std::string(flag != 0 ? "on" : "off"); };
    if (setting == "wavelength") return "Wavelength: " + std::to_string(s.wavelength) + " nm";
    if (setting == "offset") return "Offset: " + number(s.userOffset);
    if (setting == "multiplier") return "Multiplier: " + number(s.userMultiplier);
    if (setting == "trig") return "Trig level: " + number(s.triggerLevel);
    if (setting == "analog-range") return "Max analog out range: " + number(s.maxAnalogOutput);
    if (setting == "analog-delay") return "Analog out delay: " + std::to_string(s.analogOutDelay) + " s";
    if (setting == "energy") return "Energy mode: " + onOff(s.energyMode);
    if (setting == "anticipation") return "Anticipation: " + onOff(s.anticipation);
    if (setting == "attenuator") return "Attenuator: " + onOff(s.attenuator);
    return "Zero offset: done";
}

int ApplySetting(CliSession& session, const std::string& setting, const SettingEntry& entry, std::optional<float> number,
                 std::optional<bool> wanted) {
    namespace id = settings_command;
    const DeviceState state = session.Link().State();
    const int commandId = entry.commandId;
    if (commandId != kCustomWavelengthCommandId && !RuleFor(commandId, state, true, false).enabled) {
        const SettingsCommandInfo* info = FindSettingsCommand(commandId);
        std::cerr << "\"" << (info ? info->menuText : setting) << "\" is not available for the connected head ("
                  << ForTerminal(state.detectorName) << ")." << std::endl;
        return 1;
    }
    std::vector<MeterCommand> commands;
    if (commandId == kCustomWavelengthCommandId) {
        const std::optional<MeterCommand> command = WavelengthFor(*number, state);
        if (!command) return 1;
        commands.push_back(*command);
    } else if (entry.takesNumber) {
        commands.push_back(*NumberCommandFor(commandId, *number));
    } else if (commandId == id::kZeroOffsetMenu) {
        const ZeroOffsetPlan plan = ZeroOffsetAction(state);
        if (plan.feedZeroReading) session.Engine().NewValue(0.0f);
        if (plan.command) commands.push_back(*plan.command);
    } else if (!wanted || *wanted != ToggleFlag(commandId, state)) {
        commands = ToggleCommands(commandId, state);
    }
    if (!SendAll(session, commands)) return 1;
    if (commandId == id::kAttenuator && !commands.empty()) session.Link().QueryDeviceInfo();
    std::cout << SettingSummary(setting, session.Link().State()) << std::endl;
    return session.Notices().Warnings() > 0 ? 1 : 0;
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
    const int found = FindMeter(candidates, [](const std::string& name) { std::cerr << "Probing " << name << std::endl; });
    if (found < 0) {
        std::cout << "No device found" << std::endl;
        return 1;
    }
    std::cout << "Device found: " << candidates[static_cast<std::size_t>(found)] << std::endl;
    return 0;
}

int RunStatus(const ConnectOptions& connect, bool json) {
    CliSession session;
    if (!session.Connect(connect)) return 1;
    const DeviceState state = session.Link().State();
    if (json) {
        std::cout << DeviceStateJson(state) << std::endl;
    } else {
        std::cout << ForTerminal(StatusReport(state, session.Engine().Snapshot().view)) << std::flush;
    }
    return 0;
}

int RunWatch(const ConnectOptions& connect, const WatchOptions& options) {
    CliSession session;
    if (!session.Connect(connect)) return 1;
    ViewChoices view;
    view.viewScaleIndex = options.scale;
    view.viewAutoScale = options.scale < 0 ? 1 : 0;
    view.powerInDbm = options.dbm ? 1 : 0;
    session.Engine().SetView(view);
    const auto deadline = DeadlineAfter(options.seconds);
    ProgressLine line;
    auto running = [&] { return !StopRequested() && !Expired(deadline) && session.Link().IsConnected(); };
    while (running() && session.Readings() == 0) Pause(milliseconds(20));   // nothing to show yet
    while (running()) {
        line.Show(LatestReading(session));
        Pause(kRefresh);
    }
    if (session.Readings() > 0) line.Show(LatestReading(session), true);
    line.Finish();
    return session.Link().IsConnected() ? 0 : 1;
}

int RunRecord(const ConnectOptions& connect, const RecordOptions& options) {
    const std::optional<int> unit = PeriodUnitIndex(options.unit);
    if (!unit) {
        std::cerr << "--unit takes s, min, h, d or w." << std::endl;
        return 2;
    }
    CliSession session;
    if (!session.Connect(connect)) return 1;
    const bool energy = session.Link().State().energyMode != 0;
    SamplingSettings sampling;
    sampling.sampleRate = options.rate;
    sampling.periodValue = options.period;
    sampling.periodUnit = energy ? 5 : *unit;   // an energy head counts its periods in pulses
    sampling.totalMode = options.periods > 0 ? 1 : 0;
    sampling.totalValue = options.periods > 0 ? options.periods : 1;
    sampling.timeStamp = options.timestamps ? 1 : 0;
    session.Engine().ApplySampling(sampling);
    session.Engine().StartSaving(options.file, KindOf(options));

    const auto deadline = DeadlineAfter(options.seconds);
    ProgressLine line;
    while (!StopRequested() && !Expired(deadline) && session.Link().IsConnected() &&
           session.Engine().Snapshot().Recording()) {
        line.Show(RecordProgress(session, options));
        Pause(kRefresh);
    }
    line.Show(RecordProgress(session, options), true);
    line.Finish();
    if (session.Engine().Snapshot().Recording()) session.Engine().StopSaving();
    std::cout << ForTerminal(StatisticsReport(session.Engine().RefreshStatisticsProgress())) << std::flush;
    const std::string fault = session.Engine().RecordingFault();
    if (!fault.empty()) std::cerr << ForTerminal(fault) << std::endl;
    return fault.empty() && session.Link().IsConnected() ? 0 : 1;
}

int RunSet(const ConnectOptions& connect, const std::string& setting, const std::string& value) {
    const auto found = Settings().find(setting);
    if (found == Settings().end()) {
        std::cerr << "Unknown setting \"" << setting << "\"; see --help." << std::endl;
        return 2;
    }
    const SettingEntry& entry = found->second;
    std::optional<float> number;
    std::optional<bool> wanted;
    if (entry.takesNumber) {
        number = ParseNumberEntry(value);
        if (!number) {
            std::cerr << kPleaseEnterANumber << std::endl;
            return 2;
        }
    } else if (!value.empty()) {
        wanted = ParseOnOff(value);
        if (!wanted || setting == "zero") {
            std::cerr << "\"" << setting << "\" takes " << (setting == "zero" ? "no value." : "on or off.") << std::endl;
            return 2;
        }
    }
    CliSession session;
    if (!session.Connect(connect)) return 1;
    return ApplySetting(session, setting, entry, number, wanted);
}

int RunSend(const ConnectOptions& connect, const std::string& text) {
    CliSession session;
    if (!session.Connect(connect)) return 1;
    // The answer is read here, not dispatched: stop the pump first.
    session.Link().StopPump();
    SerialPort& port = session.Link().Port();
    port.WriteString(text);
    std::string answer;
    const auto end = Clock::now() + milliseconds(1000);
    while (Clock::now() < end && !StopRequested()) {
        char buffer[1000];
        const int remaining = static_cast<int>(std::chrono::duration_cast<milliseconds>(end - Clock::now()).count());
        const int n = port.ReadData(buffer, sizeof buffer, std::max(remaining, 0));
        if (n > 0) answer.append(buffer, static_cast<std::size_t>(n));
        if (n < 0) break;
    }
    std::cout << ForTerminal(answer) << std::flush;
    return 0;
}

int RunApply(const ConnectOptions& connect, const std::string& file) {
    const LayoutReadResult read = ReadLayoutRecord(file);
    if (!read.record) {
        std::cerr << read.error << std::endl;
        return 1;
    }
    CliSession session;
    if (!session.Connect(connect)) return 1;
    MeterLink& link = session.Link();
    link.SetSuppressWarnings(true);
    int sent = 0;
    for (const MeterCommand& command : ReloadCommands(*read.record)) {
        if (!link.IsConnected()) break;
        sent += Send(session, command) ? 1 : 0;
    }
    if (link.IsConnected()) link.QueryDeviceInfo();
    link.SetSuppressWarnings(false);
    if (!link.IsConnected()) return 1;
    std::cout << "Sent " << sent << " settings to the meter." << std::endl;
    return 0;
}

int RunInspect(const std::string& file) {
    const LayoutReadResult read = ReadLayoutRecord(file);
    if (!read.record) {
        std::cerr << read.error << std::endl;
        return 1;
    }
    const LayoutRecord& r = *read.record;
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
    return 0;
}

}  // namespace corvane::cli
