/*
 * Runs the HTTP or HTTPS server that shows the meters. Every request passes Gate (connection
 * limit, method, per-address rate, token) before its route. The routes read the WebMeter list that
 * Add and Remove change. Each event stream opens its own hub stream and is written by WriteStream,
 * which waits between rounds through Pause so Stop can wake it. Start sets up the token, TLS,
 * limits, routes and socket, then runs listen_after_bind on its own thread; Stop wakes the
 * streams, stops the server and joins that thread.
 */
#include "automation/WebServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <set>

#include "automation/PrometheusText.h"
#include "automation/WebPage.h"
#include "automation/WebToken.h"

namespace corvane {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// A stream with nothing to tell writes a comment this often, so that a
// client (or a proxy) does not take it for dead.
constexpr milliseconds kKeepAlive{15000};
// What a stream writes at most in one go.
constexpr std::size_t kWriteBytes = 256 * 1024;
constexpr const char* kJson = "application/json";
// Connections the system may hold for the server before it accepts them (a
// crowd of clients at once is answered, not left to retry for seconds).
constexpr int kListenBacklog = 128;

// Set on the threads that answer connections beyond the limit.
thread_local bool refusingConnection = false;

// The connections, at most limit at once: each holds one of limit threads
// while it lasts (an event stream, for as long as its client listens). One
// beyond the limit goes to two threads that only answer it 503 and close
// it, so a crowd of clients costs a queue of sockets, not a thread each.
class ConnectionPool : public httplib::TaskQueue {
public:
    // served_ has limit threads for admitted connections; refused_ has two threads for those
    // turned away.
    explicit ConnectionPool(int limit) : limit_(limit), served_(static_cast<std::size_t>(limit)), refused_(2) {}

    void enqueue(std::function<void()> task) override {
        // fetch_add counts the connection first and compares the old value. With limit 2 and two
        // connections busy, a third sees 2, which is not below 2, so it takes its count back and
        // goes to the refusing pool.
        if (busy_.fetch_add(1) < limit_) {
            served_.enqueue([this, task = std::move(task)] {
                task();
                // The slot is freed only when the connection's task returns, so a long event
                // stream holds its slot for as long as it lasts.
                busy_.fetch_sub(1);
            });
            return;
        }
        busy_.fetch_sub(1);
        refused_.enqueue([task = std::move(task)] {
            // The flag is thread-local: Gate answers 503 on this pool's threads, and the served
            // threads never see it set.
            refusingConnection = true;
            task();
            refusingConnection = false;
        });
    }

    void shutdown() override {
        served_.shutdown();
        refused_.shutdown();
    }

private:
    const int limit_;
    std::atomic<int> busy_{0};
    httplib::ThreadPool served_;
    httplib::ThreadPool refused_;
};

// Rounds up to whole seconds, never below 1: 1500 ms gives "2", and 200 ms gives "1".
std::string Seconds(milliseconds time) { return std::to_string(std::max<long>(1, (time.count() + 999) / 1000)); }

void Answer(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text + "\n", "text/plain; charset=utf-8");
}

void AnswerJson(httplib::Response& res, const nlohmann::ordered_json& json) { res.set_content(json.dump(), kJson); }

void NoMeter(httplib::Response& res, const std::string& id) {
    res.status = 404;
    res.set_content(nlohmann::ordered_json{{"error", "No meter " + id + " is shared here."}}.dump(), kJson);
}

// Where the browser goes on after the token in its address became a cookie:
// the same path, on this server only ("//host/..." would leave it).
std::string SameSitePath(const std::string& path) {
    // A path is kept only if it starts with a single "/" (not "//") and holds no control byte or
    // backslash, since browsers treat "\" like "/" there. Anything else goes to "/".
    const bool plain =
        path.size() >= 1 && path[0] == '/' && path.rfind("//", 0) != 0 &&
        std::none_of(path.begin(), path.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f || c == '\\'; });
    return plain ? path : "/";
}

std::string WarningFor(const WebAddress& address, bool secure) {
    // No warning over HTTPS or on loopback: only plain HTTP on a reachable address warns.
    if (secure || address.Loopback()) return {};
    return "The web server at " + address.HostAndPort() +
           " speaks plain HTTP: the token and the readings travel in the clear. Give a certificate and key to "
           "serve it over HTTPS.";
}

}  // namespace

// The handlers, with the server's private parts.
class WebServer::Routes {
public:
    explicit Routes(WebServer& server) : s_(server) {}

    void Install(httplib::Server& http) {
        // Gate runs before routing: true leaves the request to its route, and false means Gate has
        // already written the answer.
        http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            return Gate(req, res) ? httplib::Server::HandlerResponse::Unhandled
                                  : httplib::Server::HandlerResponse::Handled;
        });
        http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            // Only an empty body is filled, so NoMeter's JSON 404 keeps its own text.
            if (res.body.empty() && res.status == 404) Answer(res, 404, "Not found.");
            if (res.body.empty() && res.status == 400) Answer(res, 400, "Bad request.");
        });
        http.Get("/", [this](const httplib::Request&, httplib::Response& res) { Page(res); });
        http.Get("/page.css", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(WebPageStyle(), "text/css; charset=utf-8");
        });
        http.Get("/page.js", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(WebPageScript(), "text/javascript; charset=utf-8");
        });
        http.Get("/metrics", [this](const httplib::Request&, httplib::Response& res) { Metrics(res); });
        http.Get("/api/meters", [this](const httplib::Request&, httplib::Response& res) { MeterList(res); });
        // The pattern matches a single path segment, so "/api/meters/X/readings" is not taken as a
        // meter named "X/readings".
        http.Get(R"(/api/meters/([^/]+))",
                 [this](const httplib::Request& req, httplib::Response& res) { OneMeter(req.matches[1], res); });
        http.Get(R"(/api/meters/([^/]+)/readings)",
                 [this](const httplib::Request& req, httplib::Response& res) { Readings(req.matches[1], res); });
        http.Get("/api/events", [this](const httplib::Request&, httplib::Response& res) { Events({}, res); });
        http.Get(R"(/api/meters/([^/]+)/events)", [this](const httplib::Request& req, httplib::Response& res) {
            // An unknown meter gets its 404 before a hub stream is opened for it.
            if (!s_.Meter(req.matches[1])) return NoMeter(res, req.matches[1]);
            Events(req.matches[1], res);
        });
    }

private:
    // What every request passes before its route; false: answered here.
    bool Gate(const httplib::Request& req, httplib::Response& res) {
        // The 503 comes before every other check, so a refused connection costs no rate or token
        // work.
        if (refusingConnection) {
            res.set_header("Connection", "close");
            res.set_header("Retry-After", Seconds(s_.options_.limits.idle));
            Answer(res, 503, "Too many connections; try again shortly.");
            return false;
        }
        // Other methods are refused before the rate limit counts them.
        if (req.method != "GET" && req.method != "HEAD") {
            res.set_header("Allow", "GET, HEAD");
            Answer(res, 405, "Only GET and HEAD are answered: the web server only shows the meters.");
            return false;
        }
        bool allowed = false;
        {
            // RequestRate has no lock of its own; gateMutex_ serializes it across the pool's
            // threads.
            const std::lock_guard lock(s_.gateMutex_);
            allowed = s_.rate_.Allow(req.remote_addr, Clock::now());
        }
        if (!allowed) {
            res.set_header("Retry-After", "1");
            Answer(res, 429, "Too many requests; slow down.");
            return false;
        }
        return Admit(req, res);
    }

    bool Admit(const httplib::Request& req, httplib::Response& res) {
        std::optional<std::string> addressToken;
        // A ?token= that is present but empty still counts as a token given, and is refused unless
        // it matches.
        if (req.has_param("token")) addressToken = req.get_param_value("token");
        switch (JudgeAccess(s_.access_, req.get_header_value("Authorization"), req.get_header_value("Cookie"),
                            addressToken)) {
            case AccessVerdict::Allowed: return true;
            case AccessVerdict::TokenInAddress:
                res.status = 303;
                // The 303 sends the browser on with GET to the same path, now carrying the cookie.
                // req.path holds no query, so the token stays out of Location.
                res.set_header("Set-Cookie", TokenCookie(s_.access_.token, s_.secure_));
                res.set_header("Location", SameSitePath(req.path));
                return false;
            case AccessVerdict::Refused:
                res.status = 401;
                // A refused request gets only the status and the challenge header; the error
                // handler fills bodies only for 404 and 400.
                res.set_header("WWW-Authenticate", "Bearer realm=\"corvane\"");
                return false;
        }
        return false;
    }

    void Page(httplib::Response& res) {
        // The page may load only its own script, style and connections, plus data: images, and may
        // not be framed.
        res.set_header("Content-Security-Policy",
                       "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
                       "img-src 'self' data:; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
        res.set_content(WebPageHtml(s_.Warning()), "text/html; charset=utf-8");
    }

    void Metrics(httplib::Response& res) {
        std::vector<MeterMetrics> metrics;
        // Stopped meters return no metrics and are left out of the text.
        for (const std::shared_ptr<WebMeter>& meter : s_.Meters()) {
            if (std::optional<MeterMetrics> m = meter->Metrics()) metrics.push_back(std::move(*m));
        }
        res.set_content(PrometheusText(metrics), kPrometheusContentType);
    }

    void MeterList(httplib::Response& res) {
        nlohmann::ordered_json json;
        json["meters"] = nlohmann::ordered_json::array();
        for (const std::shared_ptr<WebMeter>& meter : s_.Meters()) {
            if (std::optional<nlohmann::ordered_json> object = meter->Object()) json["meters"].push_back(*object);
        }
        AnswerJson(res, json);
    }

    void OneMeter(const std::string& serial, httplib::Response& res) {
        // A meter that is found but has stopped since answers 404, just like an unknown one.
        const std::shared_ptr<WebMeter> meter = s_.Meter(serial);
        std::optional<nlohmann::ordered_json> object = meter ? meter->Object() : std::nullopt;
        if (!object) return NoMeter(res, serial);
        AnswerJson(res, *object);
    }

    void Readings(const std::string& serial, httplib::Response& res) {
        const std::shared_ptr<WebMeter> meter = s_.Meter(serial);
        if (!meter) return NoMeter(res, serial);
        AnswerJson(res, meter->Recent());
    }

    // What one stream tells besides the events that wait: each meter's
    // state, and that a meter is gone.
    struct StreamState {
        std::shared_ptr<WebEventHub::Stream> stream;
        // Holds the ids told in the last round of states, so a meter missing from the next round
        // gets a "gone" event.
        std::set<std::string> shown;
        // Starts at the clock's epoch, which WriteStream takes to mean its first call.
        Clock::time_point stateTold{};
        Clock::time_point written = Clock::now();
    };

    void AppendStates(StreamState& state, std::string& out) {
        std::set<std::string> now;
        for (const std::shared_ptr<WebMeter>& meter : s_.Meters()) {
            // A stream for one meter tells only that meter's state; an empty serial follows every
            // meter.
            if (!state.stream->Serial().empty() && meter->Id() != state.stream->Serial()) continue;
            if (std::optional<nlohmann::ordered_json> object = meter->Object()) {
                out += ServerSentEvent("meter", object->dump());
                now.insert(meter->Id());
            }
        }
        for (const std::string& id : state.shown) {
            if (!now.contains(id)) out += ServerSentEvent("gone", nlohmann::ordered_json{{"id", id}}.dump());
        }
        state.shown = std::move(now);
        state.stateTold = Clock::now();
    }

    // One call of the stream's writer: wait, gather, write. False ends it.
    bool WriteStream(StreamState& state, httplib::DataSink& sink) {
        std::string out;
        if (state.stateTold == Clock::time_point{}) {
            // The first call writes the reconnect delay and the states without waiting, so a new
            // client sees the meters at once.
            out = "retry: 2000\n\n";
            AppendStates(state, out);
        } else if (!s_.Pause(s_.options_.limits.eventInterval)) {
            return false;
        }
        if (!state.stream->TakeInto(out, kWriteBytes)) return false;  // it could not keep up
        // States are told again every stateInterval, after this round's events.
        if (Clock::now() - state.stateTold >= s_.options_.limits.stateInterval) AppendStates(state, out);
        // After kKeepAlive of silence a comment line is sent; event-stream clients ignore
        // comments.
        if (out.empty() && Clock::now() - state.written >= kKeepAlive) out = ": still here\n\n";
        // Nothing to send: true asks the library to call again, and that call waits the next
        // interval.
        if (out.empty()) return true;
        state.written = Clock::now();
        return sink.write(out.data(), out.size());
    }

    void Events(const std::string& serial, httplib::Response& res) {
        // Both callbacks share the state, which lives for as long as the library keeps them.
        auto state = std::make_shared<StreamState>();
        state->stream = s_.hub_.Open(serial);
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Accel-Buffering", "no");
        // The release callback closes the hub stream however the writer ended, so the hub stops
        // queuing events for it.
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, state](std::size_t, httplib::DataSink& sink) { return WriteStream(*state, sink); },
            [this, state](bool) { s_.hub_.Close(state->stream); });
    }

    WebServer& s_;
};

// The initializers below read options_, so options_ has to be declared before tokenPath_, hub_ and
// rate_.
WebServer::WebServer(WebServerOptions options)
    : options_(std::move(options)),
      tokenPath_(options_.tokenPath.empty() ? WebTokenPath() : options_.tokenPath),
      hub_(options_.limits.eventQueue),
      rate_(options_.limits.requestsPerSecond, options_.limits.requestBurst) {}

WebServer::~WebServer() { Stop(); }

Status WebServer::Start() {
    if (Serving()) return Fail(Failure::CallerMistake, "The web server runs already.");
    const WebAddress& address = options_.address;
    // Only a non-loopback address needs the token; loading or making it may fail, and then nothing
    // is served.
    if (!address.Loopback()) {
        Result<WebToken> token = LoadOrMakeWebToken(tokenPath_);
        if (!token.ok()) return Fail(token.error().kind, "Not serving the web page: " + token.error().text);
        access_ = {true, token.value().token};
        // madeToken_ is set only when the token was made now, not when it was loaded from
        // tokenPath_.
        if (token.value().made) madeToken_ = token.value().token;
    }
    // Either file alone asks for HTTPS, and then both are required.
    const bool wantsTls = !options_.certificateFile.empty() || !options_.keyFile.empty();
    if (wantsTls) {
        if (options_.certificateFile.empty() || options_.keyFile.empty()) {
            return Fail(Failure::CallerMistake, "HTTPS needs both a certificate and its key.");
        }
        auto tls = std::make_unique<httplib::SSLServer>(options_.certificateFile.c_str(), options_.keyFile.c_str());
        if (!tls->is_valid()) {
            return Fail(Failure::BadData, "Not serving the web page: cannot use the certificate " +
                                              options_.certificateFile + " with the key " + options_.keyFile +
                                              " (PEM files that can be read, the key matching the certificate).");
        }
        server_ = std::move(tls);
        secure_ = true;
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    const WebLimits& limits = options_.limits;
    const int connections = limits.connections;
    // Each accepted connection becomes a task of a ConnectionPool sized to limits.connections.
    server_->new_task_queue = [connections] { return new ConnectionPool(connections); };
    server_->set_read_timeout(limits.idle);
    server_->set_write_timeout(limits.idle);
    // One request a connection: a connection refused for the crowd closes
    // at once, and none lingers idle holding one of the connections.
    server_->set_keep_alive_max_count(1);
    // At least one second, since an idle limit below a second would cast to 0 seconds.
    server_->set_keep_alive_timeout(
        std::max<time_t>(1, std::chrono::duration_cast<std::chrono::seconds>(limits.idle).count()));
    // Request bodies are capped at 4096 bytes; only GET and HEAD get past Gate anyway.
    server_->set_payload_max_length(4096);
    server_->set_default_headers(
        {{"X-Content-Type-Options", "nosniff"}, {"Referrer-Policy", "no-referrer"}, {"Cache-Control", "no-store"}});
    routes_ = std::make_unique<Routes>(*this);
    routes_->Install(*server_);
    // The address is the server's alone: SO_REUSEADDR only, no SO_REUSEPORT,
    // so a second server on the same port fails rather than shares it.
    int listening = -1;
    // The callback records the listening socket, so its backlog can be raised once binding
    // succeeds.
    server_->set_socket_options([&listening](int socket) {
        const int on = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        listening = socket;
    });

    bool bound = false;
    // Port 0 takes any free port and writes it back into options_, so Url and HostAndPort report
    // the real one.
    if (address.port == 0) {
        const int port = server_->bind_to_any_port(address.host);
        bound = port > 0;
        if (bound) options_.address.port = port;
    } else {
        bound = server_->bind_to_port(address.host, address.port);
    }
    if (bound) ::listen(listening, kListenBacklog);  // the library's is 5; listen again raises it
    if (!bound) {
        server_.reset();
        return Fail(Failure::Busy, "Cannot serve the web page on " + address.HostAndPort() +
                                       ": the port is taken, or the address is not one of this machine's.");
    }
    {
        const std::lock_guard lock(stopMutex_);
        stopping_ = false;
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return Success();
}

void WebServer::Stop() {
    // With no thread, no Start has succeeded since the last Stop, and there is nothing to stop.
    if (!thread_.joinable()) return;
    {
        const std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    // Waking Pause first makes every event stream return false and end, so server_->stop and the
    // join do not wait out each stream's interval.
    stopWake_.notify_all();
    server_->stop();
    thread_.join();
    server_.reset();
}

std::string WebServer::Url() const {
    return std::string(secure_ ? "https://" : "http://") + options_.address.HostAndPort() + "/";
}

std::string WebServer::Warning() const { return WarningFor(options_.address, secure_); }

void WebServer::Add(std::shared_ptr<WebMeter> meter) {
    const std::lock_guard lock(metersMutex_);
    meters_.push_back(std::move(meter));
}

void WebServer::Remove(const WebMeter* meter) {
    const std::lock_guard lock(metersMutex_);
    // Removal matches by address. A request that copied the list earlier still holds its own
    // shared pointer, so the meter outlives its removal until that request ends.
    std::erase_if(meters_, [meter](const std::shared_ptr<WebMeter>& m) { return m.get() == meter; });
}

std::size_t WebServer::MeterCount() const {
    const std::lock_guard lock(metersMutex_);
    return meters_.size();
}

std::vector<std::shared_ptr<WebMeter>> WebServer::Meters() const {
    const std::lock_guard lock(metersMutex_);
    // A copy is returned so callers walk it without holding metersMutex_; meters removed meanwhile
    // stay alive through the copy.
    return meters_;
}

std::shared_ptr<WebMeter> WebServer::Meter(const std::string& id) const {
    const std::lock_guard lock(metersMutex_);
    for (const std::shared_ptr<WebMeter>& meter : meters_) {
        // Ids are compared exactly, so the first meter with an equal id wins.
        if (meter->Id() == id) return meter;
    }
    return nullptr;
}

bool WebServer::Pause(milliseconds interval) const {
    std::unique_lock lock(stopMutex_);
    // wait_for with a predicate returns the predicate's last value: true once stopping, so Pause
    // gives false then, and true after a quiet interval.
    return !stopWake_.wait_for(lock, interval, [this] { return stopping_; });
}

}  // namespace corvane
