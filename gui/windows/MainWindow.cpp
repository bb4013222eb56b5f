#include "gui/windows/MainWindow.h"

#include <optional>

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QWindowStateChangeEvent>

#include "gui/app/OnUiThread.h"
#include "gui/app/QtSessionObserver.h"
#include "gui/app/UserMessages.h"
#include "gui/dialogs/AboutDialog.h"
#include "gui/dialogs/NumberDialog.h"
#include "gui/dialogs/PortDialog.h"
#include "gui/dialogs/SendCommandDialog.h"
#include "gui/menus/ToolBarIcons.h"
#include "gui/menus/WavelengthPopups.h"
#include "gui/windows/DataSamplingWindow.h"
#include "gui/windows/DistributionWindow.h"
#include "gui/windows/MainView.h"
#include "gui/windows/NeedleWindow.h"
#include "gui/windows/StatisticsWindow.h"
#include "gui/windows/StatusWindow.h"
#include "gui/windows/TimeGraphWindow.h"
#include "gui/windows/ToolWindow.h"
#include "gui/windows/WindowPlacement.h"
#include "presentation/RecordingPane.h"
#include "presentation/WavelengthMenus.h"
#include "session/MeterSession.h"

namespace corvane {

MainWindow::MainWindow(const FrameParts& parts, QWidget* parent) : QMainWindow(parent), parts_(parts) {
    setWindowIcon(ApplicationIcon());
    place_ = new OuterPlacement(*this);
    view_ = new MainView(parts_.session, this);
    setCentralWidget(view_);
    connect(view_, &MainView::titleChanged, this, &QWidget::setWindowTitle);
    view_->SetConnectionTitle(QStringLiteral("No Comm"));
    portDialog_ = new PortDialog(parts_.messages, this);
    wavelengths_ = new WavelengthPopups(this);
    connect(wavelengths_, &WavelengthPopups::presetChosen, this, &MainWindow::SendWavelength);
    connect(wavelengths_, &WavelengthPopups::customChosen, this, &MainWindow::EnterCustomWavelength);
    CreateToolWindows();

    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    RebuildMenu();

    frameTimer_.setInterval(300);
    connect(&frameTimer_, &QTimer::timeout, this, &MainWindow::OnFrameTimer);
    updateTimer_.setInterval(200);
    connect(&updateTimer_, &QTimer::timeout, this, &MainWindow::UpdateCommandStates);
    updateTimer_.start();

    QtSessionObserver& observer = parts_.observer;
    observer.SetParentWindow(this);
    connect(&observer, &QtSessionObserver::settingsChanged, this, [this](bool rebuildMenus) {
        if (rebuildMenus) RebuildMenu();
        UpdateCommandStates();
    });
    connect(&observer, &QtSessionObserver::connected, this, &MainWindow::OnConnected);
    connect(&observer, &QtSessionObserver::deviceLost, this, &MainWindow::OnDeviceLost);
    connect(&observer, &QtSessionObserver::outputNews, this,
            [this](const QString& text) { statusBar()->showMessage(text, 10000); });
    ConfigureOutputs();
    resize(420, 320);
    UpdateCommandStates();
}

MainWindow::~MainWindow() {
    // Normally the window was closed first; if not, the session is told to
    // end here (its owner waits for it), and nothing it says shows.
    parts_.observer.SetParentWindow(nullptr);
    if (!closing_) parts_.session.Shutdown();
}

QAction* MainWindow::AddCommand(QMenu* menu, MenuCommand command, const QString& text) {
    QAction* action = menu->addAction(text);
    actions_[command] = action;
    return action;
}

QAction* MainWindow::Action(MenuCommand command) const {
    const auto found = actions_.find(command);
    return found == actions_.end() ? nullptr : found->second;
}

void MainWindow::BuildMenus() {
    QMenuBar* bar = menuBar();
    AddDisplayItems(bar->addMenu(QStringLiteral("Display")));
    settingsMenu_ = bar->addMenu(QStringLiteral("Settings"));
    AddDataSamplingItem(settingsMenu_);
    AddSettingsItems(settingsMenu_);
    AddLayoutItems(settingsMenu_);
    settingsMenu_->addSeparator();
    AddSharingItems(settingsMenu_);

    QMenu* ctrl = bar->addMenu(QStringLiteral("Ctrl"));
    QMenu* communication = ctrl->addMenu(QStringLiteral("Communication"));
    connect(AddCommand(communication, FrameCommand::AutoConnect, QStringLiteral("Auto Connect...")),
            &QAction::triggered, this, &MainWindow::AutoConnect);
    communication->addSeparator();
    connect(AddCommand(communication, FrameCommand::Connect, QStringLiteral("Connect...")), &QAction::triggered, this,
            &MainWindow::Connect);
    connect(AddCommand(communication, FrameCommand::Disconnect, QStringLiteral("Disconnect...")), &QAction::triggered,
            this, &MainWindow::Disconnect);
    AddSettingsCommand(ctrl, SettingsCommand::ZeroOffsetMenu);
    AddRecordingItems(ctrl);
    AddStatisticsItems(ctrl);
    AddSettingsCommand(ctrl, SettingsCommand::SendSerialCommand);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    connect(AddCommand(help, FrameCommand::AboutApplication, QStringLiteral("&About Application...")),
            &QAction::triggered, this, &MainWindow::ShowAbout);
    AddSettingsCommand(help, SettingsCommand::AboutDevice);

    for (QMenu* menu : {settingsMenu_, ctrl, communication, help}) {
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::UpdateCommandStates);
    }
    for (int position = 0; position < 3; ++position) {
        connect(wavelengths_->Popup(position), &QMenu::aboutToShow, this, &MainWindow::UpdateCommandStates);
    }
}

void MainWindow::BuildToolBar() {
    toolBar_ = addToolBar(QStringLiteral("Tool bar"));
    toolBar_->setIconSize(QSize(kToolBarImageSize, kToolBarImageSize));
    struct Button {
        std::optional<MenuCommand> menuCommand;  // the menu item whose action the button shares; none: its own
        MenuCommand buttonCommand;               // the button's own command
        ToolBarImage image;
        const char* tip;
        bool separatorAfter = false;
    };
    const Button buttons[] = {
        {SettingsCommand::ZeroOffsetMenu, SettingsCommand::ZeroOffsetToolBar, ToolBarImage::ZeroOffset,
         "Take the present reading as the meter's zero", true},
        {FrameCommand::ShowHistogram, FrameCommand::HistogramButton, ToolBarImage::Histogram,
         "Show the reading against time"},
        {FrameCommand::ShowNeedle, FrameCommand::NeedleButton, ToolBarImage::Needle, "Show the tuning needle"},
        {FrameCommand::ShowStatistics, FrameCommand::StatisticsButton, ToolBarImage::Statistics, "Show the statistics",
         true},
        {std::nullopt, FrameCommand::StatusButton, ToolBarImage::StatusReport, "Show the meter's settings"},
        {FrameCommand::ShowDataSampling, FrameCommand::DataSamplingButton, ToolBarImage::DataSampling,
         "Choose how readings are sampled and recorded", true},
        {FrameCommand::AutoConnect, FrameCommand::AutoConnect, ToolBarImage::AutoConnect,
         "Find the meter on any serial port and connect"},
        {FrameCommand::Connect, FrameCommand::ConnectButton, ToolBarImage::Connect,
         "Connect to the meter on a serial port"},
        {FrameCommand::Disconnect, FrameCommand::DisconnectButton, ToolBarImage::Disconnect,
         "Disconnect from the meter"},
    };
    // A button and its menu item are one action: one command, one rule.
    for (const Button& button : buttons) {
        QAction* action = button.menuCommand ? Action(*button.menuCommand) : new QAction(this);
        action->setIcon(ToolBarIcon(button.image));
        action->setToolTip(QString::fromUtf8(button.tip));
        toolBar_->addAction(action);
        actions_[button.buttonCommand] = action;
        if (button.separatorAfter) toolBar_->addSeparator();
    }
    // The status button shows the window as it stands, without asking the meter.
    connect(Action(FrameCommand::StatusButton), &QAction::triggered, this, [this] { ShowStatus(false); });
}

void MainWindow::BuildStatusBar() {
    const char* initial[] = {"Disconnected", "ATT", "nm", "REC"};
    for (int pane = 0; pane < 4; ++pane) {
        auto* label = new QLabel(QString::fromLatin1(initial[pane]), this);
        if (pane == 0) {
            statusBar()->addWidget(label, 1);
        } else {
            const int width = pane == 2 ? 40 : label->fontMetrics().horizontalAdvance(label->text()) + 8;
            label->setMinimumWidth(width);
            label->setAlignment(Qt::AlignCenter);
            statusBar()->addPermanentWidget(label);
        }
        panes_.push_back(label);
    }
    // The recording's progress, beside the connection where the eye looks first.
    auto* progress = new QLabel(this);
    statusBar()->insertPermanentWidget(1, progress);  // index 0 is the connection pane
    panes_.push_back(progress);
}

QString MainWindow::PaneText(int pane) const { return panes_.at(static_cast<std::size_t>(pane))->text(); }

void MainWindow::UpdateCommandStates() {
    const bool connected = parts_.session.IsConnected();
    const bool busy = parts_.session.CommandInFlight();
    // What would talk to the meter waits until the command on its way has
    // ended; everything else (windows, recording, files) stays at hand.
    const bool canTalk = connected && !busy;
    // While the meter is awaited, Disconnect is how the user stops waiting.
    const bool awaiting = parts_.session.AwaitingMeter();
    for (FrameCommand command : {FrameCommand::Connect, FrameCommand::AutoConnect}) {
        Action(command)->setEnabled(!connected && !awaiting && !busy);
    }
    Action(FrameCommand::Disconnect)->setEnabled(canTalk || awaiting);
    const DeviceState state = parts_.session.State();
    wavelengths_->UpdateItems(state, canTalk);
    UpdateSettingsCommands(state, canTalk);
    UpdateRecordingCommands(state, connected);
    UpdateDisplayCommands(state, connected, canTalk);
    UpdateLayoutCommands(connected, canTalk);
    UpdatePanes();
    ShowMeterBusy(busy);
}

void MainWindow::ShowMeterBusy(bool busy) {
    if (busy) {
        view_->setCursor(Qt::WaitCursor);
    } else {
        view_->unsetCursor();
    }
}

void MainWindow::UpdatePanes() {
    const bool connected = parts_.session.IsConnected();
    const DeviceState state = parts_.session.State();
    panes_[0]->setText(parts_.session.AwaitingMeter()
                           ? ReconnectingText()
                           : QString::fromStdString(ConnectionPaneText(connected, clock_.ConnectedSeconds())));
    panes_[1]->setText(connected && state.attenuator == 1 ? QStringLiteral("ATT") : QString());
    panes_[2]->setText(connected && state.wavelength > 0 ? QStringLiteral("%1 nm").arg(state.wavelength) : QString());
    const EngineSnapshot snapshot = parts_.session.Snapshot();
    panes_[3]->setText(snapshot.Recording() ? QStringLiteral("REC") : QString());
    QString progress = QString::fromStdString(
        RecordingPaneText(snapshot, parts_.session.Ticks().Now(), parts_.session.Engine().RecordingFault()));
    if (const long dropped = parts_.session.DroppedLines(); dropped > 0) {
        const QString garbled = dropped == 1 ? QStringLiteral("1 garbled line dropped")
                                             : QStringLiteral("%1 garbled lines dropped").arg(dropped);
        progress = progress.isEmpty() ? garbled : progress + QStringLiteral(" \u00B7 ") + garbled;
    }
    panes_[4]->setText(progress);
}

void MainWindow::OnFrameTimer() {
    clock_.Tick(parts_.session.Ticks().Now());
    UpdatePanes();
}

// ---- the wavelength popups -------------------------------------------------

void MainWindow::KeepWavelengthMenu(int position) {
    for (int p = 0; p < 3; ++p) settingsMenu_->removeAction(wavelengths_->Popup(p)->menuAction());
    const QList<QAction*> rest = settingsMenu_->actions();
    settingsMenu_->insertMenu(rest.isEmpty() ? nullptr : rest.first(), wavelengths_->Popup(position));
}

void MainWindow::RebuildMenu() {
    KeepWavelengthMenu(WavelengthMenuPosition(parts_.session.State().headVersion));
    menuBar()->update();
}

// What a command to the meter asks of the frame: the commands that talk to
// the meter are disabled at once, and enabled again when it has ended. A
// failure has been told by the session itself (a time-out, a lost device).
Completion<void> MainWindow::RefreshWhenDone() {
    return OnUiThread<void>(this, [this](const Status&) { UpdateCommandStates(); });
}

void MainWindow::SendWavelength(int nm) {
    (void)parts_.session.Send(WavelengthCommand(nm), RefreshWhenDone());
    UpdateCommandStates();
}

void MainWindow::EnterCustomWavelength(int commandId) {
    // The wait cursor covers the send only: the dialog and its refusal are
    // the user's to answer.
    NumberDialog dialog(parts_.messages, this);
    dialog.SetCaption(FromUiText(kCustomWavelengthCaption));
    dialog.SetNumber(CustomWavelengthStartValue(commandId, parts_.session.State()));
    if (dialog.exec() != QDialog::Accepted) return;
    MeterCommand command;
    if (commandId == kCustomWavelengthCommandId) {
        const CustomWavelengthOutcome outcome = CustomWavelengthWithRangeCheck(dialog.Number());
        if (!outcome.command) {
            parts_.messages.Message(this, QString::fromStdString(outcome.message));
            return;
        }
        command = *outcome.command;
    } else {
        command = CustomWavelengthWithoutRangeCheck(dialog.Number());
    }
    (void)parts_.session.Send(command, RefreshWhenDone());
    UpdateCommandStates();
}

// ---- small commands -----------------------------------------------------------

void MainWindow::SendSerialCommand() {
    SendCommandDialog dialog(parts_.session, this);
    dialog.exec();
}

void MainWindow::ShowAbout() {
    AboutDialog dialog(this);
    dialog.exec();
}

// ---- tool windows follow the frame ------------------------------------------------

void MainWindow::HideToolWindows() {
    for (ToolWindow* window : toolWindows_) {
        if (window->IsShown()) window->HideKeepingShown();
    }
}

void MainWindow::RestoreToolWindows() {
    for (ToolWindow* window : toolWindows_) {
        if (window->IsShown()) window->Show(true);
    }
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if (isMinimized()) HideToolWindows();
        else if (change->oldState() & Qt::WindowMinimized) RestoreToolWindows();
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // Bring the shown tool windows back above the frame, leaving the
        // focus where the user clicked.
        for (ToolWindow* window : toolWindows_) {
            if (window->IsShown()) {
                window->show();
                window->raise();
            }
        }
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (sessionEnded_) {
        QMainWindow::closeEvent(event);
        return;
    }
    // Gone for the user at once; the session lets its command in flight end
    // (its reply or its time-out), says "*CSU" and closes the port, and then
    // the window closes for good. Nothing shows from here on.
    event->ignore();
    if (closing_) return;
    closing_ = true;
    parts_.observer.SetParentWindow(nullptr);
    for (ToolWindow* window : toolWindows_) window->hide();
    hide();
    parts_.session.Shutdown(OnUiThread(this, [this] {
        sessionEnded_ = true;
        close();
        emit sessionEnded();
    }));
}

}  // namespace corvane
