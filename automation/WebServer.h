#pragma once

// Threads and locks
//
// - The listening thread (one per server) accepts connections and hands
//   each to a pool of limits.connections threads; a connection beyond them
//   goes to a small pool that answers it 503 and closes it (ConnectionPool
//   in the .cpp). A connection thread reads its requests, asks the meters
//   (WebMeter, under its own lock) and writes the answer; an event stream
//   holds its thread, taking what waits in its queue every
//   limits.eventInterval and writing it in one go, with the meters' state
//   every limits.stateInterval. A client that does not read blocks its own
//   thread for at most limits.idle, then it is closed; its queue, bounded,
//   never holds up the receive pump (WebEventHub).
// - The owner's thread: Start, Stop, Add and Remove (the session's worker
//   for the last two). metersMutex_ guards the meters; gateMutex_ the
//   request rate; stopMutex_ the stop flag the streams wait on. All are
//   leaves: nothing is called under them but copying.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "automation/RequestRate.h"
#include "automation/WebAccess.h"
#include "automation/WebAddress.h"
#include "automation/WebEventHub.h"
#include "automation/WebMeter.h"
#include "base/Result.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace corvane {

struct WebLimits {
    int connections = 64;                           // at once; beyond: 503 and closed
    std::chrono::milliseconds idle{5000};           // a client silent this long (reading or writing) is closed
    double requestsPerSecond = 20;                  // per client address, after a burst of
    double requestBurst = 200;                      // ... these; beyond: 429
    std::size_t eventQueue = 8192;                  // events a stream may let wait; beyond, it is dropped
    std::chrono::milliseconds eventInterval{200};   // how often a stream writes what waits
    std::chrono::milliseconds stateInterval{1000};  // how often it tells each meter's state
};

struct WebServerOptions {
    WebAddress address;
    std::string certificateFile;  // with keyFile: HTTPS
    std::string keyFile;
    std::string tokenPath;  // where the token is kept, off loopback; empty: WebTokenPath()
    WebLimits limits;
};

// The meters on a web page, in a JSON API, as event streams and as
// Prometheus metrics, served over HTTP or HTTPS (cpp-httplib). Read-only:
// only GET and HEAD are answered.
//
//   /                               the page (its /page.css, /page.js)
//   /api/meters                     {"meters":[METER,...]} (WebMeter::Object)
//   /api/meters/ID                  METER
//   /api/meters/ID/readings     the last minutes (WebMeter::Recent)
//   /api/events                     Server-Sent Events of every meter
//   /api/meters/ID/events       ... of one: "reading", "alarm", "meter"
//                                   (METER, every stateInterval) and "gone"
//   /metrics                        Prometheus text (PrometheusText)
//
// Off loopback every request needs the token (WebAccess.h); a client over
// the request rate gets 429, over the connections 503, a method other than
// GET or HEAD 405, an unknown path 404, a header line beyond 8 KiB 400.
class WebServer {
public:
    explicit WebServer(WebServerOptions options);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Gets the token (off loopback; a failure to read or make it is a
    // failure to start), reads the certificate and key (HTTPS), binds the
    // address and serves. Fails with why (the address taken or not this
    // machine's, a certificate that cannot be read).
    Status Start();
    // Ends every stream and connection; harmless when not started.
    void Stop();
    bool Serving() const { return thread_.joinable(); }

    // "http://127.0.0.1:8080/" (the port bound, when 0 was asked).
    std::string Url() const;
    bool Secure() const { return secure_; }
    // What the user must be told at the start: the token travels in the
    // clear (off loopback without HTTPS). Empty when nothing.
    std::string Warning() const;
    // The token when this start made it: show it the user this once.
    std::optional<std::string> MadeToken() const { return madeToken_; }
    const std::string& TokenPath() const { return tokenPath_; }

    void Add(std::shared_ptr<WebMeter> meter);
    void Remove(const WebMeter* meter);
    std::size_t MeterCount() const;
    WebEventHub& Events() { return hub_; }

private:
    class Routes;

    std::vector<std::shared_ptr<WebMeter>> Meters() const;
    std::shared_ptr<WebMeter> Meter(const std::string& id) const;
    // Waits up to the interval; false once stopping.
    bool Pause(std::chrono::milliseconds interval) const;

    WebServerOptions options_;
    std::string tokenPath_;
    bool secure_ = false;
    WebAccessRule access_;
    std::optional<std::string> madeToken_;
    std::unique_ptr<Routes> routes_;  // before server_: its handlers call it
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    WebEventHub hub_;

    mutable std::mutex metersMutex_;
    std::vector<std::shared_ptr<WebMeter>> meters_;

    std::mutex gateMutex_;
    RequestRate rate_;

    mutable std::mutex stopMutex_;
    mutable std::condition_variable stopWake_;
    bool stopping_ = false;
};

}  // namespace corvane
