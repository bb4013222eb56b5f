#pragma once

#include <string>

namespace corvane::sim {

// The two sides of a Linux pseudo-terminal, as the virtual meter holds them.
// The master is non-blocking and is where the meter reads and writes. The
// slave is opened once here, made raw and kept open while the terminal is
// open: a client closing and reopening the device then never leaves the
// master without a slave (which reads as EIO), and the raw settings last.
// Closing the master is what a client sees as the device hanging up; the
// slave stays open until Close() so that the terminal's number is not handed
// to another pseudo-terminal meanwhile: a client that goes on trying the
// device path finds nothing there (ENOENT), never somebody else's terminal.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // False, with the cause in `error`, when no pseudo-terminal can be had.
    bool Open(std::string& error);
    void HangUp();  // closes the master only
    void Close();   // closes both sides

    int Master() const { return master_; }
    const std::string& SlavePath() const { return slavePath_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

}  // namespace corvane::sim
