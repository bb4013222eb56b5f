#pragma once

#include <string>

#include "base/Result.h"

namespace corvane {

// Where the automation socket of a port lives:
//   $XDG_RUNTIME_DIR/corvane/<name>.sock, or /tmp/corvane-<uid>/<name>.sock
//   when XDG_RUNTIME_DIR is not set,
// where <name> is the port made safe for a file name. The folder is the
// user's own (mode 0700) and the socket is 0600: only the user who runs the
// serving program may connect. There is no network listener.

// The port as a file name: a bare name other than "sim" (the command line's
// virtual meter) stands for its device under /dev, as the serial port opens
// it, so "ttyUSB0" and "/dev/ttyUSB0" meet on one socket; the leading "/" goes, every other "/" becomes "-", and any
// byte but A-Z, a-z, 0-9, ".", "_" and "-" becomes "%" and two hex digits.
// "/dev/serial/by-id/usb-X" gives "dev-serial-by-id-usb-X"; "sim" stays "sim".
std::string SafePortName(const std::string& portName);

// The folder of the sockets as the environment has it (nothing is created).
std::string SocketFolder();

// The socket's path for a port, in SocketFolder().
std::string SocketPathFor(const std::string& portName);

// A folder fit to hold the sockets: a real folder (not a link), ours, and
// writable by no one else. Refused, naming the folder and what is wrong;
// NotFound when it is not there.
Status CheckSocketFolder(const std::string& folder);

// SocketFolder(), created (0700) when it is not there, then checked.
Status PrepareSocketFolder();

}  // namespace corvane
