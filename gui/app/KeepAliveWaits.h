#pragma once

#include <chrono>

namespace corvane {

// Waits on the UI thread that keep the window alive: it repaints and the
// reading updates while clicks and keys wait until the wait is over.

// A fixed pause (after opening the port, after "*CSU").
void PauseKeepingWindowAlive(std::chrono::milliseconds time);
// One round of the window's events, run while a send waits for its reply.
void KeepWindowAlive();

}  // namespace corvane
