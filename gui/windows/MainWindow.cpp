#include "gui/windows/MainWindow.h"

#include <optional>

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>
#include <QWindowStateChangeEvent>

#include "gui/app/DesktopNotifications.h"
#include "gui/app/OnUiThread.h"
#include "gui/app/QtSessionObserver.h"
#include "gui/app/UserMessages.h"
#include "gui/app/WindowNotifier.h"
#include "gui/dialogs/AboutDialog.h"
#include "gui/dialogs/NumberDialog.h"
#include "gui/dialogs/PortDialog.h"
#include "gui/dialogs/SendCommandDialog.h"
#include "gui/menus/ToolBarIcons.h"
#include "gui/menus/WavelengthPopups.h"
#include "gui/windows/DataSamplingWindow.h"
#include "gui/windows/MainView.h"
#include "gui/windows/MeterPanel.h"
#include "gui/windows/StatisticsWindow.h"
#include "gui/windows/TogetherGraphWindow.h"
#include "gui/windows/WindowPlacement.h"
#include "presentation/CurveSample.h"
#include "presentation/PromptLabels.h"
#include "presentation/RecordingPane.h"
#include "presentation/WavelengthMenus.h"
#include "session/CombinedRecording.h"
#include "session/LatestReadings.h"
#include "session/MeterSession.h"

namespace corvane {

MainWindow::MainWindow(const FrameParts& parts, QWidget* parent)
    : QMainWindow(parent), parts_(parts), latest_(std::make_unique<LatestReadings>()) {
    setWindowIcon(ApplicationIcon());
    place_ = new OuterPlacement(*this);
    allMeters_ = std::make_unique<TogetherGraphWindow>([this] { return TogetherCurves(); }, parts_.messages);
    allMeters_->SetHome(
        [this](const QSize& size) { return BesideFrameOnItsScreen(place_->Outer(), size, 0).topLeft(); });
    setCentralWidget(&AddPanel(parts_.session, parts_.observer).View());
    portDialog_ = new PortDialog(parts_.messages, this);
    wavelengths_ = new WavelengthPopups(this);
    connect(wavelengths_, &WavelengthPopups::presetChosen, this, &MainWindow::SendWavelength);
    connect(wavelengths_, &WavelengthPopups::customChosen, this, &MainWindow::EnterCustomWavelength);

    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    RebuildMenu();

    frameTimer_.setInterval(300);
    connect(&frameTimer_, &QTimer::timeout, this, &MainWindow::OnFrameTimer);
    updateTimer_.setInterval(200);
    connect(&updateTimer_, &QTimer::timeout, this, &MainWindow::UpdateCommandStates);
    updateTimer_.start();

    RestoreWebSharing();
    ConfigureOutputs();
    resize(420, 320);
    UpdateCommandStates();
}

MainWindow::~MainWindow() {
    // Normally the window was closed first; if not, the sessions are told to
    // end here (their owner waits for them), and nothing they say shows.
    for (const std::unique_ptr<MeterPanel>& panel : panels_) {
        panel->Observer().SetParentWindow(nullptr);
        if (!closing_) panel->Session().Shutdown();
    }
}

MeterSession& MainWindow::Session() const { return Panel().Session(); }

QString MainWindow::LastTypedPortPath() const { return portDialog_->TypedPath(); }

void MainWindow::SetLastTypedPortPath(const QString& path) { portDialog_->SetTypedPath(path); }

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
    QMenu* display = bar->addMenu(QStringLiteral("Display"));
    AddDisplayItems(display);
    AddDerivedItems(display);
    settingsMenu_ = bar->addMenu(QStringLiteral("Settings"));
    AddDataSamplingItem(settingsMenu_);
    AddSettingsItems(settingsMenu_);
    AddLayoutItems(settingsMenu_);
    settingsMenu_->addSeparator();
    AddAlarmItems(settingsMenu_);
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
    communication->addSeparator();
    connect(AddCommand(communication, FrameCommand::AddMeter, QStringLiteral("Add Meter...")), &QAction::triggered,
            this, &MainWindow::AddMeterFromMenu);
    connect(AddCommand(communication, FrameCommand::RemoveMeter, QStringLiteral("Remove Meter")), &QAction::triggered,
            this, &MainWindow::RemoveMeter);
    AddSettingsCommand(ctrl, SettingsCommand::ZeroOffsetMenu);
    AddRecordingItems(ctrl);
    AddCombinedRecordingItems(ctrl);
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
            // The wavelength pane holds the longest wavelength a head gives.
            const QString widest = pane == 2 ? QStringLiteral("99999 nm") : label->text();
            const int width = label->fontMetrics().horizontalAdvance(widest) + 8;
            label->setMinimumWidth(width);
            label->setAlignment(Qt::AlignCenter);
            statusBar()->addPermanentWidget(label);
        }
        panes_.push_back(label);
    }
    // The recording's progress, beside the connection where the eye looks
    // first; cut short at its end (the file's name) rather than crowding out
    // the other panes, its tool tip the whole path.
    auto* progress = new QLabel(this);
    progress->setObjectName(QStringLiteral("recordingPane"));
    statusBar()->insertPermanentWidget(1, progress);  // index 0 is the connection pane
    panes_.push_back(progress);
}

QString MainWindow::PaneText(int pane) const {
    const QLabel* label = panes_.at(static_cast<std::size_t>(pane));
    // The shared panes may show their text cut short; their names keep it whole.
    const bool shared = label == panes_[0] || label == panes_[4];
    return shared && !label->accessibleName().isEmpty() ? label->accessibleName() : label->text();
}

void MainWindow::UpdateCommandStates() {
    const bool connected = Session().IsConnected();
    const bool busy = Session().CommandInFlight();
    // What would talk to the meter waits until the command on its way has
    // ended; everything else (windows, recording, files) stays at hand.
    const bool canTalk = connected && !busy;
    // While the meter is awaited, Disconnect is how the user stops waiting.
    const bool awaiting = Session().AwaitingMeter();
    for (FrameCommand command : {FrameCommand::Connect, FrameCommand::AutoConnect}) {
        Action(command)->setEnabled(!connected && !awaiting && !busy);
    }
    Action(FrameCommand::Disconnect)->setEnabled(canTalk || awaiting);
    Action(FrameCommand::AddMeter)->setEnabled(CanAddMeter());
    Action(FrameCommand::RemoveMeter)->setEnabled(panels_.size() > 1 && !closing_);
    const DeviceState state = Session().State();
    wavelengths_->UpdateItems(state, canTalk);
    UpdateSettingsCommands(state, canTalk);
    UpdateRecordingCommands(state, connected);
    UpdateDisplayCommands(state, connected, canTalk);
    UpdateLayoutCommands(connected, canTalk);
    UpdateTogetherCommands();
    UpdatePanes();
    for (const std::unique_ptr<MeterPanel>& panel : panels_) panel->ShowBusy(panel->Session().CommandInFlight());
    NameToolWindows();
}

void MainWindow::UpdatePanes() {
    const bool connected = Session().IsConnected();
    const DeviceState state = Session().State();
    const QString connection =
        Session().AwaitingMeter()
            ? ReconnectingText(Panel())
            : QString::fromStdString(ConnectionPaneText(connected, Panel().Connection().clock.ConnectedSeconds()));
    panes_[1]->setText(connected && state.attenuator == 1 ? QStringLiteral("ATT") : QString());
    panes_[2]->setText(connected && state.wavelength > 0 ? QStringLiteral("%1 nm").arg(state.wavelength) : QString());
    const EngineSnapshot snapshot = Session().Snapshot();
    const bool combinedRecording = combined_ != nullptr && combined_->Running();
    panes_[3]->setText(snapshot.Recording() || combinedRecording ? QStringLiteral("REC") : QString());
    const Status fault = Session().Engine().RecordingFault();
    const std::uint32_t now = Session().Ticks().Now();
    QString progress = QString::fromStdString(RecordingPaneText(snapshot, now, fault));
    QString brief = QString::fromStdString(RecordingPaneText(snapshot, now, fault, true));
    if (const long dropped = Session().DroppedLines(); dropped > 0) {
        const QString garbled = dropped == 1 ? QStringLiteral("1 garbled line dropped")
                                             : QStringLiteral("%1 garbled lines dropped").arg(dropped);
        for (QString* text : {&progress, &brief})
            *text = text->isEmpty() ? garbled : *text + QStringLiteral(" \u00B7 ") + garbled;
    }
    FollowRecording(snapshot);
    ShowSharedPanes(connection, progress, brief);
}

// The connection and the progress share what the fixed panes ("ATT", the
// wavelength, "REC") leave, so that those are never cut. The progress comes
// first, in brief when the whole text does not fit and cut at its end when
// the brief one does not either; the connection takes what is left, nothing
// when that is too little for a word. A pane's accessible name keeps its
// text whole, the progress pane's tool tip the file's path.
void MainWindow::ShowSharedPanes(const QString& connection, const QString& progress, const QString& brief) {
    const QFontMetrics metrics = panes_[4]->fontMetrics();
    int room = statusBar()->width() - 32;  // the margins and the size grip
    for (std::size_t fixed = 1; fixed < 4; ++fixed) room -= panes_[fixed]->minimumWidth() + 8;
    room = std::max(room, 80);
    QString shown = progress;
    if (metrics.horizontalAdvance(shown) > room) shown = metrics.elidedText(brief, Qt::ElideRight, room);
    const int left = room - (shown.isEmpty() ? 0 : metrics.horizontalAdvance(shown) + 8);
    panes_[0]->setText(left < 40 ? QString() : metrics.elidedText(connection, Qt::ElideRight, left));
    panes_[0]->setAccessibleName(connection);
    panes_[4]->setText(shown);
    panes_[4]->setAccessibleName(progress);
}

void MainWindow::OnFrameTimer() {
    for (const std::unique_ptr<MeterPanel>& panel : panels_)
        panel->Connection().clock.Tick(panel->Session().Ticks().Now());
    UpdatePanes();
}

// ---- the wavelength popups -------------------------------------------------

void MainWindow::KeepWavelengthMenu(int position) {
    for (int p = 0; p < 3; ++p) settingsMenu_->removeAction(wavelengths_->Popup(p)->menuAction());
    const QList<QAction*> rest = settingsMenu_->actions();
    settingsMenu_->insertMenu(rest.isEmpty() ? nullptr : rest.first(), wavelengths_->Popup(position));
}

void MainWindow::RebuildMenu() {
    KeepWavelengthMenu(WavelengthMenuPosition(Session().State().headVersion));
    menuBar()->update();
}

// What a command to the meter asks of the frame: the commands that talk to
// the meter are disabled at once, and enabled again when it has ended. A
// failure has been told by the session itself (a time-out, a lost device).
Completion<void> MainWindow::RefreshWhenDone() {
    return OnUiThread<void>(this, [this](const Status&) { UpdateCommandStates(); });
}

// A time-out or a lost meter has told the user itself; the menus follow
// the meter's answers.
Completion<int> MainWindow::RebuildWhenLayoutApplied() {
    return OnUiThread<int>(this, [this](const Result<int>&) {
        RebuildMenu();
        UpdateCommandStates();
    });
}

void MainWindow::SendWavelength(int nm) {
    (void)Session().Send(WavelengthCommand(nm), RefreshWhenDone());
    UpdateCommandStates();
}

void MainWindow::EnterCustomWavelength(int commandId) {
    // The wait cursor covers the send only: the dialog and its refusal are
    // the user's to answer.
    NumberDialog dialog(parts_.messages, this);
    dialog.SetCaption(FromUiText(kCustomWavelengthCaption));
    dialog.SetPrompt(FromUiText(CustomWavelengthLabel(commandId, Session().State())));
    dialog.SetNumber(CustomWavelengthStartValue(commandId, Session().State()));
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
    (void)Session().Send(command, RefreshWhenDone());
    UpdateCommandStates();
}

// ---- small commands -----------------------------------------------------------

void MainWindow::SendSerialCommand() {
    SendCommandDialog dialog(Session(), this);
    dialog.exec();
}

void MainWindow::ShowAbout() {
    AboutDialog dialog(this);
    dialog.exec();
}

// ---- tool windows follow the frame ------------------------------------------------

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        for (const std::unique_ptr<MeterPanel>& panel : panels_) {
            if (isMinimized()) panel->HideToolWindows();
            else if (change->oldState() & Qt::WindowMinimized) panel->RestoreToolWindows();
        }
        if (allMeters_->IsShown() && isMinimized()) allMeters_->HideKeepingShown();
        else if (allMeters_->IsShown() && (change->oldState() & Qt::WindowMinimized)) allMeters_->Show(true);
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // Bring the shown tool windows back above the frame, leaving the
        // focus where the user clicked.
        for (const std::unique_ptr<MeterPanel>& panel : panels_) panel->RaiseToolWindows();
        if (allMeters_->IsShown()) {
            allMeters_->show();
            allMeters_->raise();
        }
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (sessionEnded_) {
        QMainWindow::closeEvent(event);
        return;
    }
    // Gone for the user at once; each session lets its command in flight end
    // (its reply or its time-out), says "*CSU" and closes the port, and when
    // the last has, the window closes for good. Nothing shows from here on.
    event->ignore();
    if (closing_) return;
    closing_ = true;
    emit closing();  // the windows are still where the user left them
    StopCombinedRecording();
    for (const std::unique_ptr<MeterPanel>& panel : panels_) {
        panel->Observer().SetParentWindow(nullptr);
        panel->HideAllToolWindows();
        if (panel->Connection().lostMeterBox != nullptr) panel->Connection().lostMeterBox->close();
    }
    allMeters_->hide();
    hide();
    auto running = std::make_shared<std::size_t>(panels_.size());
    for (const std::unique_ptr<MeterPanel>& panel : panels_) {
        panel->Session().Shutdown(OnUiThread(this, [this, running] {
            if (--*running > 0) return;
            sessionEnded_ = true;
            close();
            emit sessionEnded();
        }));
    }
}

}  // namespace corvane
