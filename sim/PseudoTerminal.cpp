/*
 * Opens a pseudo-terminal pair in a fixed order. The master comes first, then the slave is
 * granted, unlocked and named, the master is made non-blocking, and the slave is opened and set
 * raw. Any failure records its cause and closes whatever was already opened.
 */
#include "sim/PseudoTerminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace corvane::sim {

namespace {

// Reads errno, so it must be called straight after the call that failed.
std::string Failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

PseudoTerminal::~PseudoTerminal() { Close(); }

bool PseudoTerminal::Open(std::string& error) {
    // Reopening first releases both sides of any earlier terminal, including a slave kept after
    // HangUp.
    Close();
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) {
        error = Failure("cannot open a pseudo-terminal");
        return false;
    }

    std::array<char, 128> path{};
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, path.data(), path.size()) != 0) {
        error = Failure("cannot set up the pseudo-terminal");
        Close();
        return false;
    }
    slavePath_ = path.data();

    const int flags = fcntl(master_, F_GETFL);
    if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
        error = Failure("cannot make the pseudo-terminal non-blocking");
        Close();
        return false;
    }

    // O_NOCTTY keeps the slave from becoming this process's controlling terminal.
    slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        error = Failure(("cannot open " + slavePath_).c_str());
        Close();
        return false;
    }
    termios settings{};
    if (tcgetattr(slave_, &settings) != 0) {
        error = Failure("cannot read the pseudo-terminal settings");
        Close();
        return false;
    }
    cfmakeraw(&settings);
    // cfmakeraw turns off echo, line editing and character translation; CLOCAL ignores the modem
    // status lines and CREAD enables receiving.
    settings.c_cflag |= CLOCAL | CREAD;
    if (tcsetattr(slave_, TCSANOW, &settings) != 0) {
        error = Failure("cannot make the pseudo-terminal raw");
        Close();
        return false;
    }
    return true;
}

void PseudoTerminal::HangUp() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

void PseudoTerminal::Close() {
    HangUp();
    if (slave_ >= 0) ::close(slave_);
    slave_ = -1;
}

}  // namespace corvane::sim
