#pragma once

// Thread safety
// -------------
// Start, Stop, Serving and SocketPath belong to the front end's thread.
// Behind them, three threads meet:
//
//  - the server's own I/O thread, started by Start and joined by Stop: it
//    accepts, reads requests, answers "status" from a copy of the session's
//    state, and writes to the clients. Every socket is non-blocking and the
//    thread waits only in poll(), so a client that does not read holds up
//    nobody;
//  - the session's receive pump, in the reading listener: it formats each
//    reading once and pushes the line into every subscriber's bounded queue
//    (the subscribers' lock, held only for that), then wakes the I/O thread;
//    the alarm listener does the same with each alarm, on the pump or the
//    session's worker, wherever the session tells it;
//  - the session's worker: "set" and "send" talk to the meter, so the I/O
//    thread hands them to the session (MeterSession::Run), whose worker
//    runs them in turn with every other command of the session; the answer
//    comes back through a small shared state (its lock, a leaf) and wakes
//    the I/O thread. A client that goes away meanwhile raises an atomic
//    flag that the write's stop check reads between the bytes.
//
// The locks are leaves and never nest; none is held while a socket is
// written, while the meter is asked, or while the session is called (but for
// CommandInFlight and State, which only copy).

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/Result.h"
#include "session/MeterSession.h"

namespace corvane {

struct AutomationLimits {
    std::size_t maxClients = 64;              // one more is told "too-many-clients" and let go
    std::size_t subscriberQueueLines = 2000;  // readings a subscriber may lag behind before the oldest go
    // Bytes (answers and readings) waiting in the server for one client to
    // read, beyond what its socket holds. While this many wait, the client's
    // requests are not read (nor taken from what was read) until it reads:
    // a client that writes and never reads costs a fixed amount of memory.
    std::size_t pendingBytesPerClient = 64 * 1024;
};

// What the server holds, for tests and benchmarks. Counted by the I/O thread.
struct AutomationCounts {
    std::size_t clients = 0;           // connected now
    std::size_t heldBack = 0;          // clients whose requests are not read until they read
    std::size_t peakPendingBytes = 0;  // the most bytes one client has had waiting in the server since Start
};

// The local automation socket of one port (see SocketPath.h for where it is
// and AutomationProtocol.h for what is said on it): scripts share the one
// connection to the meter while a Corvane program holds the port.
//
// The owner (who made the session and connected it) calls Start once the
// port is open. A "set" or "send" is refused while another command of the
// session is in flight (the owner's, or another client's), naming it;
// otherwise it goes to the session's worker and is answered when the meter
// has answered (or the command has timed out: a command's own time-out, a
// second for a "send"), as long as that command would take from the
// owner's own menu. Stop, or the destructor, before the session goes.
class AutomationServer {
public:
    explicit AutomationServer(MeterSession& session, AutomationLimits limits = {});
    ~AutomationServer();
    AutomationServer(const AutomationServer&) = delete;
    AutomationServer& operator=(const AutomationServer&) = delete;

    // Makes the socket folder if need be, binds the port's socket and starts
    // the I/O thread. Busy when a live program serves the port already (the
    // text says who); Refused for a folder that is not the user's own.
    Status Start(const std::string& portName);
    // Busy, saying who, when a live program serves the port's socket (as
    // Start would say it); success otherwise. For a front end that would
    // rather not open the port at all when it cannot serve it.
    static Status CheckNotServed(const std::string& portName);
    // Ends the I/O thread, closes every connection and removes the socket.
    // Harmless when not serving.
    void Stop();
    bool Serving() const;
    // The socket's path while serving.
    std::string SocketPath() const;

    // Any thread.
    AutomationCounts Counts() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvane
