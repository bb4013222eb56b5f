#include "sim/VirtualMeter.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "MeterClient.h"

namespace corvane::sim {
namespace {

using namespace std::chrono_literals;
using testing::MeterClient;

// A config with a given head; 3001 is the head version the rows use unless they name another.
MeterConfig ConfigFor(HeadKind head, int headVersion = 3001) {
    MeterConfig config;
    config.head = head;
    config.headVersion = headVersion;
    return config;
}

// Splits a tab-separated line into name/value pairs in order. An odd trailing field has no partner
// and is left out. For example, "a\tb\tc" gives only {a, b}.
std::vector<std::pair<std::string, std::string>> SplitPairs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) pairs.emplace_back(fields[i], fields[i + 1]);
    return pairs;
}

// Any line that begins with a number counts as a reading, so "ACK" and "E01" give nothing while
// "0.5" gives 0.5.
std::optional<float> AsReading(const std::string& line) {
    float value = 0;
    if (std::sscanf(line.c_str(), "%f", &value) != 1) return std::nullopt;
    return value;
}

TEST(VirtualMeter, AnswersVersionWrittenOneByteAtATimeAcrossReopens) {
    VirtualMeter meter;
    ASSERT_TRUE(meter.Start()) << meter.ErrorText();
    {
        MeterClient client(meter.DevicePath());
        ASSERT_TRUE(client.IsOpen());
        // The bytes before "*VER" are not a command, yet the reply still comes.
        EXPECT_EQ(client.Ask("\r\n?*VER"), "Version 1.25 Corvane virtual meter");
    }
    // A client that closed the device and opens it again a little later is
    // served as well.
    std::this_thread::sleep_for(50ms);
    MeterClient again(meter.DevicePath());
    ASSERT_TRUE(again.IsOpen());
    EXPECT_EQ(again.Ask("*VER"), "Version 1.25 Corvane virtual meter");

    // Received() keeps every byte from both clients, while Commands() holds only the two
    // recognised commands.
    EXPECT_EQ(meter.Received(), "\r\n?*VER*VER");
    EXPECT_EQ(meter.Commands(), (std::vector<std::string>{"*VER", "*VER"}));
}

TEST(VirtualMeter, AnswersCommandsAsItsHeadAllows) {
    struct Row {
        HeadKind head;
        int headVersion;
        std::string command;
        std::string reply;
    };
    const std::vector<Row> rows{
        {HeadKind::Power, 3001, "*PWC00632", "ACK"}, {HeadKind::Power, 3001, "*PWC20000", "E04"},
        {HeadKind::Power, 3001, "*PWC00100", "E04"}, {HeadKind::Power, 3001, "*CMW", "E03"},
        {HeadKind::Photodiode, 3001, "*CMW", "E03"}, {HeadKind::Energy, 3001, "*CMW", "ACK"},
        {HeadKind::Energy, 3001, "*CMX", "ACK"},     {HeadKind::Power, 3001, "*ATT", "E06"},
        {HeadKind::Photodiode, 3001, "*ATF", "E06"}, {HeadKind::Photodiode, 3003, "*ATT", "ACK"},
        {HeadKind::Power, 3001, "*XYZ", "E01"},      {HeadKind::Power, 3001, "*TLC00000002", "ACK"},
        {HeadKind::Power, 3001, "*SOU", "ACK"},      {HeadKind::Power, 3001, "*SNN", "S/N:204711"},
        {HeadKind::Power, 3001, "*NAM", "CV-30"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command + " to head version " + std::to_string(row.headVersion));
        // A fresh meter per row, so a setting acknowledged in one row cannot affect the next.
        VirtualMeter meter(ConfigFor(row.head, row.headVersion));
        ASSERT_TRUE(meter.Start()) << meter.ErrorText();
        MeterClient client(meter.DevicePath());
        EXPECT_EQ(client.Ask(row.command), row.reply);
    }
}

TEST(VirtualMeter, StoresAcknowledgedSettingsAndReportsThemInTheHeadInformation) {
    VirtualMeter meter(ConfigFor(HeadKind::Energy));
    ASSERT_TRUE(meter.Start()) << meter.ErrorText();
    MeterClient client(meter.DevicePath());
    // An energy head starts in mode 1; the *CMX sent below leaves it in mode 0.
    EXPECT_EQ(meter.Mode(), 1);
    for (const char* command : {"*PWC00632", "*TLC00000002", "*OFF-00000.5", "*MUL001.06e3", "*AOB00000002",
                                "*AOD00000003", "*ANF", "*CMX"}) {
        EXPECT_EQ(client.Ask(command), "ACK") << command;
    }
    EXPECT_EQ(meter.Wavelength(), 632);
    EXPECT_EQ(meter.Mode(), 0);
    EXPECT_EQ(meter.Settings().analogOutDelay, 3);

    const std::optional<std::string> f02 = client.Ask("*F02");
    ASSERT_TRUE(f02);
    // The values mirror the settings just sent. For example, *MUL001.06e3 reads back as 1060 and
    // *OFF-00000.5 as -0.5.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Version", "3001"},        {"Name", "CV-30"},  {"Wavelength", "632"}, {"Trig Level", "2"},
        {"Max Analog Output", "2"}, {"Mode", "0"},      {"OFF", "-0.5"},       {"MUL", "1060"},
        {"PWCStatus", "262143"},    {"MinScale", "12"}, {"Anticipation", "0"}, {"Attenuator", "0"}};
    EXPECT_EQ(SplitPairs(*f02), expected);

    // The short form leaves out anticipation and attenuator.
    const std::optional<std::string> f01 = client.Ask("*F01");
    ASSERT_TRUE(f01);
    // The same pairs without the last two.
    EXPECT_EQ(SplitPairs(*f01), std::vector(expected.begin(), expected.end() - 2));
}

TEST(VirtualMeter, DumpsTypeCodeAndTextOfItsMemoryImage) {
    MeterConfig config;
    config.imageTypeCode = 0x11171;
    config.imageText = "AB1";
    VirtualMeter meter(config);
    ASSERT_TRUE(meter.Start()) << meter.ErrorText();
    MeterClient client(meter.DevicePath());
    client.Write("*CMD");
    std::vector<std::string> lines;
    // Reads until "ACK", which ends the dump, or until a line fails to arrive in time.
    while (std::optional<std::string> line = client.ReadLine()) {
        lines.push_back(*line);
        if (*line == "ACK") break;
    }
    EXPECT_EQ(lines,
              (std::vector<std::string>{":000041171", ":000050001", ":000064241", ":000070031", ":1 end", "ACK"}));
}

TEST(VirtualMeter, StreamsReadingsFromStartUntilStop) {
    struct Row {
        HeadKind head;
        std::string start;  // what starts the readings
    };
    // A power head streams after *CAU and an energy head after *F02.
    for (const Row& row : {Row{HeadKind::Power, "*CAU"}, Row{HeadKind::Energy, "*F02"}}) {
        SCOPED_TRACE(row.start);
        MeterConfig config = ConfigFor(row.head);
        config.level = 0.5;
        config.noise = 0.01;
        config.readingPeriod = 20ms;
        config.pulsePeriod = 20ms;
        VirtualMeter meter(config);
        ASSERT_TRUE(meter.Start()) << meter.ErrorText();
        MeterClient client(meter.DevicePath());
        // 60 ms is three reading periods with nothing sent yet.
        EXPECT_FALSE(client.ReadLine(60ms)) << "no readings before they are asked for";

        const std::optional<std::string> reply = client.Ask(row.start);
        ASSERT_TRUE(reply);
        EXPECT_FALSE(AsReading(*reply)) << "the reply comes before the readings: " << *reply;
        EXPECT_TRUE(meter.Streaming());

        // At one reading per 20 ms, 300 ms gives about 15 lines; the 8 to 20 range leaves room for
        // scheduling.
        const std::vector<std::string> lines = client.ReadLinesFor(300ms);
        EXPECT_GE(lines.size(), 8u);
        EXPECT_LE(lines.size(), 20u);
        for (const std::string& line : lines) {
            const std::optional<float> value = AsReading(line);
            ASSERT_TRUE(value) << line;
            EXPECT_NEAR(*value, 0.5, 0.05);
        }
        // Finds the first neighbouring pair that differs; reaching the end would mean every
        // reading was identical.
        EXPECT_NE(std::adjacent_find(lines.begin(), lines.end(), std::not_equal_to<>()), lines.end())
            << "noise makes the readings differ";

        client.Write("*CSU");
        ASSERT_TRUE(meter.WaitForCommand("*CSU", 1s));
        EXPECT_FALSE(meter.Streaming());
        // Readings sent before *CSU took effect are drained so they are not counted as late ones.
        client.ReadLinesFor(30ms);  // what was already on its way
        EXPECT_EQ(client.ReadLinesFor(150ms), std::vector<std::string>{});
    }
}

TEST(VirtualMeter, InjectsFaultsIntoItsReplies) {
    VirtualMeter meter(MeterConfig::Steady());
    ASSERT_TRUE(meter.Start()) << meter.ErrorText();
    MeterClient client(meter.DevicePath());

    MeterFaults faults;
    faults.noReply = {"*VER"};
    // Faults match by command prefix: "*PWC" catches "*PWC00632".
    faults.errorReply = {{"*PWC", "E07"}};
    faults.replyDelay = {{"*SNN", 150ms}};
    meter.SetFaults(faults);

    client.Write("*VER");
    EXPECT_TRUE(meter.WaitForCommand("*VER", 1s));
    EXPECT_FALSE(client.ReadLine(150ms)) << "no reply to *VER";

    EXPECT_EQ(client.Ask("*PWC00632"), "E07");
    EXPECT_EQ(meter.Wavelength(), 1064) << "a refused command changes nothing";
    // A zero wait still succeeds for a command already received, so WaitForCommand also looks at
    // past commands.
    EXPECT_TRUE(meter.WaitForCommand("*PWC00632", 0ms));
    EXPECT_FALSE(meter.WaitForCommand("*SOU", 20ms));

    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Ask("*SNN"), "S/N:204711");
    // The delayed reply takes at least the injected 150 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, 150ms);

    faults = {};
    faults.readingsBeforeReply = 2;
    faults.garbageBeforeReply = true;
    meter.SetFaults(faults);
    client.Write("*KPA");
    // The two readings and the garbage line come before the reply they precede, in that order.
    EXPECT_EQ(client.ReadLinesFor(200ms), (std::vector<std::string>{"0.0123", "0.0123", "#?garbage", "ACK"}));

    faults = {};
    faults.nulBytesInReplies = true;
    meter.SetFaults(faults);
    // The NUL byte leads the reply and survives the client's raw line reading.
    EXPECT_EQ(client.Ask("*NAM"), std::string("\0CV-30", 6));
}

TEST(VirtualMeter, SendsInjectedBytesAsTheyStand) {
    VirtualMeter meter(MeterConfig::Steady());
    ASSERT_TRUE(meter.Start()) << meter.ErrorText();
    MeterClient client(meter.DevicePath());

    meter.SendBurst(5);
    EXPECT_EQ(client.ReadLinesFor(100ms), std::vector<std::string>(5, "0.0123"));

    // The 20 bytes sent have no line end, so ReadLine() times out and keeps them in pending_.
    meter.SendUnendedLine(20);
    EXPECT_FALSE(client.ReadLine(50ms));
    meter.SendRaw(std::string("\r\nA\0B\r\n", 7));
    // The "\r\n" sent next completes the 20 pending bytes as one line.
    EXPECT_EQ(client.ReadLine(), "unended line unended");
    EXPECT_EQ(client.ReadLine(), std::string("A\0B", 3));
}

TEST(VirtualMeter, DropsACommandWhoseArgumentStalls) {
    MeterConfig config;
    config.commandTimeout = 50ms;
    VirtualMeter meter(config);
    ASSERT_TRUE(meter.Start()) << meter.ErrorText();
    MeterClient client(meter.DevicePath());

    // The argument stops part way and stays silent longer than the 50 ms command timeout.
    client.Write("*PWC00");
    std::this_thread::sleep_for(100ms);
    // "632" arrives after the partial command was dropped, so it is stray bytes and only "*VER" is
    // taken.
    const std::optional<std::string> reply = client.Ask("632*VER");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->rfind("Version", 0), 0u) << *reply;
    EXPECT_EQ(meter.Commands(), std::vector<std::string>{"*VER"});
    // The dropped command leaves the wavelength at its default.
    EXPECT_EQ(meter.Wavelength(), 1064);
}

TEST(VirtualMeter, GoingAwayHangsUpTheClient) {
    VirtualMeter meter;
    ASSERT_TRUE(meter.Start()) << meter.ErrorText();
    MeterClient client(meter.DevicePath());
    ASSERT_EQ(client.Ask("*VER").value_or("").rfind("Version", 0), 0u);

    meter.GoAway();
    pollfd entry{client.Fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&entry, 1, 1000), 1);
    // After GoAway() the client's poll reports a hang-up or error rather than data.
    EXPECT_NE(entry.revents & (POLLHUP | POLLERR), 0) << "revents " << entry.revents;
    char byte = 0;
    errno = 0;
    const ssize_t got = ::read(client.Fd(), &byte, 1);
    // A hung-up pseudo-terminal ends the read with 0 bytes or with EIO.
    EXPECT_TRUE(got == 0 || (got < 0 && errno == EIO)) << "read gave " << got << ", errno " << errno;
}

// A client that goes on trying the path of a meter that went away (as a
// session awaiting its meter does) must find nothing there, not the next
// meter's terminal: the number stays taken until the meter is destroyed.
TEST(VirtualMeter, ThePathOfAMeterThatWentAwayLeadsNowhere) {
    // The gone meter is kept alive until the end of the test, so its terminal number stays taken
    // while the next meter starts.
    auto gone = std::make_unique<VirtualMeter>();
    ASSERT_TRUE(gone->Start()) << gone->ErrorText();
    const std::string path = gone->DevicePath();
    gone->GoAway();
    VirtualMeter next;
    ASSERT_TRUE(next.Start()) << next.ErrorText();
    EXPECT_NE(next.DevicePath(), path);
    errno = 0;
    // Opening the old path must fail instead of reaching the next meter's terminal.
    EXPECT_LT(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC), 0);
    EXPECT_TRUE(errno == ENOENT || errno == EIO) << std::strerror(errno);
}

}  // namespace
}  // namespace corvane::sim
