// Publishing to MQTT: the URL, the topics, the log-in, the news of the
// connection, and a publisher on a real Mosquitto broker, readings, state
// and alarms.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "automation/AlarmJson.h"
#include "automation/DeviceStateJson.h"
#include "automation/MqttCredentials.h"
#include "automation/MqttLinkState.h"
#include "automation/MqttPublisher.h"
#include "automation/MqttTarget.h"
#include "automation/MqttTopics.h"
#include "automation/MqttTrust.h"
#include "base/TickSource.h"
#include "measure/AlarmLimits.h"
#include "session/MeterSession.h"
#include "tests/support/FakeTicks.h"
#include "tests/support/MqttBroker.h"
#include "tests/support/MqttSubscriber.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCertificates.h"

namespace corvane {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// "l/l/l": `count` topic levels.
std::string Levels(int count, const std::string& level) {
    std::string levels = level;
    for (int i = 1; i < count; ++i) levels += "/" + level;
    return levels;
}

// ---- the URL, the topics, the log-in, the news -------------------------------------

TEST(MqttTarget, ParsesTheUrlOrSaysWhatIsWrong) {
    struct Case {
        std::string url;
        std::optional<MqttTarget> target;  // nothing: refused
        std::string fault;                 // in the refusal's text
    } cases[] = {
        {"mqtt://broker/corvane", MqttTarget{"broker", 1883, "corvane"}, ""},
        {"mqtt://10.0.0.5:1884/lab/bench-1", MqttTarget{"10.0.0.5", 1884, "lab/bench-1"}, ""},
        {"mqtt://[::1]:1885/x", MqttTarget{"::1", 1885, "x"}, ""},
        {"mqtt://[fe80::1]/x", MqttTarget{"fe80::1", 1883, "x"}, ""},
        {"mqtts://broker/corvane", MqttTarget{"broker", 8883, "corvane", true}, ""},
        {"mqtts://[::1]:8884/x", MqttTarget{"::1", 8884, "x", true}, ""},
        {"http://broker/corvane", std::nullopt, "does not begin with mqtt:// or mqtts://"},
        {"mqtt:/broker/corvane", std::nullopt, "does not begin with mqtt:// or mqtts://"},
        {"mqtt://broker/" + Levels(kMqttPrefixMostLevels, "l"), MqttTarget{"broker", 1883, Levels(16, "l")}, ""},
        {"mqtt://broker/" + Levels(kMqttPrefixMostLevels + 1, "l"), std::nullopt, "at most 16 levels and 200 bytes"},
        {"mqtt://broker/" + Levels(200, "l"), std::nullopt, "of 200 levels"},
        {"mqtt://broker/" + std::string(kMqttPrefixMostBytes, 'x'), MqttTarget{"broker", 1883, std::string(200, 'x')},
         ""},
        {"mqtts://broker/" + std::string(kMqttPrefixMostBytes + 1, 'x'), std::nullopt, "and 201 bytes"},
        {"mqtt://broker", std::nullopt, "no topic prefix"},
        {"mqtt://broker/", std::nullopt, "no topic prefix"},
        {"mqtt:///corvane", std::nullopt, "no host"},
        {"mqtt://:1883/corvane", std::nullopt, "no host"},
        {"mqtt://broker:/corvane", std::nullopt, "no port after ':'"},
        {"mqtt://broker:0/corvane", std::nullopt, "1 to 65535"},
        {"mqtt://broker:65536/corvane", std::nullopt, "1 to 65535"},
        {"mqtt://broker:18x3/corvane", std::nullopt, "1 to 65535"},
        {"mqtt://[::1/corvane", std::nullopt, "without its ']'"},
        {"mqtt://user:secret@broker/corvane", std::nullopt,
         "--mqtt-user"},  // and never says the password  // and never says the password
        {"mqtt://bro ker/corvane", std::nullopt, "space or a control character"},
        {"mqtt://broker/lab/+", std::nullopt, "'+', '#'"},
        {"mqtt://broker/lab/#", std::nullopt, "'+', '#'"},
        {std::string("mqtt://broker/la\0b", 18), std::nullopt, "NUL"},
        {"mqtt://broker//corvane", std::nullopt, "empty level"},
        {"mqtt://broker/corvane/", std::nullopt, "empty level"},
        {"mqtt://broker/lab//x", std::nullopt, "empty level"},
        {"mqtt://broker/$SYS", std::nullopt, "'$'"},
        {"mqtt://broker/caf\xE9", std::nullopt, "not valid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const Result<MqttTarget> parsed = ParseMqttTarget(c.url);
        if (c.target) {
            ASSERT_TRUE(parsed.ok()) << parsed.error().text;
            EXPECT_EQ(parsed.value(), *c.target);
        } else {
            ASSERT_FALSE(parsed.ok());
            EXPECT_EQ(parsed.error().kind, Failure::CallerMistake);
            EXPECT_NE(parsed.error().text.find(c.fault), std::string::npos) << parsed.error().text;
            EXPECT_EQ(parsed.error().text.find("secret"), std::string::npos) << parsed.error().text;
            EXPECT_EQ(parsed.error().text.find("secret"), std::string::npos) << parsed.error().text;
        }
    }
}

TEST(MqttTopics, TheSerialNumberBecomesOneLevel) {
    struct Case {
        std::string serial;
        std::string level;
    } cases[] = {
        {"204711", "204711"}, {"S/N:204711", "S_N:204711"}, {"a+b#c", "a_b_c"},   {"  12 34  ", "12 34"},
        {"", "unknown"},      {"   ", "unknown"},           {"x\ty\x7F", "x_y_"}, {std::string("n\0m", 3), "n_m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(SafeTopicLevel(c.serial), c.level);
    }
    const MqttTopics topics = MqttTopicsFor("lab/corvane", "S/N:1");
    EXPECT_EQ(topics.reading, "lab/corvane/S_N:1/reading");
    EXPECT_EQ(topics.status, "lab/corvane/S_N:1/status");
    EXPECT_EQ(topics.online, "lab/corvane/S_N:1/online");
    EXPECT_EQ(topics.alarm, "lab/corvane/S_N:1/alarm");
}

TEST(MqttCredentials, ThePasswordComesFromAFileOrTheEnvironment) {
    const test::TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const auto write = [&](const std::string& name, const std::string& text, mode_t mode = 0600) {
        std::ofstream(folder.File(name), std::ios::binary) << text;
        chmod(folder.File(name).c_str(), mode);
    };
    write("password", "s3cret\r\nsecond line\n");
    write("bare", "unended");
    write("empty", "\nlater");
    write("shared", "s3cret\n", 0640);
    write("open", "s3cret\n", 0604);
    write("long", std::string(kMqttPasswordFileMostBytes - 1, 'p') + "\n" + std::string(9000, 'q'));
    write("unending", std::string(kMqttPasswordFileMostBytes, 'p') + "\n");
    write("nul", std::string("s3c\0ret\n", 8));
    {
        std::ofstream(folder.File("huge"));  // 300 MB of NUL bytes, none of them on the disk
        ASSERT_EQ(truncate(folder.File("huge").c_str(), 300L << 20), 0);
    }
    struct Case {
        std::string user;
        std::string file;  // in the folder, or an absolute path; "" for none
        std::optional<std::string> environment;
        std::optional<std::string> password;  // nothing: refused
        Failure failure;
        std::string said;  // in the warning or the refusal
    } cases[] = {
        {"", "", "ignored", "", {}, ""},
        {"meter", "", std::nullopt, "", {}, ""},
        {"meter", "", "from-env", "from-env", {}, ""},
        {"meter", "password", "from-env", "s3cret", {}, ""},
        {"meter", "bare", std::nullopt, "unended", {}, ""},
        {"meter", "long", std::nullopt, std::string(kMqttPasswordFileMostBytes - 1, 'p'), {}, ""},
        {"meter", "shared", std::nullopt, "s3cret", {}, "(mode 0640); it is used, but"},
        {"meter", "open", std::nullopt, "s3cret", {}, "(mode 0604)"},
        {"meter", "empty", std::nullopt, std::nullopt, Failure::BadData, "no password"},
        {"meter", "missing", std::nullopt, std::nullopt, Failure::NotFound, "could not be read"},
        {"meter", ".", std::nullopt, std::nullopt, Failure::BadData, "is a folder"},
        {"meter", "unending", std::nullopt, std::nullopt, Failure::BadData, "no line end within its first 4096 bytes"},
        {"meter", "huge", std::nullopt, std::nullopt, Failure::BadData, "no line end within"},
        {"meter", "nul", std::nullopt, std::nullopt, Failure::BadData, "NUL"},
        {"meter", "/dev/zero", std::nullopt, std::nullopt, Failure::BadData, "not a regular file"},
        {"", "password", std::nullopt, std::nullopt, Failure::CallerMistake, "needs --mqtt-user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user + " " + c.file);
        const std::string path = c.file.empty()          ? ""
                                 : c.file == "."         ? folder.Path()
                                 : c.file.front() == '/' ? c.file
                                                         : folder.File(c.file);
        const Result<MqttCredentials> got = MqttCredentialsFor(c.user, path, c.environment);
        if (c.password) {
            ASSERT_TRUE(got.ok()) << got.error().text;
            EXPECT_EQ(got.value().user, c.user);
            EXPECT_EQ(got.value().password, *c.password);
            if (c.said.empty()) {
                EXPECT_EQ(got.value().warning, "");
            } else {  // as ssh says of a key: the file, its mode and the mend
                EXPECT_NE(got.value().warning.find(c.said), std::string::npos) << got.value().warning;
                EXPECT_NE(got.value().warning.find("chmod 600 " + path), std::string::npos) << got.value().warning;
            }
        } else {
            ASSERT_FALSE(got.ok());
            EXPECT_EQ(got.error().kind, c.failure) << got.error().text;
            EXPECT_NE(got.error().text.find(c.said), std::string::npos) << got.error().text;
            EXPECT_EQ(got.error().text.find("s3c"), std::string::npos);
        }
    }
}

// A FIFO never holds the caller up: without a writer it is empty at once, and
// a writer that says nothing is waited for only as long as allowed.
TEST(MqttCredentials, APipeIsReadWithoutWaitingLong) {
    const test::TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string fifo = folder.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string written;  // by a writer that keeps the pipe open; "-": no writer
        std::optional<std::string> password;
        Failure failure;
    } cases[] = {
        {"-", std::nullopt, Failure::BadData},
        {"", std::nullopt, Failure::TimedOut},
        {"s3cret\n", "s3cret", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        // O_RDWR opens a FIFO at once on Linux: the test's writer, never waiting for a reader.
        const int writer = c.written == "-" ? -1 : open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        if (writer >= 0) {
            ASSERT_EQ(write(writer, c.written.data(), c.written.size()), ssize_t(c.written.size()));
        }
        auto read =
            std::async(std::launch::async, [&] { return MqttCredentialsFor("meter", fifo, {}, milliseconds(50)); });
        if (read.wait_for(seconds(10)) != std::future_status::ready) {
            close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));  // lets a blocked open go
            FAIL() << "reading the password from a FIFO blocked";
        }
        const Result<MqttCredentials> got = read.get();
        if (writer >= 0) close(writer);
        if (c.password) {
            ASSERT_TRUE(got.ok()) << got.error().text;
            EXPECT_EQ(got.value().password, *c.password);
        } else {
            ASSERT_FALSE(got.ok());
            EXPECT_EQ(got.error().kind, c.failure) << got.error().text;
        }
    }
}

TEST(MqttTrust, TlsTrustsTheGivenCaFileOrTheSystems) {
    const test::TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    std::ofstream(folder.File("ca.crt")) << "-----BEGIN CERTIFICATE-----\n";
    const MqttTarget plain{"broker", 1883, "lab", false};
    const MqttTarget tls{"broker", 8883, "lab", true};
    struct Case {
        MqttTarget target;
        std::string caFile;
        std::optional<MqttTrust> trust;  // nothing: refused
        Failure failure;
    } cases[] = {
        {plain, "", MqttTrust{}, {}},
        {plain, folder.File("ca.crt"), std::nullopt, Failure::CallerMistake},
        {tls, folder.File("ca.crt"), MqttTrust{folder.File("ca.crt"), ""}, {}},
        {tls, folder.File("none.crt"), std::nullopt, Failure::NotFound},
        {tls, folder.Path(), std::nullopt, Failure::BadData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caFile);
        const Result<MqttTrust> got = MqttTrustFor(c.target, c.caFile);
        if (c.trust) {
            ASSERT_TRUE(got.ok()) << got.error().text;
            EXPECT_EQ(got.value(), *c.trust);
        } else {
            ASSERT_FALSE(got.ok());
            EXPECT_EQ(got.error().kind, c.failure) << got.error().text;
        }
    }
    // Nothing named: the system's CA certificates, whichever form it has; never none.
    const Result<MqttTrust> system = MqttTrustFor(tls, "");
    if (system.ok()) {
        EXPECT_NE(system.value(), MqttTrust{});
    }
}

TEST(MqttLinkState, TellsEachChangeOnceNotEveryTry) {
    // Each step comes 10 ms after the one before; Lasts lets a whole kLasting pass.
    enum Step { Up, Lasts, Lost, Refused, Tls, Closed, Unreachable };
    using N = MqttNotice;
    struct Case {
        std::vector<Step> steps;
        std::vector<MqttNotice> told;
    } cases[] = {
        {{Up}, {N::Connected}},
        {{Unreachable, Unreachable, Unreachable, Up}, {N::Unreachable, N::Connected}},
        {{Up, Lasts, Lost, Unreachable, Unreachable, Up, Lasts, Lost, Up},
         {N::Connected, N::Lost, N::Back, N::Lost, N::Back}},
        {{Refused, Unreachable, Refused, Unreachable, Refused}, {N::Refused}},
        {{Up, Lasts, Lost, Refused, Unreachable, Refused, Up, Lasts}, {N::Connected, N::Lost, N::Refused, N::Back}},
        {{Up, Up}, {N::Connected}},
        {{Tls, Tls, Tls, Tls}, {N::TlsFailed}},
        // Closed before the log-in was answered: said once it keeps happening, not for a slip.
        {{Closed, Closed, Closed, Closed, Closed, Up, Lasts}, {N::Closing, N::Connected}},
        {{Closed, Closed, Up, Lasts, Lost}, {N::Connected, N::Lost}},
        // Accepted, then dropped at once, again and again.
        {{Up, Lost, Up, Lost, Up, Lost, Up, Lost, Up}, {N::Connected, N::Lost, N::Closing}},
        {{Up, Lost, Up, Lost, Up, Lasts, Lost}, {N::Connected, N::Lost, N::Back, N::Lost}},
    };
    for (const Case& c : cases) {
        MqttLinkState state;
        MqttLinkState::Clock::time_point now{};
        std::vector<MqttNotice> told;
        bool connected = false;
        for (const Step step : c.steps) {
            now += milliseconds(10);
            std::optional<MqttNotice> notice;
            switch (step) {
                case Up: notice = state.Up(now); break;
                case Lasts:
                    now += MqttLinkState::kLasting;
                    notice = state.Tick(now);
                    break;
                case Lost: notice = state.Ended(MqttTryEnd::Lost, now); break;
                case Refused: notice = state.Ended(MqttTryEnd::Refused, now); break;
                case Tls: notice = state.Ended(MqttTryEnd::TlsFailed, now); break;
                case Closed: notice = state.Ended(MqttTryEnd::Closed, now); break;
                case Unreachable: notice = state.Ended(MqttTryEnd::Unreachable, now); break;
            }
            if (notice) told.push_back(*notice);
            connected = step == Up || (step == Lasts && connected);
            EXPECT_EQ(state.Connected(), connected);
        }
        EXPECT_EQ(told, c.told);
    }
    const std::string lost = MqttNoticeText(MqttNotice::Lost, MqttTarget{"h", 1, "p"}, "The connection was lost.");
    EXPECT_EQ(lost,
              "Lost the MQTT broker at h:1 (The connection was lost); trying to get it back, readings are not "
              "published meanwhile.");
}

// ---- a publisher on a real broker ------------------------------------------------------

class QuietObserver : public SessionObserver {
public:
    void Message(const std::string&) override {}
    void Warning(const std::string&) override {}
};

class MqttPublisherTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::MqttBroker::Installed()) GTEST_SKIP() << test::MqttBroker::kProgram << " is not installed";
        ASSERT_TRUE(folder_.Ok());
    }

    static MqttPublisherOptions Options(const std::string& url, double interval = 0) {
        MqttPublisherOptions options;
        options.target = ParseMqttTarget(url).value();
        options.intervalSeconds = interval;
        options.retryFirst = milliseconds(100);  // short tries keep the tests short
        options.retryMost = milliseconds(300);
        return options;
    }
    static MqttPublisherOptions Options(const test::MqttBroker& broker, double interval = 0) {
        return Options(broker.Url("lab/corvane"), interval);
    }
    MqttPublisher::NoticeHandler Recorder() {
        return [this](MqttNotice notice, const std::string& text) {
            {
                std::lock_guard lock(mutex_);
                notices_.push_back(notice);
                texts_.push_back(text);
            }
            changed_.notify_all();
        };
    }
    std::string LastText() {
        std::lock_guard lock(mutex_);
        return texts_.empty() ? "" : texts_.back();
    }
    bool WaitForNotice(MqttNotice notice) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, seconds(30), [&] { return !notices_.empty() && notices_.back() == notice; });
    }
    void ForgetNotices() {
        std::lock_guard lock(mutex_);
        notices_.clear();
        texts_.clear();
    }
    std::vector<MqttNotice> Notices() {
        std::lock_guard lock(mutex_);
        return notices_;
    }
    // A reading of this text, as the meter sends it, at the meter's n-th 100 ms.
    void Read(int n, const std::string& value) {
        ticks_.Set(static_cast<std::uint32_t>(n * 100));
        const std::string line = value + "\r\n";
        session_.TakeInput(line.data(), line.size());
    }
    // Readings as the meter sends them, one every 100 ms of the meter's clock: 0.001, 0.002, ...
    void Feed(int first, int count) {
        for (int i = first; i < first + count; ++i) {
            ticks_.Set(static_cast<std::uint32_t>(i * 100));
            char line[32];
            std::snprintf(line, sizeof line, "%.3f\r\n", (i + 1) / 1000.0);
            session_.TakeInput(line, std::char_traits<char>::length(line));
        }
    }

    test::TempFolder folder_;
    test::FakeTicks ticks_;
    QuietObserver observer_;
    MeterSession session_{observer_, SessionTimings{}, ticks_};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<MqttNotice> notices_;
    std::vector<std::string> texts_;
};

TEST_F(MqttPublisherTest, ReadingsArriveInOrderWithTheSessionsValues) {
    struct Case {
        double interval;
        int every;  // the n-th readings that go out
    } cases[] = {{0, 1}, {0.5, 5}, {0.25, 3}};
    test::MqttBroker broker(folder_.Path());
    ASSERT_TRUE(broker.Start()) << broker.Log();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        test::MqttSubscriber subscriber(broker.Port(), "lab/corvane/#");
        ASSERT_TRUE(subscriber.WaitSubscribed());
        ForgetNotices();
        MqttPublisher publisher(session_, Options(broker, c.interval), Recorder());
        ASSERT_TRUE(publisher.Start().ok());
        ASSERT_TRUE(WaitForNotice(MqttNotice::Connected));
        constexpr int kReadings = 60;
        Feed(0, kReadings);
        const std::size_t expected = (kReadings + c.every - 1) / c.every;
        ASSERT_TRUE(subscriber.WaitForCount(publisher.Topics().reading, expected));
        publisher.Stop();
        const std::vector<test::MqttMessage> got = subscriber.On(publisher.Topics().reading);
        ASSERT_EQ(got.size(), expected);
        for (std::size_t n = 0; n < got.size(); ++n) {
            const int i = static_cast<int>(n) * c.every;
            const nlohmann::json reading = nlohmann::json::parse(got[n].payload);
            EXPECT_DOUBLE_EQ(reading["t"].get<double>(), i / 10.0);
            EXPECT_DOUBLE_EQ(reading["value"].get<double>(), (i + 1) / 1000.0);
            EXPECT_EQ(reading["unit"], "W");
            EXPECT_FALSE(got[n].retained);
        }
        EXPECT_EQ(publisher.Published(), static_cast<long>(expected));
        EXPECT_EQ(publisher.Dropped(), 0);
    }
}

TEST_F(MqttPublisherTest, StateAndOnlineAreRetainedAndACleanStopSaysOffline) {
    test::MqttBroker broker(folder_.Path());
    ASSERT_TRUE(broker.Start()) << broker.Log();
    MqttPublisher publisher(session_, Options(broker), Recorder());
    const MqttTopics& topics = publisher.Topics();
    ASSERT_TRUE(publisher.Start().ok());
    const std::string state = DeviceStateObject(session_.State(), session_.DroppedLines()).dump();
    {
        test::MqttSubscriber early(broker.Port(), "lab/#");
        ASSERT_TRUE(early.WaitForLast(topics.status, state));  // the broker has it
    }
    test::MqttSubscriber later(broker.Port(), "lab/#");
    ASSERT_TRUE(later.WaitForCount(topics.status, 1));
    ASSERT_TRUE(later.WaitForCount(topics.online, 1));
    const test::MqttMessage status = later.On(topics.status).front();
    EXPECT_EQ(status.payload, state);
    EXPECT_TRUE(status.retained);
    EXPECT_EQ(status.payload.find('\n'), std::string::npos);
    EXPECT_EQ(later.On(topics.online).front().payload, "online");
    EXPECT_TRUE(later.On(topics.online).front().retained);

    publisher.Stop();
    ASSERT_TRUE(later.WaitForLast(topics.online, "offline"));
    test::MqttSubscriber afterwards(broker.Port(), "lab/#");
    ASSERT_TRUE(afterwards.WaitForLast(topics.online, "offline"));
    EXPECT_TRUE(afterwards.On(topics.online).back().retained);
    EXPECT_EQ(Notices(), std::vector<MqttNotice>{MqttNotice::Connected});  // a clean stop is no news
}

// The broker goes away and comes back: the user hears it once each way,
// the readings meanwhile are dropped and counted, and publishing resumes,
// "online" and the state included (the broker forgot them).
TEST_F(MqttPublisherTest, ABrokerThatGoesAwayIsToldOnceEachWay) {
    test::MqttBroker broker(folder_.Path());
    ASSERT_TRUE(broker.Start()) << broker.Log();
    test::MqttSubscriber subscriber(broker.Port(), "lab/#");
    ASSERT_TRUE(subscriber.WaitSubscribed());
    MqttPublisher publisher(session_, Options(broker), Recorder());
    ASSERT_TRUE(publisher.Start().ok());
    ASSERT_TRUE(WaitForNotice(MqttNotice::Connected));
    Feed(0, 10);
    ASSERT_TRUE(subscriber.WaitForCount(publisher.Topics().reading, 10));

    broker.Stop();
    ASSERT_TRUE(WaitForNotice(MqttNotice::Lost));
    Feed(10, 10);
    EXPECT_EQ(publisher.Dropped(), 10);

    ASSERT_TRUE(broker.Start()) << broker.Log();
    ASSERT_TRUE(WaitForNotice(MqttNotice::Back));
    ASSERT_TRUE(subscriber.WaitSubscribed(2));
    Feed(20, 10);
    ASSERT_TRUE(subscriber.WaitForCount(publisher.Topics().reading, 20));
    test::MqttSubscriber later(broker.Port(), "lab/#");
    EXPECT_TRUE(later.WaitForLast(publisher.Topics().online, "online"));
    EXPECT_TRUE(later.WaitForCount(publisher.Topics().status, 1));
    publisher.Stop();
    EXPECT_EQ(publisher.Published(), 20);
    EXPECT_EQ(publisher.Dropped(), 10);
    EXPECT_EQ(Notices(), (std::vector<MqttNotice>{MqttNotice::Connected, MqttNotice::Lost, MqttNotice::Back}));
}

// The alarms a session tells, as a listener of its own hears them.
class HeardAlarms {
public:
    explicit HeardAlarms(MeterSession& session)
        : session_(session), id_(session.AddAlarmListener([this](const AlarmNews& news) {
              std::lock_guard lock(mutex_);
              heard_.push_back(news);
          })) {}
    ~HeardAlarms() { session_.RemoveAlarmListener(id_); }
    HeardAlarms(const HeardAlarms&) = delete;
    HeardAlarms& operator=(const HeardAlarms&) = delete;

    std::vector<std::string> Json() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> json;
        for (const AlarmNews& news : heard_) json.push_back(AlarmJson(news));
        return json;
    }

private:
    MeterSession& session_;
    const int id_;
    mutable std::mutex mutex_;
    std::vector<AlarmNews> heard_;
};

// An alarm's payload without its time, which must be local ISO 8601 time with the offset.
nlohmann::json WithoutTime(const std::string& payload) {
    nlohmann::json json = nlohmann::json::parse(payload);
    const std::string time = json["time"].get<std::string>();
    EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)"))) << time;
    json.erase("time");
    return json;
}

AlarmLimits BandUpTo(double high) {
    AlarmLimits limits;
    limits.band.high = high;
    return limits;
}

TEST_F(MqttPublisherTest, EachAlarmAndItsEndAreRetainedOnTheAlarmTopic) {
    test::MqttBroker broker(folder_.Path());
    ASSERT_TRUE(broker.Start()) << broker.Log();
    ASSERT_TRUE(session_.SetAlarmLimits(BandUpTo(0.0129)).ok());
    const HeardAlarms heard(session_);
    std::optional<MqttPublisher> publisher;
    publisher.emplace(session_, Options(broker), Recorder());
    ASSERT_TRUE(publisher->Start().ok());
    ASSERT_TRUE(WaitForNotice(MqttNotice::Connected));
    const std::string topic = publisher->Topics().alarm;
    test::MqttSubscriber live(broker.Port(), "lab/#");
    ASSERT_TRUE(live.WaitSubscribed());

    Read(0, "0.0123");
    Read(1, "0.0135");
    ASSERT_TRUE(live.WaitForCount(topic, 1));
    {  // connects after the crossing: the broker has kept it
        test::MqttSubscriber later(broker.Port(), topic);
        ASSERT_TRUE(later.WaitForCount(topic, 1));
        const test::MqttMessage crossing = later.On(topic).front();
        EXPECT_TRUE(crossing.retained);
        EXPECT_EQ(WithoutTime(crossing.payload), nlohmann::json::parse(R"({"state":"alarm","kind":"reading",
            "side":"above","value":0.0135,"limit":0.0129,"unit":"W","text":"reading 13.50 mW above 12.90 mW"})"));
    }
    Read(2, "0.0135");
    Read(3, "0.0123");
    ASSERT_TRUE(live.WaitForCount(topic, 2));
    {
        test::MqttSubscriber later(broker.Port(), topic);
        ASSERT_TRUE(later.WaitForCount(topic, 1));
        const test::MqttMessage cleared = later.On(topic).front();
        EXPECT_TRUE(cleared.retained);
        EXPECT_EQ(WithoutTime(cleared.payload), nlohmann::json::parse(R"({"state":"cleared","kind":"reading",
            "side":"above","value":0.0123,"limit":0.0129,"unit":"W","text":"reading 12.30 mW back below 12.90 mW"})"));
    }
    publisher->Stop();
    // Once each, as the session told them.
    std::vector<std::string> got;
    for (const test::MqttMessage& m : live.On(topic)) got.push_back(m.payload);
    EXPECT_EQ(got, heard.Json());
    EXPECT_EQ(publisher->AlarmsPublished(), 2);
    EXPECT_EQ(publisher->AlarmsDropped(), 0);
    // Gone, it hears no more (the sanitizer builds catch a listener left behind).
    publisher.reset();
    Read(4, "0.0135");
    EXPECT_EQ(heard.Json().size(), 3u);
}

// The broker is away while the meter crosses its limit and comes back: once
// the broker is back it gets both, in order, so that it retains the end; a
// queue too small for both keeps the newest and counts the other.
TEST_F(MqttPublisherTest, AlarmsToldWhileTheBrokerIsAwayReachItOnceItIsBack) {
    struct Case {
        std::size_t capacity;
        long published;
        long dropped;
    } cases[] = {{MqttPublisherOptions{}.alarmQueueCapacity, 2, 0}, {1, 1, 1}};
    test::MqttBroker broker(folder_.Path());
    ASSERT_TRUE(session_.SetAlarmLimits(BandUpTo(0.0129)).ok());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        ASSERT_TRUE(broker.Start()) << broker.Log();
        ForgetNotices();
        const HeardAlarms heard(session_);
        MqttPublisherOptions options = Options(broker);
        options.alarmQueueCapacity = c.capacity;
        MqttPublisher publisher(session_, options, Recorder());
        ASSERT_TRUE(publisher.Start().ok());
        ASSERT_TRUE(WaitForNotice(MqttNotice::Connected));
        broker.Stop();  // it forgets what it retained
        ASSERT_TRUE(WaitForNotice(MqttNotice::Lost));
        Read(n++, "0.0135");
        Read(n++, "0.0123");
        ASSERT_EQ(heard.Json().size(), 2u);
        ASSERT_TRUE(broker.Start()) << broker.Log();
        ASSERT_TRUE(WaitForNotice(MqttNotice::Back));
        {
            test::MqttSubscriber subscriber(broker.Port(), publisher.Topics().alarm);
            ASSERT_TRUE(subscriber.WaitForLast(publisher.Topics().alarm, heard.Json().back()));
        }
        publisher.Stop();
        EXPECT_EQ(publisher.AlarmsPublished(), c.published);
        EXPECT_EQ(publisher.AlarmsDropped(), c.dropped);
        test::MqttSubscriber later(broker.Port(), publisher.Topics().alarm);
        ASSERT_TRUE(later.WaitForCount(publisher.Topics().alarm, 1));
        EXPECT_EQ(later.On(publisher.Topics().alarm).front().payload, heard.Json().back());
        EXPECT_TRUE(later.On(publisher.Topics().alarm).front().retained);
        broker.Stop();
    }
}

TEST_F(MqttPublisherTest, ABrokerThatIsNotThereYetIsWaitedFor) {
    test::MqttBroker broker(folder_.Path());  // its port, not listening yet
    MqttPublisher publisher(session_, Options(broker), Recorder());
    ASSERT_TRUE(publisher.Start().ok());
    ASSERT_TRUE(WaitForNotice(MqttNotice::Unreachable));
    Feed(0, 5);
    EXPECT_EQ(publisher.Dropped(), 5);
    ASSERT_TRUE(broker.Start()) << broker.Log();
    ASSERT_TRUE(WaitForNotice(MqttNotice::Connected));
    test::MqttSubscriber subscriber(broker.Port(), "lab/#");
    ASSERT_TRUE(subscriber.WaitSubscribed());
    Feed(5, 5);
    ASSERT_TRUE(subscriber.WaitForCount(publisher.Topics().reading, 5));
    EXPECT_EQ(Notices(), (std::vector<MqttNotice>{MqttNotice::Unreachable, MqttNotice::Connected}));
}

TEST_F(MqttPublisherTest, TheBrokerChecksTheLogIn) {
    const std::string passwords = folder_.File("passwords");
    ASSERT_TRUE(test::MqttBroker::WritePasswordFile(passwords, "meter", "right horse"));
    test::MqttBroker broker(folder_.Path(), passwords);
    ASSERT_TRUE(broker.Start()) << broker.Log();
    struct Case {
        std::string password;
        MqttNotice notice;
    } cases[] = {{"right horse", MqttNotice::Connected}, {"wrong horse", MqttNotice::Refused}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        ForgetNotices();
        MqttPublisherOptions options = Options(broker);
        options.credentials = {"meter", c.password, ""};
        MqttPublisher publisher(session_, options, Recorder());
        ASSERT_TRUE(publisher.Start().ok());
        ASSERT_TRUE(WaitForNotice(c.notice));
        EXPECT_EQ(Notices(), std::vector<MqttNotice>{c.notice});
    }
}

// A prefix deeper than the checked URL allows: Mosquitto closes every
// connection whose will has more than 200 levels before it answers the
// log-in. The user hears it plainly once, naming the broker, not an
// "unreachable" broker for the first try and nothing for the rest.
TEST_F(MqttPublisherTest, ABrokerThatDropsEveryConnectionIsToldOnce) {
    test::MqttBroker broker(folder_.Path());
    ASSERT_TRUE(broker.Start()) << broker.Log();
    MqttPublisherOptions options = Options(broker);
    options.target.prefix = Levels(200, "lab");
    MqttPublisher publisher(session_, options, Recorder());
    ASSERT_TRUE(publisher.Start().ok());
    ASSERT_TRUE(WaitForNotice(MqttNotice::Closing)) << broker.Log();
    EXPECT_NE(LastText().find("127.0.0.1:" + std::to_string(broker.Port()) + " closes every connection"),
              std::string::npos)
        << LastText();
    Feed(0, 5);
    publisher.Stop();
    EXPECT_EQ(publisher.Published(), 0);
    EXPECT_EQ(Notices(), std::vector<MqttNotice>{MqttNotice::Closing});
}

// mqtts://: the broker's certificate must be signed by the CA given and name
// the host of the URL; otherwise nothing is published and the user is told
// why, once.
TEST_F(MqttPublisherTest, TlsPublishesOnlyToABrokerItCanCheck) {
    if (!test::TestCertificates::Installed()) GTEST_SKIP() << test::TestCertificates::kProgram << " is not installed";
    const test::TestCertificates certificates(folder_.Path());
    ASSERT_TRUE(certificates.Make());
    test::MqttBroker broker(folder_.Path());
    const int server = broker.AddTlsListener(certificates.serverCert, certificates.serverKey, certificates.ca);
    const int stranger = broker.AddTlsListener(certificates.strangerCert, certificates.strangerKey, certificates.ca);
    ASSERT_TRUE(broker.Start()) << broker.Log();
    struct Case {
        int port;
        std::string caFile;
        bool published;
    } cases[] = {
        {server, certificates.ca, true},
        {server, certificates.otherCa, false},  // signed by a CA the publisher does not trust
        {stranger, certificates.ca, false},     // a trusted CA, but the certificate is for another host
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.port) + " " + c.caFile);
        test::MqttSubscriber subscriber(broker.Port(), "lab/#");
        ASSERT_TRUE(subscriber.WaitSubscribed());
        ForgetNotices();
        MqttPublisherOptions options = Options(test::MqttBroker::TlsUrl(c.port, "lab/corvane"));
        options.caFile = c.caFile;
        MqttPublisher publisher(session_, options, Recorder());
        ASSERT_TRUE(publisher.Start().ok());
        ASSERT_TRUE(WaitForNotice(c.published ? MqttNotice::Connected : MqttNotice::TlsFailed)) << broker.Log();
        Feed(0, 5);
        if (c.published) {
            ASSERT_TRUE(subscriber.WaitForCount(publisher.Topics().reading, 5));
            EXPECT_EQ(LastText(), "Publishing to mqtts://127.0.0.1:" + std::to_string(c.port) +
                                      "/lab/corvane through the MQTT broker at 127.0.0.1:" + std::to_string(c.port) +
                                      ".");
        } else {
            EXPECT_NE(LastText().find("(certificate verify failed)"), std::string::npos) << LastText();
            EXPECT_EQ(publisher.Dropped(), 5);
        }
        publisher.Stop();
        EXPECT_EQ(publisher.Published(), c.published ? 5 : 0);
        EXPECT_EQ(Notices().size(), 1u);
    }
}

}  // namespace
}  // namespace corvane
