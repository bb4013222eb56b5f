// The frame's meter-settings commands: the user corrections, the power unit,
// the meter's toggles, the number commands, Zero Offset, About Device and
// Send Serial Command.
// Each goes through the session; the menus show the result through the
// commands' rules, never through the click itself.

#include <optional>

#include <QAction>
#include <QMenu>
#include <QStatusBar>

#include "base/Windows1252Text.h"
#include "gui/app/OnUiThread.h"
#include "gui/app/UserMessages.h"
#include "gui/dialogs/NumberDialog.h"
#include "gui/windows/MainWindow.h"
#include "presentation/CommandFeedback.h"
#include "presentation/CommandRules.h"
#include "presentation/PromptLabels.h"
#include "session/MeterSession.h"

namespace corvane {

QAction* MainWindow::AddSettingsCommand(QMenu* menu, SettingsCommand command) {
    const SettingsCommandDescriptor& descriptor = Describe(command);
    QAction* action = AddCommand(menu, command, FromUiText(descriptor.caption));
    if (descriptor.checkable) {
        action->setCheckable(true);
        // Qt flips a checkable item's mark on every click; here only the
        // meter's state moves it (the rule), so the click's flip is undone
        // before the command runs.
        connect(action, &QAction::triggered, this, [this, action, command](bool checked) {
            action->setChecked(!checked);
            RunSettingsCommand(command);
        });
    } else {
        connect(action, &QAction::triggered, this, [this, command] { RunSettingsCommand(command); });
    }
    return action;
}

void MainWindow::AddSettingsItems(QMenu* settings) {
    QMenu* corrections = settings->addMenu(QStringLiteral("Corrections"));
    for (SettingsCommand command : {SettingsCommand::None, SettingsCommand::Offset, SettingsCommand::Multiplier}) {
        AddSettingsCommand(corrections, command);
    }
    QMenu* powerUnit = settings->addMenu(QStringLiteral("Power Unit"));
    for (SettingsCommand command : {SettingsCommand::Watt, SettingsCommand::Dbm})
        AddSettingsCommand(powerUnit, command);
    for (SettingsCommand command :
         {SettingsCommand::EnergyMode, SettingsCommand::TrigLevel, SettingsCommand::Anticipation,
          SettingsCommand::Attenuator, SettingsCommand::MaxAnalogOut, SettingsCommand::AnalogOutDelay}) {
        AddSettingsCommand(settings, command);
    }
    for (QMenu* menu : {corrections, powerUnit}) {
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::UpdateCommandStates);
    }
}

void MainWindow::UpdateSettingsCommands(const DeviceState& state, bool connected) {
    const bool powerInDbm = Session().Snapshot().view.powerInDbm != 0;
    // The meter-settings group: the items above, Zero Offset (menu item and
    // button), About Device and Send Serial Command.
    for (SettingsCommand command : CommandsOf(CommandGroup::MeterSettings)) {
        const CommandUiState rule = Describe(command).rule(state, connected, powerInDbm);
        QAction* action = Action(command);
        action->setEnabled(rule.enabled);
        if (rule.checked && action->isCheckable()) action->setChecked(*rule.checked);
    }
}

void MainWindow::RunSettingsCommand(SettingsCommand command) {
    // Each goes to the session's worker; the commands that talk to the meter
    // stay disabled until it has ended. A failed send has told the user
    // itself (a time-out, a lost device).
    switch (command) {
        case SettingsCommand::None: (void)Session().Send(NoneCommands(), RefreshWhenDone()); break;
        case SettingsCommand::Watt: SetPowerInDbm(false); break;
        case SettingsCommand::Dbm: SetPowerInDbm(true); break;
        // The session rebuilds the menu through settingsChanged(true).
        case SettingsCommand::EnergyMode: ToggleSetting(MeterToggle::EnergyMode); break;
        case SettingsCommand::Anticipation: ToggleSetting(MeterToggle::Anticipation); break;
        case SettingsCommand::Attenuator: ToggleSetting(MeterToggle::Attenuator); break;
        case SettingsCommand::ZeroOffsetMenu:
        case SettingsCommand::ZeroOffsetToolBar: (void)Session().ZeroOffset(SayWhenDone(ZeroOffsetFeedback)); break;
        case SettingsCommand::AboutDevice: ShowAboutDevice(); break;
        case SettingsCommand::SendSerialCommand: SendSerialCommand(); break;
        default: AskNumberAndSend(command); break;
    }
    UpdateCommandStates();
}

void MainWindow::AskNumberAndSend(SettingsCommand command) {
    const std::optional<NumberPrompt>& prompt = Describe(command).numberPrompt;
    if (!prompt) return;
    NumberDialog dialog(parts_.messages, this);
    dialog.SetCaption(FromUiText(prompt->caption));
    dialog.SetPrompt(FromUiText(NumberPromptLabel(*prompt, Session().State())));
    dialog.SetNumber(prompt->StartValue(Session().State()));
    if (dialog.exec() != QDialog::Accepted) return;
    (void)Session().Send(prompt->command(dialog.Number()),
                         SayWhenDone([prompt = *prompt](const Status& sent) { return NumberFeedback(prompt, sent); }));
}

// The way the toggle turns is the other state of the meter's as it stands
// now; the head's name in `before` says who lacks a mode.
void MainWindow::ToggleSetting(MeterToggle toggle) {
    const DeviceState before = Session().State();
    const bool turningOn = !IsOn(toggle, before);
    (void)Session().Toggle(toggle, SayWhenDone([toggle, turningOn, before](const Status& outcome) {
                               return ToggleFeedback(toggle, turningOn, before, outcome);
                           }));
}

Completion<void> MainWindow::SayWhenDone(std::function<CommandFeedback(const Status&)> feedback) {
    return OnUiThread<void>(this, [this, feedback = std::move(feedback)](const Status& outcome) {
        UpdateCommandStates();
        Say(feedback(outcome));
    });
}

void MainWindow::Say(const CommandFeedback& feedback) {
    if (feedback.text.empty()) return;
    const QString text = FromMessageText(feedback.text);
    statusBar()->showMessage(text, 10000);
    if (feedback.warning) parts_.messages.Warning(this, text);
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
