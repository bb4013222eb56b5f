#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QRect>
#include <QString>

#include "files/LayoutRecord.h"
#include "presentation/ConnectionClock.h"

class QMessageBox;
class QWidget;

namespace corvane {

class DataSamplingWindow;
class DistributionWindow;
class MainView;
class MeterSession;
class NeedleWindow;
class QtSessionObserver;
class StatisticsWindow;
class StatusWindow;
class TimeGraphWindow;
class ToolWindow;
class UserMessages;

// What the frame keeps of a panel's connection.
struct PanelConnection {
    QString commandLinePort;             // the port to connect to without asking; empty: ask
    QString connectingPort;              // the port a Connect asked for, until it answered
    QString label;                       // the port as the title shows it
    ConnectionClock clock;               // since the last connection
    QPointer<QMessageBox> lostMeterBox;  // the lost meter's message while it is up
    // The file of the recording the recording pane shows, until its end is told.
    std::optional<QString> recordingShown;
    // A set-up's settings for the meter, sent to it once it is connected.
    std::optional<LayoutRecord> pendingLayout;
};

// One meter in the frame: its session with the session's observer (both
// owned by the front end and outliving the panel), its main view and its
// tool windows (the charts, the reports, the data sampling). The session
// holds the meter's outputs (MeterSession::SetOutputs). The frame keeps the
// menus, the tool bar and the status bar and routes them to the panel in
// focus. Lives on the UI thread, like every widget.
class MeterPanel {
public:
    // The main view is made a child of frame; the tool windows open, until
    // the user places them, beside frameOuter() (the frame's outer
    // rectangle), one a step further along than the one before.
    MeterPanel(MeterSession& session, QtSessionObserver& observer, UserMessages& messages, QWidget* frame,
               std::function<QRect()> frameOuter);
    // Deletes the main view, wherever the frame has put it.
    ~MeterPanel();
    MeterPanel(const MeterPanel&) = delete;
    MeterPanel& operator=(const MeterPanel&) = delete;

    MeterSession& Session() const { return session_; }
    QtSessionObserver& Observer() const { return observer_; }
    MainView& View() const { return *view_; }
    PanelConnection& Connection() { return connection_; }
    const PanelConnection& Connection() const { return connection_; }
    // The meter's name ("CV-30 204711"; the port while the meter has not
    // named itself; empty with neither), which its tool windows carry in
    // their captions while the frame shows several meters.
    QString MeterName() const;
    void NameToolWindows(bool named);
    NeedleWindow& Needle() const { return *needle_; }
    TimeGraphWindow& TimeGraph() const { return *timeGraph_; }
    StatisticsWindow& Statistics() const { return *statistics_; }
    StatusWindow& StatusReport() const { return *status_; }
    DataSamplingWindow& DataSampling() const { return *dataSampling_; }
    DistributionWindow& Distribution() const { return *distribution_; }
    // Every tool window, in the order of the layout record's blocks and then
    // the distribution.
    const std::vector<ToolWindow*>& ToolWindows() const { return toolWindows_; }

    // The panel's part of a layout record: the engine's block and the tool
    // windows' blocks; and the way back.
    void StoreLayout(LayoutRecord& record) const;
    void LoadLayout(const LayoutRecord& record);

    // A new connection, or a meter that came back: a new chart and a new
    // distribution.
    void StartNewHistories();
    // The tool windows follow the frame: hidden with it (each remembers
    // whether it was shown), back with it, above it when it is activated,
    // and all hidden when it closes.
    void HideToolWindows();
    void RestoreToolWindows();
    void RaiseToolWindows();
    void HideAllToolWindows();
    // The wait cursor over the main view while a command is on its way.
    void ShowBusy(bool busy);

private:
    MeterSession& session_;
    QtSessionObserver& observer_;
    MainView* view_ = nullptr;  // a child of the frame, or of its grid of panels; deleted with the panel
    PanelConnection connection_;
    std::unique_ptr<NeedleWindow> needle_;
    std::unique_ptr<TimeGraphWindow> timeGraph_;
    std::unique_ptr<StatisticsWindow> statistics_;
    std::unique_ptr<StatusWindow> status_;
    std::unique_ptr<DataSamplingWindow> dataSampling_;
    std::unique_ptr<DistributionWindow> distribution_;
    std::vector<ToolWindow*> toolWindows_;
};

}  // namespace corvane
