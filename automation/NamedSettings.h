#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "protocol/DeviceState.h"
#include "protocol/MeterCommand.h"
#include "protocol/MeterCommands.h"
#include "session/MeterExchanges.h"

namespace corvane {

// The meter's settings by the names `corvane-cli set` and the automation
// socket share ("wavelength", "offset", "energy", "zero", ...), with the
// rules for their values: a number as the number dialog takes it, on or off
// (or nothing, to turn it over) for a toggle, nothing for "zero".

enum class SettingKind { Number, Toggle, Wavelength, Zero };

struct NamedSetting {
    SettingKind kind = SettingKind::Number;
    std::string_view menuText;                        // how the desktop program's menus name it
    MeterCommand (*numberCommand)(float) = nullptr;   // for a Number
    bool (*available)(const DeviceState&) = nullptr;  // nothing: always, while connected
    MeterToggle toggle = MeterToggle::EnergyMode;     // for a Toggle
};

// Every setting by its name, in name order.
const std::map<std::string, NamedSetting>& NamedSettings();

// A setting and a value that passed the rules of its kind.
struct SettingRequest {
    std::string name;
    NamedSetting setting;
    std::optional<float> number;  // a Number or a Wavelength
    std::optional<bool> wanted;   // a Toggle: on or off; nothing turns it over
};

// Checks a setting's name and its value as typed ("" for none). NotFound for
// a name that is no setting; Refused, with the text to show, for a value the
// setting does not take ("Please enter a number.", "\"zero\" takes no value.").
Result<SettingRequest> TakeSetting(const std::string& name, const std::string& value);

// What the request sends to a meter in `state`: the commands in order (none
// when a toggle already is as wanted, or zero in energy mode). Refused, with
// the text to show, when the connected head has no such setting or its
// wavelength menu has no such wavelength.
Result<std::vector<MeterCommand>> PlannedCommands(const SettingRequest& request, const DeviceState& state);

// Sends the request through the session's exchanges (with their
// follow-ups), inside a job on the session's worker (MeterSession::Run):
// the checks of PlannedCommands against the meter's state first, then the
// exchanges' own failures (a time-out, a refusal by the meter).
Status ApplySetting(MeterExchanges& session, const SettingRequest& request);

// The setting as it now stands, for the user: "Wavelength: 1064 nm",
// "Energy mode: on", "Zero offset: done".
std::string SettingSummary(const std::string& name, const DeviceState& state);

}  // namespace corvane
