// corvane-cli publishing to a real Mosquitto broker: the options, the
// topics and the will, a broker that goes away during a recording, the
// log-in, and TLS.

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sim/VirtualMeter.h"
#include "tests/cli/CliArguments.h"
#include "tests/support/MqttBroker.h"
#include "tests/support/MqttSubscriber.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCertificates.h"

namespace corvane {
namespace {

using test::Cli;

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr auto kPatience = seconds(30);
const std::string kSerialNumber = "CV/7";  // as the meter's memory image gives it
const std::string kTopics = "lab/CV_7/";   // under which it publishes: one topic level

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Standard error is a file: waits until it holds `text`.
bool WaitForError(const test::Subprocess& cli, const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (cli.Err().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(milliseconds(20));
    }
    return true;
}

std::size_t LineCount(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    const std::string text = read.str();
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class MqttCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::MqttBroker::Installed()) GTEST_SKIP() << test::MqttBroker::kProgram << " is not installed";
        ASSERT_TRUE(folder_.Ok());
    }
    void StartMeter(sim::MeterConfig config = sim::MeterConfig::Steady()) {
        config.imageText = kSerialNumber;
        meter_ = std::make_unique<sim::VirtualMeter>(config);
        ASSERT_TRUE(meter_->Start()) << meter_->ErrorText();
    }

    test::TempFolder folder_;
    std::unique_ptr<sim::VirtualMeter> meter_;
};

TEST_F(MqttCliTest, WrongOptionsAreRefusedBeforeTheMeterIsTouched) {
    std::ofstream(folder_.File("password")) << "secret\n";
    std::string deep = "lab";
    for (int level = 1; level < 17; ++level) deep += "/lab";
    struct Case {
        std::vector<std::string> options;
        int exitStatus;
        std::string error;
    } cases[] = {
        {{"--mqtt", "http://broker/lab"}, 2, "does not begin with mqtt://"},
        {{"--mqtt", "mqtt://broker:70000/lab"}, 2, "1 to 65535"},
        {{"--mqtt", "mqtt://meter:secret@broker/lab"}, 2, "--mqtt-user"},
        {{"--mqtt", "mqtt://broker/lab/#"}, 2, "'+', '#'"},
        {{"--mqtt", "mqtt://broker/lab", "--mqtt-interval", "nan"}, 2, "--mqtt-interval takes"},
        {{"--mqtt", "mqtt://broker/lab", "--mqtt-password-file", folder_.File("password")}, 2, "needs --mqtt-user"},
        {{"--mqtt-user", "meter"}, 2, "need --mqtt"},
        {{"--mqtt-cafile", folder_.File("password")}, 2, "need --mqtt"},
        {{"--mqtt", "mqtt://broker/" + deep}, 2, "at most 16 levels"},
        {{"--mqtt", "mqtt://broker/lab", "--mqtt-cafile", folder_.File("password")}, 2, "mqtts://"},
        {{"--mqtt", "mqtts://broker/lab", "--mqtt-cafile", folder_.File("none.crt")}, 1, "could not be read"},
        {{"--mqtt", "mqtt://broker/lab", "--mqtt-user", "meter", "--mqtt-password-file", "/dev/zero"},
         1,
         "not a regular file"},
        {{"--mqtt", "mqtt://broker/lab", "--mqtt-user", "meter", "--mqtt-password-file", folder_.File("none")},
         1,
         "could not be read"},
    };
    StartMeter();
    for (const char* command : {"watch", "record", "serve"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(command) + " " + c.options[1]);
            std::vector<std::string> arguments = {command, meter_->DevicePath()};
            if (std::string(command) == "record") arguments.insert(arguments.end(), {folder_.File("run.dat"), "--raw"});
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            test::Subprocess cli(Cli(arguments));
            EXPECT_EQ(cli.Wait(), c.exitStatus);
            EXPECT_NE(cli.Err().find(c.error), std::string::npos) << cli.Err();
            EXPECT_EQ(cli.Err().find("secret"), std::string::npos) << cli.Err();
            EXPECT_TRUE(meter_->Commands().empty());
        }
    }
}

TEST_F(MqttCliTest, WatchPublishesAndTheWillSaysOfflineWhenItIsKilled) {
    test::MqttBroker broker(folder_.Path());
    ASSERT_TRUE(broker.Start()) << broker.Log();
    test::MqttSubscriber subscriber(broker.Port(), "lab/#");
    ASSERT_TRUE(subscriber.WaitSubscribed());
    StartMeter();
    test::Subprocess cli(Cli({"watch", meter_->DevicePath(), "--mqtt", broker.Url("lab")}));
    ASSERT_TRUE(subscriber.WaitForCount(kTopics + "reading", 5, kPatience)) << cli.Err();
    ASSERT_TRUE(subscriber.WaitForLast(kTopics + "online", "online"));
    ASSERT_TRUE(subscriber.WaitForCount(kTopics + "status", 1));
    const nlohmann::json reading = nlohmann::json::parse(subscriber.On(kTopics + "reading").back().payload);
    EXPECT_FLOAT_EQ(reading["value"].get<float>(), 0.0123f);
    const nlohmann::json status = nlohmann::json::parse(subscriber.On(kTopics + "status").back().payload);
    EXPECT_EQ(status["serialNumber"], kSerialNumber);
    EXPECT_EQ(status["detectorName"], "CV-30");

    cli.Signal(SIGKILL);
    EXPECT_EQ(cli.Wait(), -1);
    ASSERT_TRUE(subscriber.WaitForLast(kTopics + "online", "offline"));
    test::MqttSubscriber later(broker.Port(), "lab/#");
    ASSERT_TRUE(later.WaitForLast(kTopics + "online", "offline"));
    EXPECT_TRUE(later.On(kTopics + "online").back().retained);
}

// The meter sends only the bursts the test makes, so every count is known.
// While the broker is away the readings still reach the data file; those
// not published are counted, and the user hears of the broker once each way.
TEST_F(MqttCliTest, RecordLosesNoReadingWhileTheBrokerGoesAndComesBack) {
    test::MqttBroker broker(folder_.Path());
    ASSERT_TRUE(broker.Start()) << broker.Log();
    test::MqttSubscriber subscriber(broker.Port(), "lab/#");
    ASSERT_TRUE(subscriber.WaitSubscribed());
    sim::MeterConfig config = sim::MeterConfig::Steady();
    config.readingPeriod = std::chrono::hours(1);  // no reading but the bursts
    StartMeter(config);
    const std::string file = folder_.File("run.dat");
    test::Subprocess cli(Cli({"record", meter_->DevicePath(), file, "--raw", "--mqtt", broker.Url("lab")}));
    ASSERT_TRUE(cli.WaitForOutput("0 readings", kPatience)) << cli.Err();  // the recording runs
    ASSERT_TRUE(WaitForError(cli, "Publishing to " + broker.Url("lab"))) << cli.Err();

    meter_->SendBurst(50);
    ASSERT_TRUE(subscriber.WaitForCount(kTopics + "reading", 50)) << cli.Err();
    broker.Stop();
    ASSERT_TRUE(WaitForError(cli, "Lost the MQTT broker")) << cli.Err();
    meter_->SendBurst(50);
    ASSERT_TRUE(cli.WaitForOutput(" 100 readings", kPatience)) << cli.Out();
    ASSERT_TRUE(broker.Start()) << broker.Log();
    ASSERT_TRUE(WaitForError(cli, "is back; publishing again")) << cli.Err();
    ASSERT_TRUE(subscriber.WaitSubscribed(2));
    meter_->SendBurst(50);
    ASSERT_TRUE(subscriber.WaitForCount(kTopics + "reading", 100)) << cli.Err();

    cli.Signal(SIGINT);
    ASSERT_EQ(cli.Wait(), 0) << cli.Err();
    EXPECT_EQ(LineCount(file), 150u);
    EXPECT_NE(cli.Out().find(" 150 readings"), std::string::npos) << cli.Out();
    EXPECT_NE(cli.Err().find("MQTT: 100 readings published, 50 dropped."), std::string::npos) << cli.Err();
    EXPECT_EQ(Occurrences(cli.Err(), "Lost the MQTT broker"), 1u) << cli.Err();
    EXPECT_EQ(Occurrences(cli.Err(), "is back"), 1u) << cli.Err();
    EXPECT_EQ(subscriber.On(kTopics + "reading").size(), 100u);
}

TEST_F(MqttCliTest, ThePasswordComesFromAFileOrTheEnvironmentAndIsNeverShown) {
    const std::string password = "correct horse 7";
    const std::string passwords = folder_.File("passwords");
    ASSERT_TRUE(test::MqttBroker::WritePasswordFile(passwords, "meter", password));
    test::MqttBroker broker(folder_.Path(), passwords);
    ASSERT_TRUE(broker.Start()) << broker.Log();
    std::ofstream(folder_.File("password")) << password << "\n";
    chmod(folder_.File("password").c_str(), 0640);  // the group may read it: used, with a warning
    StartMeter();
    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "file" : "environment");
        test::MqttSubscriber subscriber(broker.Port(), "lab/#", "meter", password);
        ASSERT_TRUE(subscriber.WaitSubscribed());
        std::vector<std::string> arguments = {"watch",           meter_->DevicePath(), "--mqtt",
                                              broker.Url("lab"), "--mqtt-user",        "meter"};
        if (fromFile) {
            arguments.insert(arguments.end(), {"--mqtt-password-file", folder_.File("password")});
        } else {
            setenv("CORVANE_MQTT_PASSWORD", password.c_str(), 1);  // the child inherits it
        }
        test::Subprocess cli(Cli(arguments));
        unsetenv("CORVANE_MQTT_PASSWORD");
        ASSERT_TRUE(subscriber.WaitForCount(kTopics + "reading", 3, kPatience)) << cli.Err();
        cli.Signal(SIGINT);
        EXPECT_EQ(cli.Wait(), 0) << cli.Err();
        EXPECT_NE(cli.Err().find("Publishing to"), std::string::npos) << cli.Err();
        EXPECT_EQ((cli.Out() + cli.Err()).find("horse"), std::string::npos);
        const std::string warning =
            "Warning: The MQTT password file " + folder_.File("password") + " can be read by other users (mode 0640)";
        EXPECT_EQ(cli.Err().find(warning) != std::string::npos, fromFile) << cli.Err();
        EXPECT_EQ(cli.Err().find("chmod 600 " + folder_.File("password")) != std::string::npos, fromFile);
    }
}

// mqtts:// with --mqtt-cafile: the readings go out over TLS when the
// broker's certificate is signed by that CA. With another CA nothing is
// published, standard error says why once, the command measures on and ends
// as it would have, and says at its end that nothing was published.
TEST_F(MqttCliTest, TlsPublishesOnlyWithTheRightCa) {
    if (!test::TestCertificates::Installed()) GTEST_SKIP() << test::TestCertificates::kProgram << " is not installed";
    const test::TestCertificates certificates(folder_.Path());
    ASSERT_TRUE(certificates.Make());
    test::MqttBroker broker(folder_.Path());
    const int tlsPort = broker.AddTlsListener(certificates.serverCert, certificates.serverKey, certificates.ca);
    ASSERT_TRUE(broker.Start()) << broker.Log();
    StartMeter();
    for (const bool rightCa : {true, false}) {
        SCOPED_TRACE(rightCa ? "right CA" : "wrong CA");
        test::MqttSubscriber subscriber(broker.Port(), "lab/#");
        ASSERT_TRUE(subscriber.WaitSubscribed());
        const std::string url = test::MqttBroker::TlsUrl(tlsPort, "lab");
        test::Subprocess cli(Cli({"watch", meter_->DevicePath(), "--mqtt", url, "--mqtt-cafile",
                                  rightCa ? certificates.ca : certificates.otherCa}));
        if (rightCa) {
            ASSERT_TRUE(subscriber.WaitForCount(kTopics + "reading", 3, kPatience)) << cli.Err();
        } else {
            ASSERT_TRUE(WaitForError(cli, "failed (certificate verify failed)")) << cli.Err();
            ASSERT_TRUE(cli.WaitForOutput("W", kPatience)) << cli.Out();  // measuring goes on
        }
        cli.Signal(SIGINT);
        EXPECT_EQ(cli.Wait(), 0) << cli.Err();
        const std::string nothing = "MQTT: nothing was published: the broker at 127.0.0.1:" + std::to_string(tlsPort) +
                                    " never accepted the connection";
        if (rightCa) {
            EXPECT_NE(cli.Err().find("Publishing to " + url), std::string::npos) << cli.Err();
            EXPECT_EQ(cli.Err().find(nothing), std::string::npos) << cli.Err();
        } else {
            EXPECT_EQ(Occurrences(cli.Err(), "certificate verify failed"), 1u) << cli.Err();
            EXPECT_NE(cli.Err().find(nothing), std::string::npos) << cli.Err();
            EXPECT_NE(cli.Err().find("MQTT: 0 readings published"), std::string::npos) << cli.Err();
            EXPECT_TRUE(subscriber.On(kTopics + "reading").empty());
        }
    }
}

}  // namespace
}  // namespace corvane
