// Publishing to MQTT: the URL, the topics, the log-in, the news of the
// connection, and a publisher on a real Mosquitto broker.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "automation/DeviceStateJson.h"
#include "automation/MqttCredentials.h"
#include "automation/MqttLinkState.h"
#include "automation/MqttPublisher.h"
#include "automation/MqttTarget.h"
#include "automation/MqttTopics.h"
#include "base/TickSource.h"
#include "session/MeterSession.h"
#include "tests/support/FakeTicks.h"
#include "tests/support/MqttBroker.h"
#include "tests/support/MqttSubscriber.h"
#include "tests/support/TempFolder.h"

namespace corvane {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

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
        {"http://broker/corvane", std::nullopt, "does not begin with mqtt://"},
        {"mqtts://broker/corvane", std::nullopt, "does not begin with mqtt://"},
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
}

TEST(MqttCredentials, ThePasswordComesFromAFileOrTheEnvironment) {
    const test::TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    std::ofstream(folder.File("password"), std::ios::binary) << "s3cret\r\nsecond line\n";
    std::ofstream(folder.File("bare"), std::ios::binary) << "unended";
    std::ofstream(folder.File("empty"), std::ios::binary) << "\nlater";
    struct Case {
        std::string user;
        std::string file;  // in the folder; "" for none
        std::optional<std::string> environment;
        std::optional<MqttCredentials> expected;  // nothing: refused
        Failure failure;
    } cases[] = {
        {"", "", "ignored", MqttCredentials{}, {}},
        {"meter", "", std::nullopt, MqttCredentials{"meter", ""}, {}},
        {"meter", "", "from-env", MqttCredentials{"meter", "from-env"}, {}},
        {"meter", "password", "from-env", MqttCredentials{"meter", "s3cret"}, {}},
        {"meter", "bare", std::nullopt, MqttCredentials{"meter", "unended"}, {}},
        {"meter", "empty", std::nullopt, std::nullopt, Failure::BadData},
        {"meter", "missing", std::nullopt, std::nullopt, Failure::NotFound},
        {"meter", ".", std::nullopt, std::nullopt, Failure::BadData},  // the folder itself
        {"", "password", std::nullopt, std::nullopt, Failure::CallerMistake},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user + " " + c.file);
        const std::string path = c.file.empty() ? "" : c.file == "." ? folder.Path() : folder.File(c.file);
        const Result<MqttCredentials> got = MqttCredentialsFor(c.user, path, c.environment);
        if (c.expected) {
            ASSERT_TRUE(got.ok()) << got.error().text;
            EXPECT_EQ(got.value().user, c.expected->user);
            EXPECT_EQ(got.value().password, c.expected->password);
        } else {
            ASSERT_FALSE(got.ok());
            EXPECT_EQ(got.error().kind, c.failure) << got.error().text;
            EXPECT_EQ(got.error().text.find("s3cret"), std::string::npos);
        }
    }
}

TEST(MqttLinkState, TellsEachChangeOnceNotEveryTry) {
    enum Step { Up, Refused, Down };
    using N = MqttNotice;
    struct Case {
        std::vector<Step> steps;
        std::vector<MqttNotice> told;
    } cases[] = {
        {{Up}, {N::Connected}},
        {{Down, Down, Down, Up}, {N::Unreachable, N::Connected}},
        {{Up, Down, Down, Down, Up, Down, Up}, {N::Connected, N::Lost, N::Back, N::Lost, N::Back}},
        {{Refused, Down, Refused, Down}, {N::Refused}},
        {{Up, Down, Refused, Down, Refused, Up}, {N::Connected, N::Lost, N::Refused, N::Back}},
        {{Up, Up}, {N::Connected}},
    };
    for (const Case& c : cases) {
        MqttLinkState state;
        std::vector<MqttNotice> told;
        for (const Step step : c.steps) {
            const std::optional<MqttNotice> notice = step == Up        ? state.Up()
                                                     : step == Refused ? state.Refused()
                                                                       : state.Down();
            if (notice) told.push_back(*notice);
            EXPECT_EQ(state.Connected(), step == Up);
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

    MqttPublisherOptions Options(const test::MqttBroker& broker, double interval = 0) const {
        MqttPublisherOptions options;
        options.target = ParseMqttTarget(broker.Url("lab/corvane")).value();
        options.intervalSeconds = interval;
        return options;
    }
    MqttPublisher::NoticeHandler Recorder() {
        return [this](MqttNotice notice, const std::string&) {
            {
                std::lock_guard lock(mutex_);
                notices_.push_back(notice);
            }
            changed_.notify_all();
        };
    }
    bool WaitForNotice(MqttNotice notice) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, seconds(30), [&] { return !notices_.empty() && notices_.back() == notice; });
    }
    void ForgetNotices() {
        std::lock_guard lock(mutex_);
        notices_.clear();
    }
    std::vector<MqttNotice> Notices() {
        std::lock_guard lock(mutex_);
        return notices_;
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
        options.credentials = {"meter", c.password};
        MqttPublisher publisher(session_, options, Recorder());
        ASSERT_TRUE(publisher.Start().ok());
        ASSERT_TRUE(WaitForNotice(c.notice));
        EXPECT_EQ(Notices(), std::vector<MqttNotice>{c.notice});
    }
}

}  // namespace
}  // namespace corvane
