#pragma once

#include <functional>
#include <string>

#include "base/Result.h"

namespace corvane {

class MeterSession;

// What consumes a session's readings and state beyond its own engine: the
// automation socket and MQTT today (the web page and alarms later). The
// session holds its outputs (MeterSession::SetOutputs), starts them once a
// meter has been identified, keeps them running while a lost meter is
// awaited and after it came back, and stops them when it disconnects or
// ends; both run on the session's worker. An output takes the readings
// through the session's reading listeners into a bounded queue of its own,
// so a slow output never slows the receive pump or another output, and
// tells its news (where it serves, that it cannot, its connection's ups and
// downs, what it did) through the session's observer.
//
// A new output is this interface, an entry in OutputOptions and its line in
// MakeOutputs (automation/OutputOptions.h); neither front end changes.
class SessionOutput {
public:
    // A sentence for the user; may be called from any of the output's threads.
    using News = std::function<void(const std::string& text)>;

    virtual ~SessionOutput() = default;

    // Starts serving the session, whose meter is identified. A failure says
    // why; the session tells it and the other outputs go on.
    virtual Status Start(MeterSession& session, News news) = 0;
    // Ends; harmless when not started. Once it returns, nothing of the output
    // runs or calls the session.
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
    // Where it serves while running (a socket's path, a broker's address).
    virtual std::string Where() const = 0;
};

}  // namespace corvane
