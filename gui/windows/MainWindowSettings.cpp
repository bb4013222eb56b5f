// The frame's meter-settings commands: the user corrections, the power unit,
// the meter's toggles, the number commands, Zero Offset and About Device.
// Each goes through the session; the menus show the result through the
// commands' rules, never through the click itself.

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include <QAction>
#include <QMenu>

#include "base/Windows1252Text.h"
#include "gui/app/OnUiThread.h"
#include "gui/app/UserMessages.h"
#include "gui/dialogs/NumberDialog.h"
#include "gui/windows/MainWindow.h"
#include "presentation/CommandRules.h"
#include "session/MeterSession.h"

namespace corvane {
namespace {

namespace id = settings_command;

// The commands built here whose items carry a check mark.
constexpr std::array kCheckable{id::kNone, id::kOffset,     id::kMultiplier,   id::kWatt,
                                id::kDbm,  id::kEnergyMode, id::kAnticipation, id::kAttenuator};

// Every command built here, the tool-bar button included, for the rules.
constexpr std::array kBuilt{
    id::kNone,           id::kOffset,         id::kMultiplier,        id::kWatt,       id::kDbm,
    id::kEnergyMode,     id::kTrigLevel,      id::kAnticipation,      id::kAttenuator, id::kMaxAnalogOut,
    id::kAnalogOutDelay, id::kZeroOffsetMenu, id::kZeroOffsetToolBar, id::kAboutDevice};

}  // namespace

QAction* MainWindow::AddSettingsCommand(QMenu* menu, int commandId) {
    const SettingsCommandInfo* info = FindSettingsCommand(commandId);
    QAction* action = AddCommand(menu, commandId, FromUiText(info->menuText));
    if (std::find(kCheckable.begin(), kCheckable.end(), commandId) != kCheckable.end()) {
        action->setCheckable(true);
        // Qt flips a checkable item's mark on every click; here only the
        // meter's state moves it (the rule), so the click's flip is undone
        // before the command runs.
        connect(action, &QAction::triggered, this, [this, action, commandId](bool checked) {
            action->setChecked(!checked);
            RunSettingsCommand(commandId);
        });
    } else {
        connect(action, &QAction::triggered, this, [this, commandId] { RunSettingsCommand(commandId); });
    }
    return action;
}

void MainWindow::AddSettingsItems(QMenu* settings) {
    QMenu* corrections = settings->addMenu(QStringLiteral("Corrections"));
    for (int commandId : {id::kNone, id::kOffset, id::kMultiplier}) AddSettingsCommand(corrections, commandId);
    QMenu* powerUnit = settings->addMenu(QStringLiteral("Power Unit"));
    for (int commandId : {id::kWatt, id::kDbm}) AddSettingsCommand(powerUnit, commandId);
    for (int commandId : {id::kEnergyMode, id::kTrigLevel, id::kAnticipation, id::kAttenuator, id::kMaxAnalogOut,
                          id::kAnalogOutDelay}) {
        AddSettingsCommand(settings, commandId);
    }
    for (QMenu* menu : {corrections, powerUnit}) {
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::UpdateCommandStates);
    }
}

void MainWindow::UpdateSettingsCommands(const DeviceState& state, bool connected) {
    const bool powerInDbm = Session().Snapshot().view.powerInDbm != 0;
    for (int commandId : kBuilt) {
        const CommandUiState rule = RuleFor(commandId, state, connected, powerInDbm);
        QAction* action = Action(commandId);
        action->setEnabled(rule.enabled);
        if (rule.checked && action->isCheckable()) action->setChecked(*rule.checked);
    }
}

void MainWindow::RunSettingsCommand(int commandId) {
    // Each goes to the session's worker; the commands that talk to the meter
    // stay disabled until it has ended. A failed send has told the user
    // itself (a time-out, a lost device).
    switch (commandId) {
        case id::kNone: (void)Session().Send(NoneCommands(), RefreshWhenDone()); break;
        case id::kWatt: SetPowerInDbm(false); break;
        case id::kDbm: SetPowerInDbm(true); break;
        // The session rebuilds the menu through settingsChanged(true).
        case id::kEnergyMode: (void)Session().Toggle(MeterToggle::EnergyMode, RefreshWhenDone()); break;
        case id::kAnticipation: (void)Session().Toggle(MeterToggle::Anticipation, RefreshWhenDone()); break;
        case id::kAttenuator: (void)Session().Toggle(MeterToggle::Attenuator, RefreshWhenDone()); break;
        case id::kZeroOffsetMenu:
        case id::kZeroOffsetToolBar: (void)Session().ZeroOffset(RefreshWhenDone()); break;
        case id::kAboutDevice: ShowAboutDevice(); break;
        default: AskNumberAndSend(commandId); break;
    }
    UpdateCommandStates();
}

void MainWindow::AskNumberAndSend(int commandId) {
    const std::optional<NumberPrompt> prompt = NumberPromptFor(commandId, Session().State());
    if (!prompt) return;
    NumberDialog dialog(parts_.messages, this);
    dialog.SetCaption(FromUiText(prompt->caption));
    dialog.SetNumber(prompt->startValue);
    if (dialog.exec() != QDialog::Accepted) return;
    const std::optional<MeterCommand> command = NumberCommandFor(commandId, dialog.Number());
    if (!command) return;
    (void)Session().Send(*command, RefreshWhenDone());
}

// The power unit lives in the program only: nothing goes to the meter.
void MainWindow::SetPowerInDbm(bool dbm) {
    ViewChoices view = Session().Snapshot().view;
    view.powerInDbm = dbm ? 1 : 0;
    Session().SetView(view);
}

void MainWindow::ShowAboutDevice() {
    // The box shows when the meter has answered; a failure has been told by
    // the session. The meter's text is 8-bit (Windows-1252).
    (void)Session().AboutDevice(OnUiThread<std::string>(this, [this](const Result<std::string>& version) {
        UpdateCommandStates();
        if (version.ok()) {
            parts_.messages.Captioned(this, FromUiText(kAboutDeviceCaption),
                                      FromMessageText(ToUtf8FromWindows1252(version.value())));
        }
    }));
}

}  // namespace corvane
