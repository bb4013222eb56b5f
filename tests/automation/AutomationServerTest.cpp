// The automation socket served from a session on the virtual meter: readings
// and alarms to every subscriber, settings through the session's one command queue,
// every bad request answered, a client that does not read costing nobody.

#include "automation/AutomationServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "automation/AutomationClient.h"
#include "automation/AutomationProtocol.h"
#include "automation/DeviceStateJson.h"
#include "automation/LocalSocket.h"
#include "automation/SocketPath.h"
#include "measure/AlarmLimits.h"
#include "protocol/MeterCommands.h"
#include "session/MeterSession.h"
#include "sim/VirtualMeter.h"
#include "tests/support/FastSessionTimings.h"
#include "tests/support/RecordingObserver.h"
#include "tests/support/RuntimeFolder.h"

namespace corvane {
namespace {

using Json = nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::seconds;

SessionTimings FastTimings() { return test::FastSessionTimings(); }

bool WaitUntil(const std::function<bool()>& done, milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
}

std::string ReadLine(AutomationClient& client) {
    const Result<std::string> line = client.ReadLine(seconds(10));
    EXPECT_TRUE(line.ok()) << line.error().text;
    return line.ok() ? line.value() : std::string("{}");
}

Json Ask(AutomationClient& client, const std::string& request) {
    EXPECT_TRUE(client.Send(request).ok());
    return Json::parse(ReadLine(client));
}

// What a subscriber read: reading lines as they came, and the rest.
struct Received {
    std::vector<std::string> readings;
    std::vector<Json> others;
    std::vector<std::size_t> readingsBefore;  // of each of the others: the readings that came before it
    long dropped = 0;
};

// Reads until `last` says stop (it sees every line that is no reading).
Received ReadUntil(AutomationClient& client, const std::function<bool(const Received&)>& last) {
    Received received;
    while (!last(received)) {
        const Result<std::string> line = client.ReadLine(seconds(10));
        if (!line.ok()) {
            ADD_FAILURE() << line.error().text;
            break;
        }
        const Json message = Json::parse(line.value());
        if (message.contains("t")) {
            received.readings.push_back(line.value());
        } else if (message.contains("dropped")) {
            received.dropped += message["dropped"].get<long>();
        } else {
            received.others.push_back(message);
            received.readingsBefore.push_back(received.readings.size());
        }
    }
    return received;
}

class AutomationServerTest : public ::testing::Test {
protected:
    void Connect(sim::MeterConfig config = {}) {
        meter_ = std::make_unique<sim::VirtualMeter>(config);
        ASSERT_TRUE(meter_->Start()) << meter_->ErrorText();
        const Status connected = session_.Connect(meter_->DevicePath()).get();
        ASSERT_TRUE(connected.ok()) << connected.error().text;
    }
    void Serve(AutomationLimits limits = {}) {
        server_ = std::make_unique<AutomationServer>(session_, limits);
        const Status started = server_->Start("sim");
        ASSERT_TRUE(started.ok()) << started.error().text;
    }
    AutomationClient Attach() {
        Result<AutomationClient> client = AutomationClient::Connect("sim");
        EXPECT_TRUE(client.ok()) << client.error().text;
        return std::move(client).value();
    }
    // The meter stops its stream and the session has taken all it sent.
    void StopTheStream() {
        ASSERT_TRUE(session_.SendRaw("*CSU").get().ok());
        ASSERT_TRUE(WaitUntil([&] { return !meter_->Streaming() && session_.Readings() == meter_->ReadingsSent(); },
                              seconds(5)));
    }

    test::RuntimeFolder runtime_;
    test::RecordingObserver observer_;
    MeterSession session_{observer_, FastTimings()};
    std::unique_ptr<sim::VirtualMeter> meter_;
    std::unique_ptr<AutomationServer> server_;
};

TEST_F(AutomationServerTest, SubscribersGetEveryReadingInOrderWhileAnotherClientSetsTheWavelength) {
    std::mutex takenMutex;
    std::vector<std::string> taken;  // every reading the session took, as the server writes it
    session_.AddReadingListener([&](const TakenReading& reading) {
        std::lock_guard lock(takenMutex);
        taken.push_back(ReadingJson(reading));
    });
    sim::MeterConfig config;
    config.wavelength = 532;
    config.readingPeriod = milliseconds(10);
    Connect(config);
    Serve();
    sim::MeterFaults faults;
    faults.replyDelay["*PWC"] = milliseconds(1000);  // the set waits a while for its reply
    meter_->SetFaults(faults);

    AutomationClient first = Attach();
    AutomationClient second = Attach();
    AutomationClient setter = Attach();
    EXPECT_EQ(Ask(first, R"({"op":"subscribe"})"), Json::parse(R"({"ok":true})"));
    EXPECT_EQ(Ask(second, R"({"op":"subscribe"})"), Json::parse(R"({"ok":true})"));
    ASSERT_TRUE(setter.Send(R"({"op":"set","setting":"wavelength","value":1064})").ok());
    ASSERT_TRUE(meter_->WaitForCommand("*PWC01064", seconds(5)));
    // While it waits for its reply, another set is refused, naming it.
    ASSERT_TRUE(second.Send(R"({"op":"set","setting":"wavelength","value":633})").ok());
    const Json set = Json::parse(ReadLine(setter));
    EXPECT_EQ(set["ok"], true) << set;
    EXPECT_EQ(set["status"]["wavelength"], 1064);
    StopTheStream();

    for (AutomationClient* subscriber : {&first, &second}) {
        ASSERT_TRUE(subscriber->Send(R"({"op":"status"})").ok());
        const Received got = ReadUntil(
            *subscriber, [](const Received& r) { return !r.others.empty() && r.others.back().contains("status"); });
        // The second's own answer to its set came among its readings.
        ASSERT_EQ(got.others.size(), subscriber == &second ? 2u : 1u);
        if (subscriber == &second) {
            EXPECT_EQ(got.others[0]["error"], kAnswerRefused);
            EXPECT_EQ(got.others[0]["reason"], "another command waits: set wavelength *PWC01064");
        }
        std::lock_guard lock(takenMutex);
        EXPECT_EQ(static_cast<long>(taken.size()), session_.Readings());
        // Every reading from the subscription on, in order: the end of what the session took.
        ASSERT_GE(got.readings.size(), 50u);  // the second the set waited, at 100 readings a second
        ASSERT_LE(got.readings.size(), taken.size());
        EXPECT_EQ(got.readings, std::vector(taken.end() - static_cast<long>(got.readings.size()), taken.end()));
        EXPECT_EQ(got.dropped, 0);
        double t = -1;
        for (const std::string& line : got.readings) {
            const double now = Json::parse(line)["t"].get<double>();
            EXPECT_GE(now, t) << line;
            t = now;
        }
        EXPECT_GT(t, Json::parse(got.readings.front())["t"].get<double>());
    }
    const std::vector<std::string> commands = meter_->Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "*PWC01064"), 1);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "*PWC00633"), 0);
}

TEST_F(AutomationServerTest, AStuckSubscriberHoldsUpNobodyAndIsToldWhatItLost) {
    Connect(sim::MeterConfig::Steady());
    StopTheStream();  // only the burst below is read from now on
    Serve();
    AutomationClient stuck = Attach();
    AutomationClient reader = Attach();
    EXPECT_EQ(Ask(stuck, R"({"op":"subscribe"})")["ok"], true);
    EXPECT_EQ(Ask(reader, R"({"op":"subscribe"})")["ok"], true);

    constexpr long kBurst = 20000;  // far more than a socket, a queue and a buffer hold
    const long before = session_.Readings();
    meter_->SendBurst(kBurst);
    auto whole = [&](const Received& r) { return static_cast<long>(r.readings.size()) + r.dropped >= kBurst; };
    // The reader has the burst (or is told what it lost) while the other reads nothing.
    const Received read = ReadUntil(reader, whole);
    EXPECT_EQ(static_cast<long>(read.readings.size()) + read.dropped, kBurst);
    EXPECT_EQ(session_.Readings(), before + kBurst);

    const Received late = ReadUntil(stuck, whole);
    EXPECT_EQ(static_cast<long>(late.readings.size()) + late.dropped, kBurst);
    EXPECT_GT(late.dropped, 0);
    EXPECT_TRUE(late.others.empty());
    // The oldest went; the newest is there.
    EXPECT_EQ(late.readings.back(), read.readings.back());
}

// A client that writes requests as fast as it can and reads nothing: once
// the bound of what waits for it is reached, the server reads no more of its
// requests (its writes then stall), serves everybody else meanwhile, and
// answers every request once the client reads.
TEST_F(AutomationServerTest, AClientThatNeverReadsIsNoLongerReadUntilItReads) {
    Connect();
    AutomationLimits limits;
    limits.pendingBytesPerClient = 8 * 1024;
    Serve(limits);
    Result<UniqueFd> connected = ConnectTo(SocketPathFor("sim"));
    ASSERT_TRUE(connected.ok()) << connected.error().text;
    const int fd = connected.value().Get();
    ASSERT_EQ(::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK), 0);
    const int small = 4096;  // fewer requests in the socket: fewer to answer at the end
    ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);

    const std::string request = std::string(R"({"op":"status"})") + "\n";
    std::string requests;
    for (int i = 0; i < 256; ++i) requests += request;
    std::size_t written = 0;  // bytes of the endless run of requests
    auto writeWhatGoes = [&] {
        for (;;) {
            const std::size_t at = written % request.size();  // the run goes on where it stopped
            const ssize_t n = ::send(fd, requests.data() + at, requests.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0) return;
            written += static_cast<std::size_t>(n);
        }
    };
    ASSERT_TRUE(WaitUntil(
        [&] {
            writeWhatGoes();
            return server_->Counts().heldBack == 1;
        },
        seconds(10)));
    AutomationClient other = Attach();
    EXPECT_EQ(Ask(other, R"({"op":"status"})")["status"]["detectorName"], "CV-30");
    writeWhatGoes();
    // At most one answer went over the bound.
    const std::size_t answer = StatusAnswer(session_.State(), session_.DroppedLines()).size();
    EXPECT_GE(server_->Counts().peakPendingBytes, limits.pendingBytesPerClient);
    EXPECT_LT(server_->Counts().peakPendingBytes, limits.pendingBytesPerClient + answer);

    // It reads, ends its last request and is answered every one.
    const std::size_t wanted = (written + request.size() - 1) / request.size();
    std::size_t answers = 0;
    std::string received;
    const auto end = std::chrono::steady_clock::now() + seconds(60);
    while (answers < wanted && std::chrono::steady_clock::now() < end) {
        if (written % request.size() != 0) writeWhatGoes();
        pollfd p{fd, POLLIN, 0};
        ASSERT_GE(::poll(&p, 1, 100), 0);
        char buffer[64 * 1024];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) continue;
        received.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t line = received.find('\n'); line != std::string::npos; line = received.find('\n')) {
            EXPECT_EQ(Json::parse(received.substr(0, line))["ok"], true);
            received.erase(0, line + 1);
            ++answers;
        }
    }
    EXPECT_EQ(answers, wanted);
    EXPECT_EQ(server_->Counts().heldBack, 0u);
}

// A "send" goes out a byte a millisecond: its client leaves once the meter
// has the first bytes, and the rest is never written.
TEST_F(AutomationServerTest, AClientThatGoesAwayStopsTheWriteOfItsSend) {
    Connect();
    Serve();
    const std::string text = "*VER" + std::string(kMaxRawTextBytes - 4, '.');
    meter_->ClearReceived();
    std::optional<AutomationClient> client = Attach();
    ASSERT_TRUE(client->Send(R"({"op":"send","text":")" + text + R"("})").ok());
    ASSERT_TRUE(WaitUntil([&] { return meter_->Received().size() >= 4; }, seconds(10)));
    client.reset();
    ASSERT_TRUE(WaitUntil([&] { return !session_.CommandInFlight(); }, seconds(10)));

    ASSERT_TRUE(session_.SendRaw("*NAM").get().ok());  // what came before it has all been read
    ASSERT_TRUE(meter_->WaitForCommand("*NAM", seconds(10)));
    const std::string received = meter_->Received();
    const std::size_t stopped = received.find("*NAM");
    EXPECT_LT(stopped, text.size()) << received;
    EXPECT_EQ(received.substr(0, stopped), text.substr(0, stopped));
    // The session is free for the next client.
    AutomationClient next = Attach();
    EXPECT_EQ(Ask(next, R"({"op":"send","text":"*VER"})")["ok"], true);
}

TEST_F(AutomationServerTest, EveryBadRequestIsAnsweredAndTheConnectionStays) {
    Connect();  // a power head: no trigger level; the custom wavelength entry
    Serve();    // none of these reaches the meter
    meter_->ClearReceived();
    AutomationClient client = Attach();
    struct Case {
        std::string line;
        std::string_view word;
    } cases[] = {
        {"not json", kAnswerMalformed},
        {R"({"op":"fly"})", kAnswerUnknownOp},
        {R"({"op":"set","setting":"colour","value":"red"})", kAnswerUnknownSetting},
        {R"({"op":"set","setting":"offset","value":"abc"})", kAnswerBadValue},
        {R"({"op":"set","setting":"trig","value":5})", kAnswerUnavailable},
        {R"({"op":"set","setting":"wavelength","value":100})", kAnswerUnavailable},
        {std::string(kMaxRequestBytes, ' '), kAnswerMalformed},  // the longest line is still read
        {R"({"op":"send","text":")" + std::string(kMaxRawTextBytes + 1, '*') + R"("})", kAnswerTextTooLong},
    };
    for (const Case& c : cases) {
        const Json answer = Ask(client, c.line);
        EXPECT_EQ(answer["ok"], false) << c.line.substr(0, 80);
        EXPECT_EQ(answer["error"], c.word) << c.line.substr(0, 80);
    }
    EXPECT_EQ(Ask(client, R"({"op":"status"})")["status"]["wavelength"], 1064);

    const Json tooLong = Ask(client, std::string(kMaxRequestBytes + 1, ' '));
    EXPECT_EQ(tooLong["error"], kAnswerTooLong);
    const Result<std::string> after = client.ReadLine(seconds(10));
    ASSERT_FALSE(after.ok());
    EXPECT_EQ(after.error().kind, Failure::NotConnected);
    EXPECT_EQ(meter_->Received(), "");
}

TEST_F(AutomationServerTest, MeterRequestsRunOnTheSessionsWorker) {
    Connect();
    Serve();
    sim::MeterFaults faults;
    faults.errorReply["*PWC"] = "E04";
    meter_->SetFaults(faults);
    AutomationClient client = Attach();
    const Json version = Ask(client, R"({"op":"send","text":"*VER"})");
    ASSERT_EQ(version["ok"], true) << version;
    ASSERT_FALSE(version["lines"].empty());
    EXPECT_EQ(version["lines"][0].get<std::string>().rfind("Version 1.25", 0), 0u) << version;

    const Json refused = Ask(client, R"({"op":"set","setting":"wavelength","value":633})");
    EXPECT_EQ(refused["error"], kAnswerFailed);
    EXPECT_NE(refused["reason"].get<std::string>().find("E04"), std::string::npos) << refused;
    EXPECT_EQ(Ask(client, R"({"op":"set","setting":"offset","value":0.5})")["status"]["userOffset"], 0.5);
}

// While the owner's own command is on its way to the meter, a client's
// "set" is refused at once rather than queued behind it.
TEST_F(AutomationServerTest, TheOwnersCommandInFlightRefusesASet) {
    Connect();
    Serve();
    sim::MeterFaults faults;
    faults.replyDelay["*PWC"] = milliseconds(500);
    meter_->SetFaults(faults);
    Outcome<void> owners = session_.Send(WavelengthCommand(532));
    ASSERT_TRUE(meter_->WaitForCommand("*PWC00532", seconds(5)));
    AutomationClient client = Attach();
    const Json refused = Ask(client, R"({"op":"set","setting":"offset","value":0.5})");
    EXPECT_EQ(refused["error"], kAnswerRefused) << refused;
    EXPECT_EQ(refused["reason"], "another command waits for the meter's reply");
    ASSERT_TRUE(owners.get().ok());
    EXPECT_EQ(Ask(client, R"({"op":"set","setting":"offset","value":0.5})")["status"]["userOffset"], 0.5);
}

TEST_F(AutomationServerTest, SixteenClientsAtOnceAndNoMore) {
    Connect();
    AutomationLimits limits;
    limits.maxClients = 16;
    Serve(limits);
    std::vector<AutomationClient> clients;
    for (int i = 0; i < 16; ++i) clients.push_back(Attach());
    for (AutomationClient& client : clients) ASSERT_TRUE(client.Send(R"({"op":"status"})").ok());
    for (AutomationClient& client : clients) {
        EXPECT_EQ(Json::parse(ReadLine(client))["status"]["detectorName"], "CV-30");
    }
    const Result<PeerProcess> peer = clients.front().Peer();
    ASSERT_TRUE(peer.ok());
    EXPECT_EQ(peer.value().pid, ::getpid());

    AutomationClient extra = Attach();
    EXPECT_EQ(Json::parse(ReadLine(extra))["error"], kAnswerTooManyClients);
    const Result<std::string> after = extra.ReadLine(seconds(10));
    ASSERT_FALSE(after.ok());
    EXPECT_EQ(after.error().kind, Failure::NotConnected);
}

// Every subscriber gets each alarm and its end once, as the session told
// it, where it happened among its readings: just before the reading that
// crossed the limit (the band holds no reading back).
TEST_F(AutomationServerTest, SubscribersGetEachAlarmAndItsEndOnceAmongTheReadings) {
    std::mutex heardMutex;
    std::vector<AlarmNews> heard;
    const int listener = session_.AddAlarmListener([&](const AlarmNews& news) {
        std::lock_guard lock(heardMutex);
        heard.push_back(news);
    });
    AlarmLimits limits;
    limits.band.high = 0.0129;
    ASSERT_TRUE(session_.SetAlarmLimits(limits).ok());
    sim::MeterConfig config = sim::MeterConfig::Steady();
    config.level = 0.0123;
    config.readingPeriod = milliseconds(20);
    Connect(config);
    Serve();
    AutomationClient first = Attach();
    AutomationClient second = Attach();
    EXPECT_EQ(Ask(first, R"({"op":"subscribe"})")["ok"], true);
    EXPECT_EQ(Ask(second, R"({"op":"subscribe"})")["ok"], true);
    const long subscribed = session_.Readings();
    ASSERT_TRUE(WaitUntil([&] { return session_.Readings() >= subscribed + 2; }, seconds(10)));

    meter_->SetLevel(0.0135);
    ASSERT_TRUE(observer_.WaitFor("alarm reading 13.50 mW above 12.90 mW", seconds(10)));
    meter_->SetLevel(0.0123);
    ASSERT_TRUE(observer_.WaitFor("alarm reading 12.30 mW back below 12.90 mW", seconds(10)));
    StopTheStream();
    session_.RemoveAlarmListener(listener);
    ASSERT_EQ(heard.size(), 2u);

    for (AutomationClient* subscriber : {&first, &second}) {
        ASSERT_TRUE(subscriber->Send(R"({"op":"status"})").ok());
        const Received got = ReadUntil(
            *subscriber, [](const Received& r) { return !r.others.empty() && r.others.back().contains("status"); });
        ASSERT_EQ(got.others.size(), 3u);  // the crossing, the clearing, the status
        for (std::size_t i = 0; i < heard.size(); ++i) {
            EXPECT_EQ(got.others[i], Json::parse(AlarmLine(heard[i])));
            const std::size_t next = got.readingsBefore[i];
            ASSERT_GT(next, 0u);
            ASSERT_LT(next, got.readings.size());
            EXPECT_FLOAT_EQ(Json::parse(got.readings[next - 1])["value"].get<float>(), i == 0 ? 0.0123f : 0.0135f);
            EXPECT_FLOAT_EQ(Json::parse(got.readings[next])["value"].get<float>(), i == 0 ? 0.0135f : 0.0123f);
        }
        const Json& crossing = got.others[0]["alarm"];
        EXPECT_EQ(crossing["state"], "alarm");
        EXPECT_EQ(crossing["kind"], "reading");
        EXPECT_EQ(crossing["side"], "above");
        EXPECT_DOUBLE_EQ(crossing["value"].get<double>(), 0.0135);
        EXPECT_DOUBLE_EQ(crossing["limit"].get<double>(), 0.0129);
        EXPECT_EQ(crossing["unit"], "W");
        EXPECT_EQ(got.others[1]["alarm"]["state"], "cleared");
        EXPECT_DOUBLE_EQ(got.others[1]["alarm"]["value"].get<double>(), 0.0123);
    }
}

}  // namespace
}  // namespace corvane
