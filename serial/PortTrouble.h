#pragma once

#include <string>

#include "base/Result.h"

namespace corvane {

// What the program was doing with the meter's port when it failed.
enum class PortTask {
    Open,      // opening the port and setting its line
    Exchange,  // talking to the meter on an open port
};

// The plain sentence that leads a port failure's message: what failed and
// what to try, for the port at path. It is told from the Error's kind and,
// for an OsError, its errno (osCode): no such device (NotFound), no
// permission (EACCES, EPERM), in use (EBUSY, Busy), not a serial port
// (ENOTTY), the meter unplugged or silent (DeviceGone), no answer in time
// (TimedOut); any other failure says only what failed.
std::string PortTroubleSentence(PortTask task, const std::string& path, const Error& error);

// The message for the user: the sentence, a blank line, then the Error's
// own text (the system's detail) as it stands.
std::string PortTroubleMessage(PortTask task, const std::string& path, const Error& error);

}  // namespace corvane
