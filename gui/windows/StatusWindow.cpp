#include "gui/windows/StatusWindow.h"

#include "measure/WindowReports.h"
#include "session/MeterSession.h"

namespace corvane {

StatusWindow::StatusWindow(const MeterSession& session) : TextWindow(QStringLiteral("Status")), session_(session) {
    Refresh();
    // The report has as many lines whatever the meter says, so the default
    // size shows the whole of it.
    FitSizeToText();
}

std::string StatusWindow::BuildReport() { return StatusReport(session_.State(), session_.Snapshot().view); }

}  // namespace corvane
