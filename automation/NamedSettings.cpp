/*
 * Turns a setting's name and typed value into a checked SettingRequest (TakeSetting), then into
 * the commands it needs for the current DeviceState (PlannedCommands). ApplySetting repeats those
 * checks and sends the request through the session by kind. The NamedSettings table ties each name
 * to its kind, menu text, command builder, availability test and toggle. SettingSummary reads the
 * resulting state back as text.
 */
#include "automation/NamedSettings.h"

#include "base/ClassicLocale.h"
#include "base/Windows1252Text.h"
#include "presentation/NumberEntry.h"
#include "presentation/WavelengthMenus.h"

namespace corvane {
namespace {

std::optional<bool> ParseOnOff(const std::string& value) {
    // Only these four exact spellings are taken. "On" or "yes" give nullopt, and TakeSetting then
    // refuses.
    if (value == "on" || value == "1") return true;
    if (value == "off" || value == "0") return false;
    return std::nullopt;
}

// The "*PWC" command for a typed wavelength, by the menu the head has. Every
// custom entry is held to the range of the first popup's, also on the 3003
// head, whose own custom entry sends any number.
Result<MeterCommand> WavelengthFor(float typed, const DeviceState& state) {
    // Menu position 1 offers only presets. The typed number goes through TruncateToInt and must
    // equal a preset that WavelengthItemRule enables for this state; otherwise the request is
    // refused.
    if (WavelengthMenuPosition(state.headVersion) == 1) {
        const int nm = TruncateToInt(typed);
        for (const WavelengthItem& item : WavelengthPresets(1)) {
            if (item.wavelengthNm == nm && WavelengthItemRule(item, state, true).enabled) return WavelengthCommand(nm);
        }
        return Fail(Failure::Refused, std::string(kWavelengthNotAvailableMessage));
    }
    // Any other menu takes a custom value, held to the range CustomWavelengthWithRangeCheck
    // applies. Its message is the refusal text.
    const CustomWavelengthOutcome outcome = CustomWavelengthWithRangeCheck(typed);
    if (!outcome.command) return Fail(Failure::Refused, outcome.message);
    return *outcome.command;
}

Status CheckAvailable(const SettingRequest& request, const DeviceState& state) {
    // A setting without an availability test counts as available in every state.
    if (!request.setting.available || request.setting.available(state)) return Success();
    return Fail(Failure::Refused, "\"" + std::string(request.setting.menuText) +
                                      "\" is not available for the connected head (" +
                                      ToUtf8FromWindows1252(state.detectorName) + ").");
}

}  // namespace

const std::map<std::string, NamedSetting>& NamedSettings() {
    // A function-local static, built on the first call. std::map keeps the keys sorted, which
    // gives the name order the header promises.
    static const std::map<std::string, NamedSetting> kSettings = {
        {"wavelength", {SettingKind::Wavelength, "Wavelength"}},
        {"offset", {SettingKind::Number, "Offset", OffsetCommand}},
        {"multiplier", {SettingKind::Number, "Multiplier", MultiplierCommand}},
        {"trig", {SettingKind::Number, "Trig Level...", TrigLevelCommand, TakesTriggerLevel}},
        {"analog-range", {SettingKind::Number, "Max Analog Out Range...", MaxAnalogOutCommand}},
        {"analog-delay", {SettingKind::Number, "Analog Out Delay...", AnalogOutDelayCommand}},
        {"energy", {SettingKind::Toggle, "Energy Mode", nullptr, HasEnergyMode, MeterToggle::EnergyMode}},
        {"anticipation", {SettingKind::Toggle, "Anticipation", nullptr, HasAnticipation, MeterToggle::Anticipation}},
        {"attenuator", {SettingKind::Toggle, "Attenuator", nullptr, HasAttenuator, MeterToggle::Attenuator}},
        {"zero", {SettingKind::Zero, "Zero Offset"}},
    };
    return kSettings;
}

Result<SettingRequest> TakeSetting(const std::string& name, const std::string& value) {
    const auto found = NamedSettings().find(name);
    if (found == NamedSettings().end()) return Fail(Failure::NotFound, "Unknown setting \"" + name + "\".");
    SettingRequest request{name, found->second, std::nullopt, std::nullopt};
    switch (request.setting.kind) {
        case SettingKind::Number:
        case SettingKind::Wavelength: {
            // As the number dialog takes it: a number the meter's commands can carry.
            const Result<float> typed = TakeNumberEntry(value);
            // A value that is no number is refused with TakeNumberEntry's own error, unchanged.
            if (!typed.ok()) return typed.error();
            request.number = typed.value();
            break;
        }
        case SettingKind::Toggle:
            // An empty value leaves wanted unset, which later means the toggle is turned over.
            if (!value.empty()) {
                request.wanted = ParseOnOff(value);
                if (!request.wanted) return Fail(Failure::Refused, "\"" + name + "\" takes on or off.");
            }
            break;
        case SettingKind::Zero:
            if (!value.empty()) return Fail(Failure::Refused, "\"" + name + "\" takes no value.");
            break;
    }
    return request;
}

Result<std::vector<MeterCommand>> PlannedCommands(const SettingRequest& request, const DeviceState& state) {
    // Availability is checked here rather than in TakeSetting because it depends on the connected
    // head.
    if (const Status available = CheckAvailable(request, state); !available.ok()) return available.error();
    switch (request.setting.kind) {
        // TakeSetting sets number for every Number and Wavelength request, and this dereference
        // relies on that.
        case SettingKind::Number: return std::vector{request.setting.numberCommand(*request.number)};
        case SettingKind::Wavelength: {
            Result<MeterCommand> command = WavelengthFor(*request.number, state);
            if (!command.ok()) return command.error();
            return std::vector{std::move(command).value()};
        }
        case SettingKind::Toggle: {
            const MeterToggle toggle = request.setting.toggle;
            // An explicit wish that is already met sends nothing. For example, wanted on while
            // IsOn reports on gives an empty list, but no wish always plans the toggle.
            if (request.wanted && *request.wanted == IsOn(toggle, state)) return std::vector<MeterCommand>{};
            return ToggleCommands(toggle, state);
        }
        case SettingKind::Zero: {
            const ZeroOffsetPlan plan = ZeroOffsetAction(state);
            // ZeroOffsetAction may plan no command, as in energy mode, and then the plan is empty.
            if (!plan.command) return std::vector<MeterCommand>{};
            return std::vector{*plan.command};
        }
    }
    // Reached only if kind holds a value outside the enum.
    return Fail(Failure::CallerMistake, "Unknown kind of setting.");
}

Status ApplySetting(MeterExchanges& session, const SettingRequest& request) {
    // Planning here runs the same checks as PlannedCommands. Only Number and Wavelength send the
    // planned list as it is; Zero and Toggle go through the session's own calls with their
    // follow-ups.
    const Result<std::vector<MeterCommand>> planned = PlannedCommands(request, session.State());
    if (!planned.ok()) return planned.error();
    switch (request.setting.kind) {
        case SettingKind::Number:
        case SettingKind::Wavelength: return session.Send(planned.value());
        case SettingKind::Zero: return session.ZeroOffset();
        case SettingKind::Toggle: {
            const MeterToggle toggle = request.setting.toggle;
            // With no wish the session turns the toggle over; with one, SetToggle sets it to that
            // state.
            return request.wanted ? session.SetToggle(toggle, *request.wanted) : session.Toggle(toggle);
        }
    }
    return Fail(Failure::CallerMistake, "Unknown kind of setting.");
}

std::string SettingSummary(const std::string& name, const DeviceState& s) {
    auto number = [](float value) { return FormatNumberEntry(value); };
    auto onOff = [](int flag) { return std::string(flag != 0 ? "on" : "off"); };
    if (name == "wavelength") return "Wavelength: " + std::to_string(s.wavelength) + " nm";
    if (name == "offset") return "Offset: " + number(s.userOffset);
    if (name == "multiplier") return "Multiplier: " + number(s.userMultiplier);
    if (name == "trig") return "Trig level: " + number(s.triggerLevel);
    if (name == "analog-range") return "Max analog out range: " + number(s.maxAnalogOutput);
    if (name == "analog-delay") return "Analog out delay: " + std::to_string(s.analogOutDelay) + " s";
    if (name == "energy") return "Energy mode: " + onOff(s.energyMode);
    if (name == "anticipation") return "Anticipation: " + onOff(s.anticipation);
    if (name == "attenuator") return "Attenuator: " + onOff(s.attenuator);
    // Any name not matched above falls through to here, including "zero".
    return "Zero offset: done";
}

}  // namespace corvane
