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
#include "gui/app/UserMessages.h"
#include "gui/app/WaitCursor.h"
#include "gui/dialogs/NumberDialog.h"
#include "gui/windows/MainWindow.h"
#include "session/MeterSession.h"
#include "ui/CommandRules.h"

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
    const bool powerInDbm = parts_.session.Snapshot().view.powerInDbm != 0;
    for (int commandId : kBuilt) {
        const CommandUiState rule = RuleFor(commandId, state, connected, powerInDbm);
        QAction* action = Action(commandId);
        action->setEnabled(rule.enabled);
        if (rule.checked && action->isCheckable()) action->setChecked(*rule.checked);
    }
}

void MainWindow::RunSettingsCommand(int commandId) {
    // A failed send has told the user itself (a time-out, a lost device).
    switch (commandId) {
        case id::kNone: {
            WaitCursor wait;
            (void)parts_.session.Send(NoneCommands());
            break;
        }
        case id::kWatt: SetPowerInDbm(false); break;
        case id::kDbm: SetPowerInDbm(true); break;
        case id::kEnergyMode: {
            // The session rebuilds the menu through settingsChanged(true).
            WaitCursor wait;
            (void)parts_.session.Toggle(MeterToggle::EnergyMode);
            break;
        }
        case id::kAnticipation: (void)parts_.session.Toggle(MeterToggle::Anticipation); break;
        case id::kAttenuator: (void)parts_.session.Toggle(MeterToggle::Attenuator); break;
        case id::kZeroOffsetMenu:
        case id::kZeroOffsetToolBar: {
            WaitCursor wait;
            (void)parts_.session.ZeroOffset();
            break;
        }
        case id::kAboutDevice: ShowAboutDevice(); break;
        default: AskNumberAndSend(commandId); break;
    }
    UpdateCommandStates();
}

void MainWindow::AskNumberAndSend(int commandId) {
    const std::optional<NumberPrompt> prompt = NumberPromptFor(commandId, parts_.session.State());
    if (!prompt) return;
    // The wait cursor covers the send only: the dialog is the user's to answer.
    NumberDialog dialog(parts_.messages, this);
    dialog.SetCaption(FromUiText(prompt->caption));
    dialog.SetNumber(prompt->startValue);
    if (dialog.exec() != QDialog::Accepted) return;
    const std::optional<MeterCommand> command = NumberCommandFor(commandId, dialog.Number());
    if (!command) return;
    std::optional<WaitCursor> wait;
    if (prompt->showsWaitCursor) wait.emplace();
    (void)parts_.session.Send(*command);
}

// The power unit lives in the program only: nothing goes to the meter.
void MainWindow::SetPowerInDbm(bool dbm) {
    ViewChoices view = parts_.session.Snapshot().view;
    view.powerInDbm = dbm ? 1 : 0;
    parts_.session.Engine().SetView(view);
}

void MainWindow::ShowAboutDevice() {
    Result<std::string> version = [this] {
        WaitCursor wait;
        return parts_.session.AboutDevice();
    }();
    // A failure has been told by the session; the box shows after the wait.
    // The meter's text is 8-bit (Windows-1252).
    if (version.ok()) {
        parts_.messages.Captioned(this, FromUiText(kAboutDeviceCaption),
                                  FromMessageText(ToUtf8FromWindows1252(version.value())));
    }
}

}  // namespace corvane
