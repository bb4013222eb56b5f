#pragma once

namespace corvane::cli {

// Ctrl-C (SIGINT) and SIGTERM ask the running command to stop cleanly: it
// finishes what it is writing, tells the meter "*CSU" and closes the port.
void InstallStopSignals();
bool StopRequested();

}  // namespace corvane::cli
