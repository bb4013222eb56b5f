#pragma once

#include <string>

namespace corvane::cli {

// A line that redraws itself in place on a terminal and is printed as plain
// lines (at most one a second) when the output goes to a file or a pipe.
class ProgressLine {
public:
    ProgressLine();
    ~ProgressLine();
    // On a terminal every call redraws; otherwise a line is printed at most
    // once a second unless `always` is set (the last state of a command).
    void Show(const std::string& text, bool always = false);
    void Finish();

private:
    bool terminal_;
    bool shown_ = false;
    long long lastPlainMs_ = -1000000;
};

}  // namespace corvane::cli
