#pragma once

namespace corvane::cli {

// Ctrl-C (SIGINT) and SIGTERM ask the running command to stop cleanly: it
// finishes what it is writing, tells the meter "*CSU" and closes the port.
void InstallStopSignals();
bool StopRequested();
// The exit status of a command a signal cut short: 128 plus the signal's
// number (130 for Ctrl-C, 143 for SIGTERM); 1 when no signal came.
int StopExitStatus();
// The exit status of a command that failed: the signal's when one cut it
// short, else 1.
inline int FailureExitStatus() { return StopRequested() ? StopExitStatus() : 1; }

}  // namespace corvane::cli
