// The web server: its address, token, request rate and recent readings;
// the page, the JSON API, the event streams and the metrics served from a
// session on the virtual meter; bad and hostile clients; a real Chromium
// reading the page and a real Prometheus scraping the metrics.

#include "automation/WebServer.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "automation/DeviceStateJson.h"
#include "automation/OutputOptions.h"
#include "automation/RecentReadings.h"
#include "automation/RequestRate.h"
#include "automation/WebAccess.h"
#include "automation/WebAddress.h"
#include "automation/WebEventHub.h"
#include "automation/WebToken.h"
#include "base/FloatWidening.h"
#include "session/MeterSession.h"
#include "sim/VirtualMeter.h"
#include "tests/support/FastSessionTimings.h"
#include "tests/support/HeadlessBrowser.h"
#include "tests/support/PrometheusServer.h"
#include "tests/support/RecordingObserver.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCertificates.h"

namespace corvane {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// Polls `done` every 20 ms until it is true or the timeout passes. One last check after the
// deadline counts a condition met during the final sleep.
bool WaitUntil(const std::function<bool()>& done, milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(milliseconds(20));
    }
    return done();
}

// ---- the pieces --------------------------------------------------------------------

TEST(WebAddress, ParsesAddressAndPortOrSaysWhatIsWrong) {
    // Each case is a text given to ParseWebAddress and what it should yield. `loopback` is what
    // Loopback() must report.
    struct Case {
        std::string text;
        std::string host;  // empty: refused
        int port;
        bool loopback;
    } cases[] = {
        {"8080", "127.0.0.1", 8080, true},
        {"0.0.0.0:80", "0.0.0.0", 80, false},
        {"127.1.2.3:1", "127.1.2.3", 1, true},
        {"[::1]:65535", "::1", 65535, true},
        {"[::]:8080", "::", 8080, false},
        {"localhost:8080", "localhost", 8080, true},
        {"lab-pc.local:8080", "lab-pc.local", 8080, false},
        {"0", "", 0, false},
        {"65536", "", 0, false},
        {"80x", "", 0, false},
        {":8080", "", 0, false},
        {"::1:8080", "", 0, false},
        {"[::1]8080", "", 0, false},
        {"", "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Result<WebAddress> parsed = ParseWebAddress(c.text);
        if (c.host.empty()) {
            ASSERT_FALSE(parsed.ok());
            EXPECT_EQ(parsed.error().kind, Failure::CallerMistake);
            continue;
        }
        ASSERT_TRUE(parsed.ok()) << parsed.error().text;
        EXPECT_EQ(parsed.value().host, c.host);
        EXPECT_EQ(parsed.value().port, c.port);
        EXPECT_EQ(parsed.value().Loopback(), c.loopback);
    }
    // HostAndPort puts back the brackets an IPv6 host needs.
    EXPECT_EQ(ParseWebAddress("[::1]:8080").value().HostAndPort(), "[::1]:8080");
}

TEST(WebAccess, OffLoopbackOnlyTheRightTokenGetsIn) {
    // With this rule a token is required: only an exact match of all 32 characters may pass.
    const WebAccessRule rule{true, "0123456789abcdef0123456789abcdef"};
    const std::string right = rule.token;
    const std::string wrong = "0123456789abcdef0123456789abcdeX";
    // Three places can carry a token: the Authorization header, the Cookie header and the
    // address's token parameter. Absent from the address is std::nullopt, while an empty string is
    // a token that was given but is empty.
    struct Case {
        std::string authorization, cookie;
        std::optional<std::string> addressToken;
        AccessVerdict verdict;
    } cases[] = {
        {"", "", std::nullopt, AccessVerdict::Refused},
        {"Bearer " + right, "", std::nullopt, AccessVerdict::Allowed},
        {"Bearer " + wrong, "", std::nullopt, AccessVerdict::Refused},
        {"Bearer " + right.substr(1), "", std::nullopt, AccessVerdict::Refused},
        {"Basic " + right, "", std::nullopt, AccessVerdict::Refused},
        {"", "theme=dark; corvane_token=" + right, std::nullopt, AccessVerdict::Allowed},
        {"", "corvane_token=" + wrong + "; theme=dark", std::nullopt, AccessVerdict::Refused},
        {"", "xcorvane_token=" + right, std::nullopt, AccessVerdict::Refused},
        {"", "", right, AccessVerdict::TokenInAddress},
        {"", "", wrong, AccessVerdict::Refused},
        {"", "", std::string(), AccessVerdict::Refused},
        {"Bearer " + right, "corvane_token=" + wrong, std::nullopt, AccessVerdict::Refused},  // a wrong one anywhere
        {"Bearer " + right, "", wrong, AccessVerdict::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.authorization + " | " + c.cookie + " | " + c.addressToken.value_or("-"));
        EXPECT_EQ(JudgeAccess(rule, c.authorization, c.cookie, c.addressToken), c.verdict);
    }
    // When no token is required, a request with no credentials at all is allowed.
    EXPECT_EQ(JudgeAccess({false, ""}, "", "", std::nullopt), AccessVerdict::Allowed);  // loopback
    // With the second argument true, "; Secure" is appended, which the HTTPS test below expects.
    EXPECT_EQ(TokenCookie("t", false), "corvane_token=t; Path=/; HttpOnly; SameSite=Strict");
    EXPECT_EQ(TokenCookie("t", true), "corvane_token=t; Path=/; HttpOnly; SameSite=Strict; Secure");
}

TEST(WebToken, IsMadeOnceForTheUserAloneAndReadBack) {
    test::TempFolder folder;
    // The folders in this path do not exist yet. LoadOrMakeWebToken must create them.
    const std::string path = folder.Path() + "/config/corvane/web-token";
    const Result<WebToken> made = LoadOrMakeWebToken(path);
    ASSERT_TRUE(made.ok()) << made.error().text;
    EXPECT_TRUE(made.value().made);
    // A new token has 32 characters. The file is readable by its owner alone (0600), and the
    // folder it made is private to its owner (0700).
    EXPECT_EQ(made.value().token.size(), 32U);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    ASSERT_EQ(stat((folder.Path() + "/config/corvane").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700U);

    // A second call reads the same token back, and `made` turns false.
    const Result<WebToken> again = LoadOrMakeWebToken(path);
    ASSERT_TRUE(again.ok()) << again.error().text;
    EXPECT_FALSE(again.value().made);
    EXPECT_EQ(again.value().token, made.value().token);
    // A different path gets a different token, so tokens are not derived from something fixed.
    EXPECT_NE(LoadOrMakeWebToken(folder.Path() + "/other").value().token, made.value().token);

    chmod(path.c_str(), 0644);  // others may read it: not trusted
    const Result<WebToken> exposed = LoadOrMakeWebToken(path);
    ASSERT_FALSE(exposed.ok());
    // A token file that others may read is refused as BadData, and the message says how to repair
    // its mode.
    EXPECT_EQ(exposed.error().kind, Failure::BadData);
    EXPECT_NE(exposed.error().text.find("chmod 600"), std::string::npos);
}

TEST(RequestRate, AllowsABurstThenTheRateAndCountsEachAddressApart) {
    // A token bucket per address. After the three requests at t0 it is empty, and it refills at 2
    // per second: 400 ms adds 0.8, which is not yet a whole request, and 500 ms adds 1.0.
    RequestRate rate(2.0, 3.0);  // 2 a second after a burst of 3
    const Clock::time_point t0{};
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(rate.Allow("a", t0)) << i;
    EXPECT_FALSE(rate.Allow("a", t0));
    EXPECT_TRUE(rate.Allow("b", t0));                       // another address has its own bucket
    EXPECT_FALSE(rate.Allow("a", t0 + milliseconds(400)));  // 0.8 of a request back
    EXPECT_TRUE(rate.Allow("a", t0 + milliseconds(500)));   // 1.0
    EXPECT_FALSE(rate.Allow("a", t0 + milliseconds(500)));
    // A long pause fills the bucket to the burst, not beyond.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(rate.Allow("a", t0 + seconds(60))) << i;
    EXPECT_FALSE(rate.Allow("a", t0 + seconds(60)));
}

TEST(RecentReadings, KeepsOnePerSpacingUpToItsCapacityAndRestartsWithTheClock) {
    // Room for three points, at most one per 0.1 s of the meter's clock.
    RecentReadings recent(3, 0.1);
    recent.Add(0.00, 1);
    recent.Add(0.05, 2);   // within 0.1 s of the last kept: left out
    recent.Add(0.095, 3);  // a jittering clock's next reading is kept
    recent.Add(0.25, 4);
    // Four readings were kept (1, 3, 4 and 5), so the oldest, 1, is dropped. That leaves 3, 4 and
    // 5.
    recent.Add(0.40, 5);  // the fourth: the oldest goes
    std::vector<double> values;
    for (const auto& p : recent.Points()) values.push_back(p.value);
    EXPECT_EQ(values, (std::vector<double>{3, 4, 5}));
    // A time earlier than the last kept one clears the points and starts again from this one.
    recent.Add(0.01, 6);  // the port was opened again: its clock began anew
    ASSERT_EQ(recent.Points().size(), 1U);
    EXPECT_EQ(recent.Points()[0].value, 6);
}

TEST(WebEventHub, AStreamThatFallsBehindIsDroppedAndTheOthersGoOn) {
    // Each stream may hold two events that are not yet taken.
    WebEventHub hub(2);
    // "" opens a stream for every meter. The other two streams follow one serial each.
    const auto slow = hub.Open("");
    const auto other = hub.Open("204711");
    const auto elsewhere = hub.Open("999");
    for (int i = 0; i < 3; ++i) hub.Publish("204711", "e" + std::to_string(i) + "\n");
    std::string out;
    // The first two streams each received three events for 204711, one more than they had room
    // for, so TakeInto reports them dropped.
    EXPECT_FALSE(slow->TakeInto(out, 1000));  // three events, room for two: dropped
    EXPECT_FALSE(other->TakeInto(out, 1000));
    hub.Close(slow);
    hub.Close(other);
    // After closing the two dropped streams, only the stream for 999 is left.
    EXPECT_EQ(hub.Streams(), 1U);
    hub.Publish("204711", "x\n");
    hub.Publish("999", "y\n");
    out.clear();
    EXPECT_TRUE(elsewhere->TakeInto(out, 1000));
    EXPECT_EQ(out, "y\n");  // only its own meter's
}

// ---- a server on the virtual meter -------------------------------------------------------

// A raw TCP connection to the server, for what a well-behaved client would not do.
class RawClient {
public:
    // The receive buffer is set before connect, so a small value also limits how much the server
    // can push before it blocks. If connect fails, every Send returns false.
    explicit RawClient(int port, int receiveBuffer = 0) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Send(const std::string& text) {
        // MSG_NOSIGNAL avoids SIGPIPE once the server has closed. A partial send counts as a
        // failure.
        return connected_ && send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }
    // What arrives within the time, until the server closes (closed: true) or
    // `until` is in it.
    std::string Read(milliseconds timeout, bool& closed, const std::string& until = {}) {
        std::string got;
        closed = false;
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline && (until.empty() || got.find(until) == std::string::npos)) {
            pollfd p{fd_, POLLIN, 0};
            const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
            // poll waits at least 1 ms, so that a deadline which is nearly due does not turn into
            // a busy loop. On a timeout the loop goes back and checks the deadline.
            if (poll(&p, 1, static_cast<int>(std::max<long>(1, left))) <= 0) continue;
            char chunk[65536];
            const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
            // Zero is an orderly close by the server and a negative value is an error. Both end
            // the read as closed.
            if (n <= 0) {
                closed = true;
                break;
            }
            got.append(chunk, static_cast<std::size_t>(n));
        }
        return got;
    }

private:
    int fd_;
    bool connected_ = false;
};

// The status code of an answer's first line ("HTTP/1.1 404 ..."), 0 when none.
int StatusOf(const std::string& answer) {
    // "HTTP/1.1 " is 9 characters, so the status is in characters 9 to 11, and at least 12 are
    // needed. "HTTP/1.1 503 ..." gives 503.
    return answer.rfind("HTTP/1.1 ", 0) == 0 && answer.size() >= 12 ? std::stoi(answer.substr(9, 3)) : 0;
}

// The values of the "reading" events in an event stream's text.
std::vector<double> ReadingValues(const std::string& stream) {
    std::vector<double> values;
    std::size_t at = 0;
    // The marker is 21 characters long: "event: reading" (14), "\n" (1) and "data: " (6). `at`
    // then points at the JSON.
    while ((at = stream.find("event: reading\ndata: ", at)) != std::string::npos) {
        at += 21;
        const std::size_t end = stream.find('\n', at);
        // An event that has not arrived in full is left out.
        if (end == std::string::npos) break;
        // Parsing without exceptions: text that is not valid JSON yields a value that is not an
        // object, so it is skipped.
        const auto json = nlohmann::json::parse(stream.substr(at, end - at), nullptr, false);
        if (json.is_object()) values.push_back(json["value"].get<double>());
    }
    return values;
}

class WebServerTest : public ::testing::Test {
protected:
    void Connect(sim::MeterConfig config = {}) {
        // The listener is added before the meter starts and before the connection, so `sent_`
        // holds every reading from the first one on. The mutex guards it against the thread that
        // takes readings.
        session_.AddReadingListener([this](const TakenReading& reading) {
            const std::lock_guard lock(sentMutex_);
            sent_.push_back(WidenAsWritten(reading.value));
        });
        meter_ = std::make_unique<sim::VirtualMeter>(config);
        ASSERT_TRUE(meter_->Start()) << meter_->ErrorText();
        // Waits until the session has connected, so the meter is identified before any test serves
        // it.
        const Status connected = session_.Connect(meter_->DevicePath()).get();
        ASSERT_TRUE(connected.ok()) << connected.error().text;
    }
    static WebServerOptions Options(WebLimits limits = {}) {
        WebServerOptions options;
        // The idle limit is always forced to 500 ms, whatever the caller passed. This keeps the
        // silent-client check in BadRequestsGetTheirStatusOrAreClosed short.
        limits.idle = milliseconds(500);
        options.limits = limits;
        return options;
    }
    void Serve(WebServerOptions options = Options()) {
        // The token file goes in the test's own folder unless a path is given.
        if (options.tokenPath.empty()) options.tokenPath = folder_.File("web-token");
        server_ = std::make_shared<WebServer>(options);
        const Status started = server_->Start();
        ASSERT_TRUE(started.ok()) << started.error().text;
        OutputOptions outputs;
        // Only the web output is turned on. The session holds the server through the outputs it is
        // given here.
        outputs.automationSocket = false;
        outputs.web = server_;
        ASSERT_TRUE(session_.SetOutputs(MakeOutputs(outputs)).get().ok());
        // The server must already know the session's meter before a test asks it anything.
        ASSERT_EQ(server_->MeterCount(), 1U);
    }
    // The port is taken from the end of the URL, which also gives the port the system chose when
    // the address asked for port 0.
    int Port() const { return std::stoi(server_->Url().substr(server_->Url().rfind(':') + 1)); }
    httplib::Result Get(const std::string& path, const httplib::Headers& headers = {}) {
        // A fresh client for each request, with a 5 s read timeout so that a hung answer fails the
        // test instead of blocking it.
        httplib::Client client("127.0.0.1", Port());
        client.set_read_timeout(seconds(5));
        return client.Get(path, headers);
    }
    std::vector<double> Sent() {
        const std::lock_guard lock(sentMutex_);
        return sent_;
    }
    // The meter has sent these many more readings than now.
    bool MoreReadings(std::size_t count) {
        // The count is taken when the call starts, and the wait lasts up to 10 s.
        const std::size_t now = Sent().size();
        return WaitUntil([&] { return Sent().size() >= now + count; }, seconds(10));
    }

    test::TempFolder folder_;
    test::RecordingObserver observer_;
    std::mutex sentMutex_;
    std::vector<double> sent_;  // every reading the session took, as the JSON gives it
    MeterSession session_{observer_, test::FastSessionTimings()};
    std::unique_ptr<sim::VirtualMeter> meter_;
    std::shared_ptr<WebServer> server_;
};

TEST_F(WebServerTest, TheApiGivesEachMeterAsStatusJsonDoesWithItsReadings) {
    Connect();
    Serve();
    ASSERT_TRUE(MoreReadings(5));
    const httplib::Result list = Get("/api/meters");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    EXPECT_EQ(list->get_header_value("Content-Type"), "application/json");
    const nlohmann::json meters = nlohmann::json::parse(list->body)["meters"];
    ASSERT_EQ(meters.size(), 1U);
    const nlohmann::json& meter = meters[0];
    // Every field of `status --json`, with the same values.
    const nlohmann::json status = nlohmann::json::parse(DeviceStateJson(session_.State(), session_.DroppedLines()));
    // The meter's entry must carry every key of the status JSON with the same value. The checks
    // that follow are for the keys that come on top.
    for (const auto& [key, value] : status.items()) EXPECT_EQ(meter[key], value) << key;
    EXPECT_EQ(meter["id"], "204711");
    EXPECT_EQ(meter["port"], session_.PortName());
    EXPECT_EQ(meter["connected"], true);
    EXPECT_EQ(meter["unit"], "W");
    EXPECT_EQ(meter["statistics"], nullptr);  // no period yet
    EXPECT_EQ(meter["alarms"], nlohmann::json::array());
    const std::vector<double> sent = Sent();
    // The latest reading served must be one the session really took.
    EXPECT_NE(std::find(sent.begin(), sent.end(), meter["reading"]["value"].get<double>()), sent.end());

    const httplib::Result one = Get("/api/meters/204711");
    ASSERT_TRUE(one);
    EXPECT_EQ(nlohmann::json::parse(one->body)["serialNumber"], meter["serialNumber"]);

    const nlohmann::json recent = nlohmann::json::parse(Get("/api/meters/204711/readings")->body);
    EXPECT_EQ(recent["unit"], "W");
    ASSERT_GE(recent["readings"].size(), 5U);
    double before = -1;
    // Each point's time must be greater than the previous one. The starting value of -1 lets a
    // first point at 0 pass.
    for (const auto& point : recent["readings"]) {
        EXPECT_GT(point["t"].get<double>(), before);
        before = point["t"].get<double>();
        EXPECT_NE(std::find(sent.begin(), sent.end(), point["value"].get<double>()), sent.end());
    }

    const httplib::Result missing = Get("/api/meters/123");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    // A meter that does not exist gets 404, with a JSON error that names the serial it was asked
    // for.
    EXPECT_NE(nlohmann::json::parse(missing->body)["error"].get<std::string>().find("123"), std::string::npos);

    const httplib::Result metrics = Get("/metrics");
    ASSERT_TRUE(metrics);
    // The version 0.0.4 text format content type, which Prometheus expects for scrapes.
    EXPECT_EQ(metrics->get_header_value("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    EXPECT_NE(metrics->body.find("corvane_connected{serial=\"204711\",head=\"CV-30\",port=\"" + session_.PortName() +
                                 "\",unit=\"W\"} 1\n"),
              std::string::npos)
        << metrics->body;
}

TEST_F(WebServerTest, AnEventStreamCarriesTheStateThenEveryReadingInOrder) {
    Connect();
    Serve();
    RawClient client(Port());
    ASSERT_TRUE(client.Send("GET /api/meters/204711/events HTTP/1.1\r\nHost: x\r\n\r\n"));
    bool closed = false;
    // The check waits until the hub holds the stream, so no reading published before that point is
    // expected to appear.
    ASSERT_TRUE(WaitUntil([&] { return server_->Events().Streams() == 1; }, seconds(5)));
    // The first read collects the answer's head and the "meter" event that carries the state.
    std::string stream = client.Read(milliseconds(300), closed);
    ASSERT_TRUE(MoreReadings(12));
    stream += client.Read(milliseconds(1500), closed);
    // The stream must still be open after all the readings.
    ASSERT_FALSE(closed);
    EXPECT_EQ(StatusOf(stream), 200);
    EXPECT_NE(stream.find("Content-Type: text/event-stream"), std::string::npos);
    EXPECT_NE(stream.find("event: meter\ndata: {"), std::string::npos);
    EXPECT_LT(stream.find("event: meter"), stream.find("event: reading"));
    const std::vector<double> got = ReadingValues(stream);
    const std::vector<double> sent = Sent();
    ASSERT_GE(got.size(), 10U);
    // The stream's readings are the session's, none left out, none twice.
    const auto start = std::find(sent.begin(), sent.end(), got.front());
    ASSERT_NE(start, sent.end());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), start));
}

TEST_F(WebServerTest, BadRequestsGetTheirStatusOrAreClosed) {
    Connect();
    Serve();
    // Each case is a raw request, the status it must get, and a header the answer must contain. An
    // empty header string is found in any answer.
    struct Case {
        std::string request;
        int status;
        std::string header;  // in the answer
    } cases[] = {
        {"POST /api/meters HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}", 405, "Allow: GET, HEAD"},
        {"PUT /api/meters/204711 HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", 405, "Allow: GET, HEAD"},
        {"DELETE / HTTP/1.1\r\nHost: x\r\n\r\n", 405, "Allow: GET, HEAD"},
        {"OPTIONS / HTTP/1.1\r\nHost: x\r\n\r\n", 405, "Allow: GET, HEAD"},
        {"GET /etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", 404, ""},
        {"GET /../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", 404, ""},
        {"GET /api/meters/204711/settings HTTP/1.1\r\nHost: x\r\n\r\n", 404, ""},
        {"GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(1 << 20, 'a') + "\r\n\r\n", 400, ""},
        {"HEAD / HTTP/1.1\r\nHost: x\r\n\r\n", 200, "Content-Security-Policy: default-src 'none'"},
        {"BREW / HTTP/1.1\r\nHost: x\r\n\r\n", 400, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.substr(0, 40));
        RawClient client(Port());
        client.Send(c.request);
        bool closed = false;
        const std::string answer = client.Read(seconds(3), closed, "\r\n\r\n");
        // A refusal with no answer at all is accepted only for the cases that expect 400.
        if (c.status == 400 && answer.empty()) {
            EXPECT_TRUE(closed);  // refused by closing: as good
            continue;
        }
        EXPECT_EQ(StatusOf(answer), c.status) << answer.substr(0, 200);
        EXPECT_NE(answer.find(c.header), std::string::npos) << answer.substr(0, 400);
    }
    // A client that opens a connection and says nothing is closed after the idle time.
    RawClient silent(Port());
    // The request line arrives without the blank line that ends a request. The server is left
    // waiting until its idle limit closes the connection.
    ASSERT_TRUE(silent.Send("GET / HTTP/1.1\r\n"));
    bool closed = false;
    const auto start = Clock::now();
    silent.Read(seconds(5), closed);
    EXPECT_TRUE(closed);
    // Since the idle limit is 500 ms, 4 s leaves a wide margin.
    EXPECT_LT(Clock::now() - start, seconds(4));
}

TEST_F(WebServerTest, TwoHundredClientsAtOnceGetTheirStreamOr503AndNothingHangs) {
    Connect();
    WebLimits limits;
    // Without this, the per-address rate limit would refuse most of the 200 clients before the
    // stream limit is tested.
    limits.requestBurst = 1000;  // all from 127.0.0.1: the connections are what is tried here
    Serve(Options(limits));
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 200; ++i) {
        clients.push_back(std::make_unique<RawClient>(Port()));
        // Every client connects and sends its request before any answer is read, so all 200
        // requests are pending at once.
        clients.back()->Send("GET /api/events HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    int streams = 0;
    int refused = 0;
    for (const auto& client : clients) {
        bool closed = false;
        const std::string answer = client->Read(seconds(10), closed, "\r\n\r\n");
        const int status = StatusOf(answer);
        if (status == 200) ++streams;
        if (status == 503) {
            ++refused;
            EXPECT_NE(answer.find("Connection: close"), std::string::npos);
        }
    }
    // Exactly 64 streams are expected, and all 136 others must get 503 with Connection: close. No
    // client may be left without an answer.
    EXPECT_EQ(streams, 64);
    EXPECT_EQ(refused, 136);
    clients.clear();  // the streams end; the server serves again
    // After the streams close, ordinary requests must succeed again within 5 s.
    EXPECT_TRUE(WaitUntil([&] { return Get("/api/meters") && Get("/api/meters")->status == 200; }, seconds(5)));
}

TEST_F(WebServerTest, AClientThatNeverReadsIsDroppedWithoutSlowingTheOthers) {
    Connect();
    WebLimits limits;
    // Each stream can queue 50 events, far fewer than are published below.
    limits.eventQueue = 50;
    Serve(Options(limits));
    // A 4 KiB receive buffer that is never read fills up quickly, so the server's writes to this
    // client soon block.
    RawClient stalled(Port(), 4096);  // never reads a byte
    ASSERT_TRUE(stalled.Send("GET /api/events HTTP/1.1\r\nHost: x\r\n\r\n"));
    RawClient reader(Port());
    // The reader follows only 204711, so the flood for "other" never reaches its queue. The
    // stalled client follows every meter, so the flood does.
    ASSERT_TRUE(reader.Send("GET /api/meters/204711/events HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return server_->Events().Streams() == 2; }, seconds(5)));
    bool closed = false;
    reader.Read(milliseconds(300), closed);
    // Far more than the stalled client's socket and queue hold, for another meter.
    const std::string big = ServerSentEvent("reading", "{\"id\":\"other\",\"pad\":\"" + std::string(1000, 'p') + "\"}");
    const std::size_t takenBefore = Sent().size();
    for (int i = 0; i < 20000; ++i) server_->Events().Publish("other", big);
    // The session must keep taking readings while the flood is published.
    ASSERT_TRUE(MoreReadings(10));  // the receive pump went on
    const std::string stream = reader.Read(milliseconds(1500), closed);
    EXPECT_FALSE(closed);
    // The reader still receives the real meter's readings after the flood.
    EXPECT_GE(ReadingValues(stream).size(), 10U);
    EXPECT_GT(Sent().size(), takenBefore);
    // The stalled stream is ended: what it left in its socket ends in a close.
    bool stalledClosed = false;
    // Reading up to 20 times for 500 ms each drains what the server had already written, until the
    // close shows up.
    for (int i = 0; i < 20 && !stalledClosed; ++i) stalled.Read(milliseconds(500), stalledClosed);
    EXPECT_TRUE(stalledClosed);
}

TEST_F(WebServerTest, OffLoopbackEveryRequestNeedsTheTokenAndThePageSaysItTravelsInTheClear) {
    Connect();
    WebServerOptions options = Options();
    // Port 0 lets the system choose a free port, which Port() reads back from the URL.
    options.address = {"0.0.0.0", 0};
    Serve(options);
    // Off loopback, a token is made on the first start and reported once through MadeToken.
    ASSERT_TRUE(server_->MadeToken());
    const std::string token = *server_->MadeToken();
    EXPECT_NE(server_->Warning().find("in the clear"), std::string::npos);

    struct Case {
        std::string path;
        httplib::Headers headers;
        int status;
    } cases[] = {
        {"/api/meters", {}, 401},
        {"/metrics", {}, 401},
        {"/api/meters", {{"Authorization", "Bearer " + token}}, 200},
        {"/api/meters", {{"Authorization", "Bearer nottheone"}}, 401},
        {"/", {{"Cookie", "corvane_token=" + token}}, 200},
        {"/", {{"Cookie", "corvane_token=" + token + "x"}}, 401},
        {"/api/meters?token=" + token + "x", {}, 401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const httplib::Result answer = Get(c.path, c.headers);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        if (c.status == 401) {
            // A refusal reveals nothing: an empty body, with only the WWW-Authenticate challenge.
            EXPECT_EQ(answer->body, "");  // nothing else
            EXPECT_EQ(answer->get_header_value("WWW-Authenticate"), "Bearer realm=\"corvane\"");
        }
    }
    // The token in the address once: a cookie for the page, the address without it.
    const httplib::Result once = Get("/?token=" + token);
    ASSERT_TRUE(once);
    EXPECT_EQ(once->status, 303);
    EXPECT_EQ(once->get_header_value("Location"), "/");
    EXPECT_EQ(once->get_header_value("Set-Cookie"), "corvane_token=" + token + "; Path=/; HttpOnly; SameSite=Strict");
    // Paths that would make the Location point elsewhere (a second slash, an encoded backslash, an
    // encoded CRLF) must all redirect to "/".
    for (const std::string elsewhere : {"//example.org/", "/%5Cexample.org", "/a%0d%0aSet-Cookie:x=1"}) {
        const httplib::Result away = Get(elsewhere + "?token=" + token);
        ASSERT_TRUE(away);
        EXPECT_EQ(away->get_header_value("Location"), "/") << elsewhere;  // never off this server
    }
    const httplib::Result page = Get("/", {{"Authorization", "Bearer " + token}});
    // The page shows the cleartext warning in an alert to users who reach it with the token.
    EXPECT_NE(page->body.find("role=\"alert\">The web server at 0.0.0.0:"), std::string::npos);

    // The next start keeps the token and does not show it again.
    server_.reset();
    ASSERT_TRUE(session_.SetOutputs({}).get().ok());
    Serve(options);
    // The token is read back from the file, so MadeToken is empty, and the old token still works.
    EXPECT_FALSE(server_->MadeToken());
    EXPECT_EQ(Get("/api/meters", {{"Authorization", "Bearer " + token}})->status, 200);
}

TEST_F(WebServerTest, WithACertificateItSpeaksHttpsAndMarksTheCookieSecure) {
    if (!test::TestCertificates::Installed()) GTEST_SKIP() << "openssl is not installed";
    const test::TestCertificates certificates(folder_.Path());
    // Makes a test CA, a server certificate and key, and a key that belongs to neither.
    ASSERT_TRUE(certificates.Make());
    Connect();
    WebServerOptions options = Options();
    options.address = {"0.0.0.0", 0};
    options.certificateFile = certificates.serverCert;
    options.keyFile = certificates.serverKey;
    Serve(options);
    EXPECT_EQ(server_->Url().rfind("https://0.0.0.0:", 0), 0U);
    // With TLS there is no cleartext warning.
    EXPECT_EQ(server_->Warning(), "");
    httplib::SSLClient client("127.0.0.1", Port());
    // The client checks the server's certificate against the test CA, so a failed handshake fails
    // the request.
    client.set_ca_cert_path(certificates.ca.c_str());
    client.enable_server_certificate_verification(true);
    const httplib::Result once = client.Get("/?token=" + *server_->MadeToken());
    ASSERT_TRUE(once) << httplib::to_string(once.error());
    EXPECT_EQ(once->status, 303);
    // Over HTTPS the token cookie carries Secure.
    EXPECT_NE(once->get_header_value("Set-Cookie").find("; Secure"), std::string::npos);
    const httplib::Result meters = client.Get("/api/meters", {{"Authorization", "Bearer " + *server_->MadeToken()}});
    ASSERT_TRUE(meters);
    EXPECT_NE(meters->body.find("\"id\":\"204711\""), std::string::npos);

    WebServerOptions wrong = options;
    wrong.keyFile = certificates.strangerKey;  // not the certificate's
    WebServer mismatched(wrong);
    // A key that does not match the certificate must make Start fail, with a message that names
    // the mismatch.
    const Status refused = mismatched.Start();
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().text.find("the key matching the certificate"), std::string::npos);
}

// ---- real clients ----------------------------------------------------------------------

TEST_F(WebServerTest, ThePageInChromiumShowsTheChangingReadingTheMeterSent) {
    if (!test::HeadlessBrowser::Installed()) GTEST_SKIP() << "chromium is not installed";
    Connect();
    // Statistics are started so that the page has a running period and its figures to show.
    session_.StartStatistics();
    Serve();
    test::HeadlessBrowser browser(folder_.File("profile"));
    ASSERT_TRUE(browser.Open(server_->Url()));
    std::set<double> shown;
    const bool changed = WaitUntil(
        [&] {
            // The data-value attribute holds the number the page received, not its rounded text,
            // so it can be compared exactly with the readings the session took.
            const nlohmann::json value = browser.Evaluate("document.querySelector('.meter .value')?.dataset.value");
            if (value.is_string() && !value.get<std::string>().empty())
                shown.insert(std::stod(value.get<std::string>()));
            // Three distinct values show that the page keeps updating rather than only showing its
            // first reading.
            return shown.size() >= 3;
        },
        seconds(20));
    ASSERT_TRUE(changed) << shown.size() << " values shown";
    const std::vector<double> sent = Sent();
    for (const double value : shown) EXPECT_NE(std::find(sent.begin(), sent.end(), value), sent.end()) << value;

    // What a person (or a screen reader) reads: text, in the meter's units.
    EXPECT_EQ(browser.Evaluate("document.querySelector('.meter .unit').textContent"), "mW");
    const std::string number = browser.Evaluate("document.querySelector('.meter .value').textContent");
    EXPECT_TRUE(std::regex_match(number, std::regex(R"(1[0-9]\.[0-9]{2})"))) << number;
    EXPECT_EQ(browser.Evaluate("document.querySelector('.meter .state').textContent"), "Connected");
    EXPECT_EQ(browser.Evaluate("document.querySelector('.meter .serial').textContent"), "204711");
    EXPECT_EQ(browser.Evaluate("document.querySelector('.meter').getAttribute('aria-labelledby')"), "meter-204711");
    EXPECT_EQ(browser.Evaluate("document.getElementById('link').textContent"), "Live");
    // The chart's text is waited for because the page may write it later than the other fields.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return browser.Evaluate("document.querySelector('.meter .chart-text').textContent")
                       .get<std::string>()
                       .rfind("The last 0 min", 0) == 0;
        },
        seconds(5)));
    EXPECT_EQ(browser.Evaluate("document.querySelector('.meter .period').textContent"), "(running)");
    const std::string mean = browser.Evaluate("document.querySelector('[data-figure=mean]').textContent");
    EXPECT_TRUE(std::regex_match(mean, std::regex(R"(1[0-9]\.[0-9]{2} mW)"))) << mean;

    // The screenshot goes to the build's artefact folder, which is created first.
    std::filesystem::create_directories(CORVANE_TEST_ARTEFACTS);
    EXPECT_TRUE(browser.Screenshot(std::string(CORVANE_TEST_ARTEFACTS) + "/web-page.png"));
}

TEST_F(WebServerTest, PrometheusScrapesTheReadingAndGivesItBackThroughItsQueryApi) {
    if (!test::PrometheusServer::Installed()) GTEST_SKIP() << "prometheus is not installed";
    // A steady meter keeps sending the same value, so the scraped sample can be compared with the
    // latest reading.
    Connect(sim::MeterConfig::Steady());
    Serve();
    ASSERT_TRUE(MoreReadings(1));
    // The Prometheus server is given the web server's address to scrape.
    const test::PrometheusServer prometheus(folder_.Path(), "127.0.0.1:" + std::to_string(Port()));
    nlohmann::json sample;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const nlohmann::json answer = prometheus.Query("corvane_reading");
            // Empty until the first scrape has been stored, so the query is retried for up to 30
            // s.
            if (!answer.is_object() || answer["data"]["result"].empty()) return false;
            sample = answer["data"]["result"][0];
            return true;
        },
        seconds(30)))
        << "Prometheus never had the reading";
    EXPECT_EQ(sample["metric"]["serial"], "204711");
    EXPECT_EQ(sample["metric"]["head"], "CV-30");
    EXPECT_EQ(sample["metric"]["unit"], "W");
    EXPECT_EQ(sample["metric"]["job"], "corvane");
    // The steady meter's reading, as the session took it, to the last digit.
    EXPECT_EQ(std::stod(sample["value"][1].get<std::string>()), Sent().back());
}

}  // namespace
}  // namespace corvane
