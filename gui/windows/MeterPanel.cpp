/*
 * Gathers one meter session's main view and its tool windows into a panel the frame window can
 * arrange, name, hide and save as a whole. The view is a child widget of the frame, while the tool
 * windows are owned here and reached together through toolWindows_, in a fixed order that also
 * sets each window's default place beside the frame. StoreLayout and LoadLayout move the session's
 * engine settings and the tool windows' placements, scales and font heights between the panel and
 * a LayoutRecord. The hide, restore and raise calls go only to windows the user has shown, so a
 * restore after a hide brings back exactly those.
 */
#include "gui/windows/MeterPanel.h"

#include <QMessageBox>

#include "base/Windows1252Text.h"
#include "files/LayoutRecord.h"
#include "gui/windows/DataSamplingWindow.h"
#include "gui/windows/DistributionWindow.h"
#include "gui/windows/MainView.h"
#include "gui/windows/NeedleWindow.h"
#include "gui/windows/StatisticsWindow.h"
#include "gui/windows/StatusWindow.h"
#include "gui/windows/TimeGraphWindow.h"
#include "gui/windows/ToolWindow.h"
#include "gui/windows/WindowPlacement.h"
#include "measure/EngineLayout.h"
#include "presentation/MeterName.h"
#include "session/MeterSession.h"

namespace corvane {

// view_ is created with the frame as its Qt parent, but the destructor deletes it, so it goes with
// the panel even while the frame lives on.
MeterPanel::MeterPanel(MeterSession& session, QtSessionObserver& observer, UserMessages& messages, QWidget* frame,
                       std::function<QRect()> frameOuter)
    : session_(session),
      observer_(observer),
      view_(new MainView(session, frame)),
      needle_(std::make_unique<NeedleWindow>(session)),
      timeGraph_(std::make_unique<TimeGraphWindow>(session, messages)),
      statistics_(std::make_unique<StatisticsWindow>(session)),
      status_(std::make_unique<StatusWindow>(session)),
      dataSampling_(std::make_unique<DataSamplingWindow>(session)),
      distribution_(std::make_unique<DistributionWindow>(session)),
      toolWindows_{needle_.get(), timeGraph_.get(),    statistics_.get(),
                   status_.get(), dataSampling_.get(), distribution_.get()} {
    // Each window's index in toolWindows_ picks its offset beside the frame, so the order given in
    // the initializer is the order in which they step along.
    for (std::size_t i = 0; i < toolWindows_.size(); ++i) {
        // Until the user places it, each window opens beside the frame, a
        // little further along than the one before, hiding none of it.
        toolWindows_[i]->SetHome([frameOuter, index = static_cast<int>(i)](const QSize& size) {
            // frameOuter is called when the window is placed, not here, so the frame's position
            // and screen at that moment count.
            return BesideFrameOnItsScreen(frameOuter(), size, index).topLeft();
        });
    }
    needle_->StartTimer();
}

MeterPanel::~MeterPanel() {
    // Closes a lost-meter message box still open for this panel, so it cannot outlive the panel it
    // reports on.
    if (connection_.lostMeterBox != nullptr) connection_.lostMeterBox->close();
    delete view_;
}

QString MeterPanel::MeterName() const {
    // The meter's own name comes in Windows-1252 and is converted to UTF-8. Without one, the panel
    // falls back to its label, then the port being connected, then the port from the command line,
    // and returns an empty string if all are empty.
    const QString told = QString::fromStdString(ToUtf8FromWindows1252(corvane::MeterName(session_.State())));
    if (!told.isEmpty()) return told;
    for (const QString* port : {&connection_.label, &connection_.connectingPort, &connection_.commandLinePort}) {
        if (!port->isEmpty()) return *port;
    }
    return {};
}

// With named false, every tool window gets an empty name.
void MeterPanel::NameToolWindows(bool named) {
    const QString name = named ? MeterName() : QString();
    for (ToolWindow* window : toolWindows_) window->SetMeterName(name);
}

// The histogram fields of the record carry the time graph's settings. The distribution window has
// no part in the record.
void MeterPanel::StoreLayout(LayoutRecord& record) const {
    StoreEngineBlock(session_.Engine(), record);
    record.needle = needle_->Placement();
    record.needleScaleIndex = needle_->ScaleIndex();
    record.needleSymmetric = needle_->Symmetric();
    record.histogram = timeGraph_->Placement();
    record.histogramScaleIndex = timeGraph_->ScaleIndex();
    record.histogramReserved = timeGraph_->Reserved();
    record.statistics = statistics_->Placement();
    record.statisticsFontHeight = statistics_->FontHeight();
    record.status = status_->Placement();
    record.statusFontHeight = status_->FontHeight();
    record.dataSampling = dataSampling_->Placement();
}

void MeterPanel::LoadLayout(const LayoutRecord& record) {
    // The engine layout goes to the session first, and the view is repainted last, after every
    // window has its settings.
    session_.LoadEngineLayout(record);
    needle_->LoadPlacement(record.needle);
    needle_->SetScaleIndex(record.needleScaleIndex);
    needle_->SetSymmetric(record.needleSymmetric);
    timeGraph_->LoadPlacement(record.histogram);
    timeGraph_->SetScaleIndex(record.histogramScaleIndex);
    timeGraph_->SetReserved(record.histogramReserved);
    statistics_->LoadPlacement(record.statistics);
    statistics_->SetFontHeight(record.statisticsFontHeight);
    status_->LoadPlacement(record.status);
    status_->SetFontHeight(record.statusFontHeight);
    dataSampling_->LoadPlacement(record.dataSampling);
    view_->update();
}

void MeterPanel::StartNewHistories() {
    timeGraph_->StartNewConnection();
    distribution_->Clear();
}

// HideKeepingShown leaves IsShown true, which is what lets RestoreToolWindows find and reopen
// these windows.
void MeterPanel::HideToolWindows() {
    for (ToolWindow* window : toolWindows_) {
        if (window->IsShown()) window->HideKeepingShown();
    }
}

void MeterPanel::RestoreToolWindows() {
    for (ToolWindow* window : toolWindows_) {
        if (window->IsShown()) window->Show(true);
    }
}

void MeterPanel::RaiseToolWindows() {
    for (ToolWindow* window : toolWindows_) {
        if (window->IsShown()) {
            window->show();
            window->raise();
        }
    }
}

// Unlike HideToolWindows, a plain hide on every window, shown or not.
void MeterPanel::HideAllToolWindows() {
    for (ToolWindow* window : toolWindows_) window->hide();
}

void MeterPanel::ShowBusy(bool busy) {
    if (busy) {
        view_->setCursor(Qt::WaitCursor);
    } else {
        view_->unsetCursor();
    }
}

}  // namespace corvane
