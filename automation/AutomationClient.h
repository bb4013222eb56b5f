#pragma once

#include <chrono>
#include <string>

#include "automation/LocalSocket.h"
#include "base/Result.h"

namespace corvane {

// One connection to the automation socket of a port that another program
// serves: request lines out, answer lines in (see AutomationProtocol.h). For
// one thread at a time.
class AutomationClient {
public:
    // Connects to the port's socket (SocketPathFor), in a folder that passes
    // CheckSocketFolder. NotFound when nobody has served the port,
    // NotConnected when the program that did has gone.
    static Result<AutomationClient> Connect(const std::string& portName);
    // Whether a program serves the port now.
    static bool Served(const std::string& portName);

    // Writes a request; the "\n" is added.
    Status Send(const std::string& request);
    // The next line (without its "\n"), waiting at most `timeout`. TimedOut
    // when none came; NotConnected when the serving program closed the
    // connection.
    Result<std::string> ReadLine(std::chrono::milliseconds timeout);

    // The serving program (SO_PEERCRED and /proc/PID/comm).
    Result<PeerProcess> Peer() const { return PeerOf(fd_.Get()); }

private:
    explicit AutomationClient(UniqueFd fd) : fd_(std::move(fd)) {}

    UniqueFd fd_;
    std::string received_;  // bytes read and not yet returned, from taken_ on
    std::size_t taken_ = 0;
};

}  // namespace corvane
