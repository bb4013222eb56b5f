#pragma once

namespace corvane::cli {

// Ctrl-C (SIGINT), SIGTERM and SIGHUP ask the running command to stop
// cleanly: it finishes what it is writing, tells the meter "*CSU", closes
// the port and removes its socket. SIGPIPE is ignored: a closed standard
// output stops what is printed, not what is recorded.
void InstallStopSignals();
bool StopRequested();
// The exit status of a command a signal cut short: 128 plus the signal's
// number (130 for Ctrl-C, 143 for SIGTERM, 129 for SIGHUP); 1 when no
// signal came.
int StopExitStatus();
// The exit status of a command that failed: the signal's when one cut it
// short, else 1.
inline int FailureExitStatus() { return StopRequested() ? StopExitStatus() : 1; }

}  // namespace corvane::cli
