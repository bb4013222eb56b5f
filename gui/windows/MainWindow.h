#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QDBusConnection>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include "files/LayoutRecord.h"
#include "measure/DerivedReading.h"
#include "presentation/CommandIds.h"
#include "session/MeterSession.h"

class QGridLayout;
class QSettings;
class QToolBar;

namespace corvane {

class CombinedRecording;
class DesktopNotifications;
struct CommandFeedback;
class DerivedView;
struct DerivedShown;
struct DeviceState;
class LatestReadings;
struct CurveSample;
class TogetherGraphWindow;
class WebServer;
struct MeterSetup;
struct SetupMeter;
class MainView;
class MeterSession;
class PortDialog;
class QtSessionObserver;
class MeterPanel;
class OuterPlacement;
class UserMessages;
class WavelengthPopups;
class WindowNotifier;

// A command of the frame's menus and tool bar, of either kind; the frame
// keeps the action of each.
using MenuCommand = std::variant<SettingsCommand, FrameCommand>;

// What a settings file is chosen for.
enum class SettingsFileUse { Save, Load };

// The most meters one window shows, and the most derived readings.
inline constexpr std::size_t kMaxMeters = 8;
inline constexpr std::size_t kMaxDerivedReadings = 8;

// A meter's session and its observer, made by the front end for "Add
// Meter...".
struct MeterParts {
    MeterSession& session;
    QtSessionObserver& observer;
};

// What the frame works with; all of it outlives the frame. The session and
// its observer are the first meter's, shown in the frame's first panel.
// The front end makes the session and observer of every further meter
// (newMeter; none: no more can be had) and owns them; a session outlives
// its panel, and once a removed meter's session has ended (its "*CSU" said)
// the frame hands it back (meterEnded, on the UI thread), so that the front
// end may let it go. Without newMeter the frame shows one meter.
struct FrameParts {
    MeterSession& session;
    QtSessionObserver& observer;
    UserMessages& messages;
    std::function<std::optional<MeterParts>()> newMeter = {};
    std::function<void(MeterSession&)> meterEnded = {};
};

// The main window: menus, tool bar and status bar, routed to the meter
// panel in focus (its session, main view and tool windows); connecting and
// disconnecting; adding and removing meters (up to kMaxMeters, each a panel
// of its own); the wavelength popups; the meter-settings, recording and
// statistics commands. With one meter its main view is the central widget;
// with several the views share the central area in a grid, the one in focus
// marked, and a click on a view moves the focus to its meter. The panels'
// tool windows follow the frame's minimising and restoring.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const FrameParts& parts, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The port the panel in focus connects to without asking (the command
    // line); empty: ask.
    void SetCommandLinePort(const QString& port);
    // A panel for one more meter, in focus, connected to the port without
    // asking (the command line's further ports) or, with an empty port, not
    // connected. Null when no more meter can be had (see kMaxMeters).
    MeterPanel* AddMeter(const QString& port);
    // "Remove Meter": the meter in focus goes (there is always one left).
    // Its windows close at once; its session ends on its own time ("*CSU").
    void RemoveMeter();
    // The meter panels in the order they were added, and the focus.
    std::size_t PanelCount() const { return panels_.size(); }
    MeterPanel& PanelAt(std::size_t index) const { return *panels_.at(index); }
    std::size_t FocusIndex() const { return focus_; }
    // The menus, the tool bar and the status bar act on the panel at index.
    void FocusPanel(std::size_t index);
    // Where "Add Meter..." asks for the new meter's port (empty: cancelled).
    // The port dialog unless set (tests answer without a dialog).
    void SetMeterPortChooser(std::function<QString()> chooser) { meterPortChooser_ = std::move(chooser); }

    // What the meters tell together (MainWindowTogether.cpp). A derived
    // reading of two meters (by their places among the panels) shows as a
    // view of its own after the meters' views; refused (false) for a meter
    // the window does not have, for one meter twice, and beyond
    // kMaxDerivedReadings. A meter removed takes its derived readings with it.
    bool AddDerivedReading(const DerivedReading& derived);
    void ClearDerivedReadings();
    const std::vector<DerivedReading>& DerivedReadings() const { return derived_; }
    // What the view of a derived reading shows now: its name and value, "—"
    // while a side has no reading of the last two intervals.
    DerivedShown DerivedShownAt(std::size_t index) const;
    DerivedView* DerivedViewAt(std::size_t index) const { return derivedViews_.at(index); }
    // Where "Derived Reading..." asks for the reading (none: cancelled). The
    // dialog unless set (tests answer without one).
    void SetDerivedReadingChooser(std::function<std::optional<DerivedReading>()> chooser);
    // The interval of the derived readings and of the combined file's rows.
    std::chrono::milliseconds TogetherInterval() const { return togetherInterval_; }
    void SetTogetherInterval(std::chrono::milliseconds interval) { togetherInterval_ = interval; }
    // The combined recording: one CSV file of every meter's readings, a row
    // per interval, then the derived readings. Refused when one runs or the
    // file is no place for it (see CombinedRecording::Start). Its file is
    // asked for by a save dialog unless a chooser is set.
    Status StartCombinedRecording(const QString& path);
    void StopCombinedRecording();
    const CombinedRecording* Combined() const;
    // The "All Meters" graph of "Display": every meter's curve and every
    // derived reading's on one time axis.
    TogetherGraphWindow& AllMeters() const { return *allMeters_; }
    void SetCombinedFileChooser(std::function<QString(const QString& proposed)> chooser);

    void Connect();
    void AutoConnect();
    void Disconnect();
    // Keeps the "Wavelength" popup that fits the head (by its version).
    void RebuildMenu();
    void KeepWavelengthMenu(int position);

    // Runs every command's enable and check rule and refreshes the panes.
    // While a command is on its way to the meter the commands that would
    // talk to it are disabled and the main view shows the wait cursor.
    void UpdateCommandStates();
    // The action of a command: its menu item, or the tool-bar button that
    // shares it. Null for a command the frame has not built.
    QAction* Action(MenuCommand command) const;
    QMenu* SettingsMenu() const { return settingsMenu_; }
    WavelengthPopups& Wavelengths() const { return *wavelengths_; }
    // The meter panel the menus, the tool bar and the status bar act on.
    MeterPanel& Panel() const { return *panels_[focus_]; }
    PortDialog& PortChooser() const { return *portDialog_; }
    // The device path last typed into the port dialog in this run (empty:
    // none); the dialog proposes it when it opens (it keeps it).
    QString LastTypedPortPath() const;
    void SetLastTypedPortPath(const QString& path);
    // The status bar's panes: 0 the connection, 1 "ATT", 2 the wavelength,
    // 3 "REC", 4 the recording's progress or why its file cannot be written
    // (0 and 4 whole: the panes may show them cut short).
    QString PaneText(int pane) const;

    // Where "Start Saving ..." asks for its data file, given the one it
    // proposes (a dated name in the folder used last); empty: cancelled. The
    // save dialog unless set (tests answer without a dialog).
    void SetDataFileChooser(std::function<QString(const QString& proposed)> chooser);
    // The folder the last recording went to (empty: none yet; the home
    // folder is proposed).
    QString LastDataFolder() const { return lastDataFolder_; }
    void SetLastDataFolder(const QString& folder) { lastDataFolder_ = folder; }

    // Where "Save Settings..." and "Load Settings..." ask for their file;
    // empty: cancelled. The file dialogs unless set (tests answer without one).
    void SetSettingsFileChooser(std::function<QString(SettingsFileUse)> chooser);
    // "Stability Report...": where it asks for the data file (given the one
    // it proposes; empty: cancelled) and how it opens the report written.
    // A file dialog and the user's browser unless set.
    void SetReportFileChooser(std::function<QString(const QString& proposed)> chooser);
    void SetReportOpener(std::function<void(const QString& reportPath)> opener);
    // The layout record of the frame and the panel in focus (the engine and
    // the tool windows), and the way back: the windows move and show or
    // hide, the engine takes its block, and a connected meter is brought to
    // the settings read.
    LayoutRecord StoreLayout() const;
    void LoadLayout(const LayoutRecord& record);
    // With several meters the settings files and the default layout hold a
    // set-up (MainWindowSetup.cpp): every meter's port, serial number and
    // layout record, the derived readings and the combined recording's
    // choices. Loading one makes the window's meters those of the set-up,
    // each awaited on its port until the meter of its serial number answers.
    MeterSetup StoreSetup() const;
    void LoadSetup(const MeterSetup& setup);
    // Start-up: loads the default layout file when there is one (an empty
    // file is skipped; one that cannot be read is reported and start-up goes
    // on). True when a layout was loaded. A default set-up of several meters
    // brings its meters unless the command line named a port: then the first
    // meter's layout alone is taken.
    bool RestoreDefaultLayout();

    // What the layout record cannot hold, in the user's settings: the
    // distribution window (its place, whether it is open, its span), the
    // time graph's span, the folder of the last recording and the port path
    // last typed; with windows, also where the main window and the other
    // tool windows are and which are open (for a user without a default
    // layout file). Stored when the user closes the window (see closing),
    // brought back at the next start.
    void RememberSetUp(QSettings& settings, bool withWindows) const;
    void RestoreRememberedSetUp(const QSettings& settings, bool withWindows);

    // A meter's alarms (MainWindowAlarms.cpp). Sets the panel's limits
    // (none: no alarms) and keeps them in the user's settings under the
    // meter's serial number, which a meter connecting without limits takes
    // again; refused as MeterSession::SetAlarmLimits refuses. A crossing and
    // its end are told in the status bar and by a desktop notification, a
    // crossing also by a sound when chosen; the title leads with an alarm in
    // force while it lasts ("ALARM: above 12.90 mW since 10:31:02 - ...").
    Status SetAlarmLimits(MeterPanel& panel, const std::optional<AlarmLimits>& limits);
    bool AlarmSound() const;
    void SetAlarmSound(bool on);
    // The notifications go to the session bus unless another is given first
    // (tests give a private one).
    void UseNotificationBus(const QDBusConnection& bus);
    DesktopNotifications& Notifications();

signals:
    // The user closed the window; the windows are still as the user left them.
    void closing();
    // The window was closed and its session has ended: the command in
    // flight ended, "*CSU" went out, the port is closed. The program quits.
    void sessionEnded();

protected:
    void changeEvent(QEvent* event) override;
    // A click on a meter's view (or the keyboard focus coming to it) moves
    // the focus to its panel.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Hides every window at once and lets the session end (see
    // sessionEnded); the window closes for good when it has.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    QAction* AddCommand(QMenu* menu, MenuCommand command, const QString& text);
    // Makes the panel of a session and routes its observer's news here
    // (MainWindowPanels.cpp).
    MeterPanel& AddPanel(MeterSession& session, QtSessionObserver& observer);
    MeterSession& Session() const;
    void AddMeterFromMenu();
    bool CanAddMeter() const;
    // The ports the other panels' sessions hold or are opening (all of
    // them with null), which the port dialog neither lists nor probes.
    std::vector<std::string> PortsInUse(const MeterPanel* except) const;
    // With one panel its view is the central widget; with several a grid
    // of them.
    void ArrangePanels();
    void MarkFocus();
    void NameToolWindows();
    std::optional<std::size_t> PanelOfWidget(const QObject* widget) const;
    void ConnectWith(bool scan);
    void ConnectPanel(MeterPanel& panel, const QString& port, bool fromDialog);
    void OnFrameTimer();
    void UpdatePanes();
    void ShowSharedPanes(const QString& connection, const QString& progress, const QString& brief);
    // The completion of a command to the meter: the command rules run again.
    Completion<void> RefreshWhenDone();
    // The completion of a layout sent to the meter: the menus are rebuilt.
    Completion<int> RebuildWhenLayoutApplied();
    // The same, and then the status bar says what came of the command (a
    // refusal no reply warned of also in a box with the warning icon).
    Completion<void> SayWhenDone(std::function<CommandFeedback(const Status&)> feedback);
    void Say(const CommandFeedback& feedback);
    void SendWavelength(int nm);
    void EnterCustomWavelength(int commandId);
    void SendSerialCommand();
    void ShowAbout();
    // The meter-settings commands (MainWindowSettings.cpp).
    QAction* AddSettingsCommand(QMenu* menu, SettingsCommand command);
    void AddSettingsItems(QMenu* settings);
    void UpdateSettingsCommands(const DeviceState& state, bool connected);
    void RunSettingsCommand(SettingsCommand command);
    void AskNumberAndSend(SettingsCommand command);
    void ToggleSetting(MeterToggle toggle);
    void SetPowerInDbm(bool dbm);
    void ShowAboutDevice();
    // The recording commands (MainWindowRecording.cpp).
    void AddRecordingItems(QMenu* ctrl);
    void UpdateRecordingCommands(const DeviceState& state, bool connected);
    void RunRecordingCommand(SettingsCommand command);
    QString ProposedDataFile() const;
    void FollowRecording(const EngineSnapshot& snapshot);
    // The tool windows' commands (MainWindowDisplays.cpp).
    void AddDisplayItems(QMenu* display);
    void AddToolWindowItem(QMenu* menu, FrameCommand command, const QString& text, std::function<void()> show);
    void UpdateToolWindowChecks();
    void AddDataSamplingItem(QMenu* settings);
    void AddStatisticsItems(QMenu* ctrl);
    void UpdateDisplayCommands(const DeviceState& state, bool connected, bool canTalk);
    void ShowStatus(bool askMeterFirst);
    // The automation socket and publishing (MainWindowSharing.cpp): the
    // session's outputs, which run while a meter is connected or awaited.
    void AddSharingItems(QMenu* settings);
    void ConfigureOutputs();
    void ConfigureOutputsOf(MeterPanel& panel);
    void ChoosePublishing();
    // The web page (MainWindowWeb.cpp): one server for every meter's
    // session, while the user's settings choose it.
    void ChooseWebSharing();
    void RestoreWebSharing();
    Status ShareOnWeb(const std::string& address, const std::string& certificate, const std::string& key);
    void StopSharingOnWeb();
    // What the meters tell together (MainWindowTogether.cpp).
    void AddDerivedItems(QMenu* display);
    void AddCombinedRecordingItems(QMenu* ctrl);
    void UpdateTogetherCommands();
    void FollowTogether(MeterSession& session);
    void ForgetTogether(std::size_t index, MeterSession& session);
    // The meters' names in derived readings and the combined file (serial
    // numbers), and a meter's unit now ("W" or "J").
    std::vector<std::string> TogetherNames() const;
    std::string TogetherUnit(std::size_t index) const;
    void AddDerivedFromMenu();
    // What the "All Meters" graph samples: every meter's curve, then every
    // derived reading's.
    std::vector<CurveSample> TogetherCurves() const;
    void AddDerivedViews(QGridLayout& layout, int columns);
    void CombinedRecordingFromMenu();
    // The stability report (MainWindowReport.cpp).
    void AddReportItem(QMenu* display);
    void MakeStabilityReport();
    // The settings files (MainWindowLayout.cpp).
    void AddLayoutItems(QMenu* settings);
    void UpdateLayoutCommands(bool connected, bool canTalk);
    QString ChooseSettingsFile(SettingsFileUse use);
    void SaveSettings();
    void LoadSettings();
    void SaveDefaultLayout();
    void LoadSetupMeter(MeterPanel& panel, const SetupMeter& meter);
    void LoadSetupLimits(MeterPanel& panel, const SetupMeter& meter);
    Status SaveSetup(const std::string& path) const;
    Status SaveDefaultSetup() const;
    void RestoreDefaultSetup(const MeterSetup& setup);
    void StartStatistics(MeterPanel& panel);
    void StopStatistics(MeterPanel& panel);
    // The alarms (MainWindowAlarms.cpp).
    void AddAlarmItems(QMenu* settings);
    void ChooseAlarmLimits();
    void ApplyRememberedLimits(MeterPanel& panel);
    void OnAlarm(MeterPanel& panel, const AlarmNews& news);
    void UpdateTitle();
    // The meter went away: while the session waits for it (and tries to get
    // it back), the title says so (MainWindowConnection.cpp).
    // The reason is the session's text for the user: shown in a box that
    // does not block and closes itself when the meter is back.
    void OnDeviceLost(MeterPanel& panel, const QString& reason);
    void ShowMeterLost(MeterPanel& panel, const QString& reason);
    // The session connected: the first time after Connect, or a meter that
    // came back.
    void OnConnected(MeterPanel& panel);
    static QString ReconnectingText(const MeterPanel& panel);

    const FrameParts parts_;
    std::vector<std::unique_ptr<MeterPanel>> panels_;
    std::size_t focus_ = 0;
    PortDialog* portDialog_ = nullptr;
    WavelengthPopups* wavelengths_ = nullptr;
    QMenu* settingsMenu_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    std::map<MenuCommand, QAction*> actions_;
    std::vector<QLabel*> panes_;
    QTimer frameTimer_;          // timer 1: the connection time, from the first connection on
    QTimer updateTimer_;         // the tool bar's and the panes' update rules
    bool closing_ = false;       // closed by the user: hidden, the sessions ending
    bool sessionEnded_ = false;  // every session has ended: the window may close
    std::function<QString()> meterPortChooser_;
    std::function<QString(const QString&)> dataFileChooser_;
    QString lastDataFolder_;
    std::function<QString(SettingsFileUse)> settingsFileChooser_;
    std::function<QString(const QString&)> reportFileChooser_;
    std::function<void(const QString&)> reportOpener_;
    bool reportInProgress_ = false;
    OuterPlacement* place_ = nullptr;         // the frame's outer rectangle, a child object
    std::unique_ptr<LatestReadings> latest_;  // every panel's session followed
    std::unique_ptr<TogetherGraphWindow> allMeters_;
    std::vector<DerivedReading> derived_;
    std::vector<DerivedView*> derivedViews_;  // children of the grid of views, one per derived reading
    std::function<std::optional<DerivedReading>()> derivedChooser_;
    std::chrono::milliseconds togetherInterval_{100};
    std::unique_ptr<WindowNotifier> notifier_;
    std::unique_ptr<CombinedRecording> combined_;
    std::vector<MeterSession*> combinedSessions_;  // each column's session; null once removed
    std::function<QString(const QString&)> combinedFileChooser_;
    std::unique_ptr<DesktopNotifications> notifications_;  // made at the first alarm
    std::shared_ptr<WebServer> web_;                        // while the meters are shared on the web
    QLabel* webPane_ = nullptr;                             // its address in the status bar
};

}  // namespace corvane
