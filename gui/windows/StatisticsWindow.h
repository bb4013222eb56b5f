#pragma once

#include "gui/windows/TextWindow.h"

class QAction;

namespace corvane {

class MeterSession;

// "Statistics": the running statistics of the readings with their unit and
// the progress through the sample period. Its "Statistics" menu starts and
// stops a run through the main window's commands.
class StatisticsWindow : public TextWindow {
    Q_OBJECT
public:
    explicit StatisticsWindow(MeterSession& session);

    // "Start" in the window's menu: the main window keeps its enable rule.
    QAction* StartAction() const { return startAction_; }

signals:
    void startRequested();
    void stopRequested();

protected:
    std::string BuildReport() override;

private:
    MeterSession& session_;
    QAction* startAction_ = nullptr;
};

}  // namespace corvane
