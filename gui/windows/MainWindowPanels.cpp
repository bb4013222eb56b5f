// The frame's meter panels: the first meter's, made with the frame, and one
// more for each "Add Meter..." (or port on the command line), each with a
// session of its own that the front end makes; "Remove Meter"; where the
// panels' main views go in the central area, which one is in focus, and
// the names the tool windows carry.

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QGridLayout>
#include <QMessageBox>
#include <QPainter>
#include <QStatusBar>
#include <QVBoxLayout>

#include "gui/app/OnUiThread.h"
#include "gui/app/QtSessionObserver.h"
#include "gui/dialogs/PortDialog.h"
#include "gui/windows/DataSamplingWindow.h"
#include "gui/windows/MainView.h"
#include "gui/windows/MainWindow.h"
#include "gui/windows/MeterPanel.h"
#include "gui/windows/StatisticsWindow.h"
#include "gui/windows/WindowPlacement.h"
#include "session/MeterSession.h"

namespace corvane {
namespace {

// What a screen reader is told of each view while several share the window.
const QString kInFocus = QStringLiteral("The meter in focus: the menus, the tool bar and the status bar act on it");
const QString kNotInFocus = QStringLiteral("Another meter: click it to have the menus act on it");

// A main view among several, in a frame that marks it while its panel is in
// focus: a line of the highlight colour around it.
class PanelFrame : public QWidget {
public:
    static constexpr int kMarkWidth = 3;

    PanelFrame(MainView& view, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("meterPanelFrame"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(kMarkWidth, kMarkWidth, kMarkWidth, kMarkWidth);
        layout->addWidget(&view);
    }

    void SetMarked(bool marked) {
        if (marked == marked_) return;
        marked_ = marked;
        update();
    }
    bool Marked() const { return marked_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!marked_) return;
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Highlight), kMarkWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        const int inset = kMarkWidth / 2;
        painter.drawRect(rect().adjusted(inset, inset, -inset - 1, -inset - 1));
    }

private:
    bool marked_ = false;
};

PanelFrame* FrameOf(const MainView& view) { return dynamic_cast<PanelFrame*>(view.parentWidget()); }

// How far one panel's tool windows open from those of the panel before it:
// about a caption's height, down and to the right.
constexpr int kPanelCascade = 28;

// Side by side, then wrapping: as many columns as a square of them needs.
int GridColumns(std::size_t panels) { return static_cast<int>(std::ceil(std::sqrt(static_cast<double>(panels)))); }

}  // namespace

MeterPanel& MainWindow::AddPanel(MeterSession& session, QtSessionObserver& observer) {
    // Each meter's tool windows open where the first meter's do, a step
    // further along for each panel before it, so that none hides another.
    const int cascade = static_cast<int>(panels_.size()) * kPanelCascade;
    panels_.push_back(std::make_unique<MeterPanel>(session, observer, parts_.messages, this, [this, cascade] {
        return place_->Outer().translated(cascade, cascade);
    }));
    MeterPanel& panel = *panels_.back();
    MeterPanel* const self = &panel;
    FollowTogether(session);
    MainView& view = panel.View();
    // The title is the focused meter's; each view keeps its own.
    connect(&view, &MainView::titleChanged, this, [this, self] {
        if (&Panel() == self) UpdateTitle();
    });
    view.SetConnectionTitle(QStringLiteral("No Comm"));
    connect(&panel.Statistics(), &StatisticsWindow::startRequested, this, [this, self] { StartStatistics(*self); });
    connect(&panel.Statistics(), &StatisticsWindow::stopRequested, this, [this, self] { StopStatistics(*self); });
    connect(&panel.DataSampling(), &DataSamplingWindow::applied, this,
            [this](const QString& text) { statusBar()->showMessage(text, 10000); });

    // The observer outlives the panel: its news reaches the frame through the
    // panel's view, and ends with it.
    observer.SetParentWindow(this);
    connect(&observer, &QtSessionObserver::settingsChanged, &view, [this, self](bool rebuildMenus) {
        if (rebuildMenus && &Panel() == self) RebuildMenu();
        UpdateCommandStates();
    });
    connect(&observer, &QtSessionObserver::connected, &view, [this, self] { OnConnected(*self); });
    connect(&observer, &QtSessionObserver::deviceLost, &view,
            [this, self](const QString& reason) { OnDeviceLost(*self, reason); });
    connect(&observer, &QtSessionObserver::alarm, &view, [this, self](const AlarmNews& news) { OnAlarm(*self, news); });
    connect(&observer, &QtSessionObserver::outputNews, &view, [this, self](const QString& text) {
        const QString name = self->MeterName();
        const bool several = panels_.size() > 1 && !name.isEmpty();
        statusBar()->showMessage(several ? name + QStringLiteral(": ") + text : text, 10000);
    });
    return panel;
}

void MainWindow::SetCommandLinePort(const QString& port) { Panel().Connection().commandLinePort = port; }

bool MainWindow::CanAddMeter() const { return parts_.newMeter && panels_.size() < kMaxMeters && !closing_; }

MeterPanel* MainWindow::AddMeter(const QString& port) {
    if (!CanAddMeter()) return nullptr;
    const std::optional<MeterParts> parts = parts_.newMeter();
    if (!parts) return nullptr;
    MeterPanel& panel = AddPanel(parts->session, parts->observer);
    ConfigureOutputsOf(panel);
    ArrangePanels();
    FocusPanel(panels_.size() - 1);
    if (!port.isEmpty()) {
        panel.Connection().commandLinePort = port;
        ConnectPanel(panel, port, false);
    }
    return &panel;
}

// The port is asked first, so that a meter is added only with one; the
// dialog leaves out the ports the other meters hold.
void MainWindow::AddMeterFromMenu() {
    if (!CanAddMeter()) return;
    QString port;
    if (meterPortChooser_) {
        port = meterPortChooser_();
    } else {
        portDialog_->SetScanning(false);
        portDialog_->SetPortsInUse(PortsInUse(nullptr));
        if (portDialog_->exec() == QDialog::Accepted) port = portDialog_->PortName();
    }
    if (port.isEmpty()) return;
    MeterPanel* panel = AddMeter(QString());
    if (panel != nullptr) ConnectPanel(*panel, port, false);
}

// The panel goes at once, its windows with it; its session lets the command
// in flight end, says "*CSU" and closes the port on its own worker, and is
// handed back to the front end when it has. Nothing waits here.
void MainWindow::RemoveMeter() {
    if (panels_.size() < 2 || closing_) return;
    const std::size_t index = focus_;
    std::unique_ptr<MeterPanel> panel = std::move(panels_[index]);
    panels_.erase(panels_.begin() + static_cast<std::ptrdiff_t>(index));
    focus_ = std::min(index, panels_.size() - 1);
    MeterSession& session = panel->Session();
    ForgetTogether(index, session);
    panel->Observer().SetParentWindow(nullptr);  // what it still has to say goes with it
    panel->HideAllToolWindows();
    panel.reset();
    ArrangePanels();
    session.Shutdown(OnUiThread(this, [this, &session] {
        if (parts_.meterEnded) parts_.meterEnded(session);
    }));
    FocusPanel(focus_);
}

void MainWindow::FocusPanel(std::size_t index) {
    if (index >= panels_.size()) return;
    focus_ = index;
    MarkFocus();
    UpdateTitle();
    RebuildMenu();
    UpdateCommandStates();
}

std::vector<std::string> MainWindow::PortsInUse(const MeterPanel* except) const {
    std::vector<std::string> ports;
    for (const std::unique_ptr<MeterPanel>& panel : panels_) {
        if (panel.get() == except) continue;
        const MeterSession& session = panel->Session();
        if (session.IsConnected() || session.AwaitingMeter()) ports.push_back(session.PortName());
        const QString& opening = panel->Connection().connectingPort;
        if (!opening.isEmpty()) ports.push_back(opening.toStdString());
    }
    return ports;
}

void MainWindow::ArrangePanels() {
    // Every view out of the old arrangement first, so that deleting it takes
    // none with it.
    QWidget* old = takeCentralWidget();
    for (const std::unique_ptr<MeterPanel>& panel : panels_) panel->View().setParent(this);
    const bool oldIsView = std::any_of(panels_.begin(), panels_.end(),
                                       [old](const std::unique_ptr<MeterPanel>& p) { return old == &p->View(); });
    if (!oldIsView) delete old;

    if (panels_.size() == 1) {
        MainView& view = Panel().View();
        view.removeEventFilter(this);
        view.setFocusPolicy(Qt::NoFocus);
        view.setAccessibleDescription(QString());
        setCentralWidget(&view);
        view.show();
        return;
    }
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("meterPanels"));
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    const int columns = GridColumns(panels_.size() + derived_.size());
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        MainView& view = panels_[i]->View();
        auto* frame = new PanelFrame(view, grid);
        frame->installEventFilter(this);
        view.installEventFilter(this);
        view.setFocusPolicy(Qt::StrongFocus);
        const int cell = static_cast<int>(i);
        layout->addWidget(frame, cell / columns, cell % columns);
        view.show();
    }
    AddDerivedViews(*layout, columns);
    setCentralWidget(grid);
    MarkFocus();
}

void MainWindow::MarkFocus() {
    if (panels_.size() < 2) return;
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        MainView& view = panels_[i]->View();
        const bool focused = i == focus_;
        if (PanelFrame* frame = FrameOf(view)) frame->SetMarked(focused);
        view.setAccessibleDescription(focused ? kInFocus : kNotInFocus);
    }
}

// Named only while the window shows several meters, so that one meter's
// windows keep their captions as they always were.
void MainWindow::NameToolWindows() {
    const bool several = panels_.size() > 1;
    for (const std::unique_ptr<MeterPanel>& panel : panels_) panel->NameToolWindows(several);
}

std::optional<std::size_t> MainWindow::PanelOfWidget(const QObject* widget) const {
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        const MainView& view = panels_[i]->View();
        if (widget == &view || (widget != nullptr && widget == FrameOf(view))) return i;
    }
    return std::nullopt;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (panels_.size() > 1 && (type == QEvent::MouseButtonPress || type == QEvent::FocusIn)) {
        const std::optional<std::size_t> index = PanelOfWidget(watched);
        if (index && *index != focus_) FocusPanel(*index);
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace corvane
