/*
 * Decides once, at construction, whether standard output is a terminal; shown_ records an open
 * redrawn line, so Finish adds a newline only after something was drawn.
 */
#include "apps/corvane-cli/ProgressLine.h"

#include <unistd.h>

#include <chrono>
#include <iostream>

namespace corvane::cli {
namespace {

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

ProgressLine::ProgressLine() : terminal_(::isatty(STDOUT_FILENO) != 0) {}

ProgressLine::~ProgressLine() { Finish(); }

void ProgressLine::Show(const std::string& text, bool always) {
    if (terminal_) {
        // Carriage return, then clear to the end of the line, before the new text.
        std::cout << "\r\033[K" << text << std::flush;
        shown_ = true;
        return;
    }
    const long long now = NowMs();
    // lastPlainMs_ starts far in the past, so the first plain line prints at once.
    if (!always && now - lastPlainMs_ < 1000) return;
    lastPlainMs_ = now;
    std::cout << text << std::endl;
}

void ProgressLine::Finish() {
    if (terminal_ && shown_) std::cout << std::endl;
    shown_ = false;
}

}  // namespace corvane::cli
