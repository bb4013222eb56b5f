// The automation socket's lines, without a socket: requests read, answers
// written, the JSON of a reading, of the meter's state and of an alarm, and
// a subscriber's bounded queue.

#include "automation/AutomationProtocol.h"

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "automation/AlarmJson.h"
#include "automation/DeviceStateFromJson.h"
#include "automation/DeviceStateJson.h"
#include "automation/SubscriberQueue.h"
#include "protocol/MeterCommands.h"
#include "tests/support/LocalTime.h"

namespace corvane {
namespace {

using Json = nlohmann::ordered_json;

// One line, ending in "\n", of JSON.
Json OneLine(const std::string& line) {
    // The empty check must come first: for an empty line, size() - 1 wraps to npos, the very value
    // find() returns when no newline is found, so the next check alone would pass. find() gives
    // the first '\n', so it equals the last index only when the line holds exactly one newline and
    // it comes last.
    EXPECT_FALSE(line.empty());
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    return Json::parse(line);
}

TEST(AutomationProtocol, EveryBadRequestHasItsAnswer) {
    // Each rejected line is paired with its answer word: a wrong type or a missing "op", "setting"
    // or "text", or bytes after the object, gives malformed; a known setting whose value is
    // missing, of the wrong type or not a plain number gives bad value.
    struct Case {
        std::string line;
        std::string_view word;
    } cases[] = {
        {"", kAnswerMalformed},
        {"not json", kAnswerMalformed},
        {"[\"status\"]", kAnswerMalformed},
        {"{}", kAnswerMalformed},
        {R"({"op":5})", kAnswerMalformed},
        {R"({"op":"status"} trailing)", kAnswerMalformed},
        {R"({"op":"fly"})", kAnswerUnknownOp},
        {R"({"op":"set","value":1064})", kAnswerMalformed},
        {R"({"op":"set","setting":"colour","value":"red"})", kAnswerUnknownSetting},
        {R"({"op":"set","setting":"offset"})", kAnswerBadValue},
        {R"({"op":"set","setting":"offset","value":"abc"})", kAnswerBadValue},
        {R"({"op":"set","setting":"offset","value":"0.5 W"})", kAnswerBadValue},
        {R"({"op":"set","setting":"multiplier","value":"1,5"})", kAnswerBadValue},
        {R"({"op":"set","setting":"multiplier","value":2e10})", kAnswerBadValue},
        {R"({"op":"set","setting":"wavelength","value":[1064]})", kAnswerBadValue},
        {R"({"op":"set","setting":"energy","value":"maybe"})", kAnswerBadValue},
        {R"({"op":"set","setting":"zero","value":"on"})", kAnswerBadValue},
        {R"({"op":"send"})", kAnswerMalformed},
        {R"({"op":"send","text":7})", kAnswerMalformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Result<AutomationRequest> parsed = ParseRequest(c.line);
        // A good parse here would make parsed.error() meaningless, so the case stops at once.
        ASSERT_FALSE(parsed.ok());
        // The error answer is built only from the parse error, and it must itself be one JSON line
        // with ok false, the case's word and a non-empty reason.
        const Json answer = OneLine(ParseErrorAnswer(parsed.error()));
        EXPECT_EQ(answer["ok"], false);
        EXPECT_EQ(answer["error"], c.word);
        EXPECT_FALSE(answer["reason"].get<std::string>().empty());
    }
}

TEST(AutomationProtocol, GoodRequestsAreReadAsCorvaneCliSetTakesThem) {
    // Each case sets at most one of number and wanted; the other stays empty.
    struct Case {
        std::string line;
        RequestOp op;
        std::optional<float> number;
        std::optional<bool> wanted;
        std::string text;
    } cases[] = {
        {R"({"op":"status"})", RequestOp::GetStatus, {}, {}, ""},
        {R"({"op":"subscribe","extra":1})", RequestOp::Subscribe, {}, {}, ""},
        {R"({"op":"set","setting":"wavelength","value":1064})", RequestOp::Set, 1064.0f, {}, ""},
        {R"({"op":"set","setting":"offset","value":" 0.5 "})", RequestOp::Set, 0.5f, {}, ""},
        {R"({"op":"set","setting":"energy","value":true})", RequestOp::Set, {}, true, ""},
        {R"({"op":"set","setting":"anticipation","value":"off"})", RequestOp::Set, {}, false, ""},
        {R"({"op":"set","setting":"attenuator"})", RequestOp::Set, {}, {}, ""},
        {R"({"op":"set","setting":"zero","value":null})", RequestOp::Set, {}, {}, ""},
        {R"({"op":"send","text":"*VER"})", RequestOp::Send, {}, {}, "*VER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Result<AutomationRequest> parsed = ParseRequest(c.line);
        ASSERT_TRUE(parsed.ok()) << parsed.error().text;
        EXPECT_EQ(parsed.value().op, c.op);
        EXPECT_EQ(parsed.value().setting.number, c.number);
        EXPECT_EQ(parsed.value().setting.wanted, c.wanted);
        EXPECT_EQ(parsed.value().text, c.text);
    }
}

TEST(AutomationProtocol, AnswersAreOneLineEach) {
    DeviceState state;
    state.wavelength = 532;
    // The answer must turn this single byte 0xB5 into the two UTF-8 bytes C2 B5, or the line would
    // not be valid JSON text.
    state.detectorName = "CV-\xB5";  // Windows-1252 micro sign
    const Json status = OneLine(StatusAnswer(state, 3));
    EXPECT_EQ(status["ok"], true);
    EXPECT_EQ(status["status"]["wavelength"], 532);
    EXPECT_EQ(status["status"]["detectorName"], "CV-\xC2\xB5");
    // The second argument of StatusAnswer comes back as droppedLines.
    EXPECT_EQ(status["status"]["droppedLines"], 3);

    // The text is split on "\r\n" and nothing follows the last terminator, so three entries
    // result. Empty text gives an empty array, not one empty string.
    EXPECT_EQ(OneLine(LinesAnswer("Version 1.25\r\n0.0123\r\n\xB5J\r\n"))["lines"],
              Json::array({"Version 1.25", "0.0123", "\xC2\xB5J"}));
    EXPECT_EQ(OneLine(LinesAnswer(""))["lines"], Json::array());
    // These are exact bytes, so key order and the absence of spaces are part of what is checked.
    EXPECT_EQ(OkAnswer(), "{\"ok\":true}\n");
    EXPECT_EQ(DroppedNotice(17), "{\"dropped\":17}\n");
    // A system's text that is not UTF-8 is mended, not thrown over.
    EXPECT_EQ(OneLine(ErrorAnswer(kAnswerFailed, "bad \xFF byte"))["error"], "failed");
}

TEST(AutomationProtocol, ARefusalNamesWhatWaits) {
    // WaitingText builds each command from this state and the request. For example, wavelength
    // 1064 becomes "*PWC01064".
    DeviceState power;  // a power head with the custom wavelength entry, anticipation on
    power.mode = 0;
    power.firmwareVersion = 1.25f;
    power.anticipation = 1;
    // The longest text a send takes is named by its start and its length only.
    const std::string longest = "*VER" + std::string(kMaxRawTextBytes - 4, 'x');
    struct Case {
        std::string line;
        std::string waiting;
    } cases[] = {
        {R"({"op":"set","setting":"wavelength","value":1064})", "set wavelength *PWC01064"},
        {R"({"op":"set","setting":"offset","value":0.5})", "set offset *OFF-00000.5"},
        {R"({"op":"set","setting":"anticipation","value":"off"})", "set anticipation *ANF"},
        {R"({"op":"set","setting":"anticipation","value":"on"})", "set anticipation"},  // sends nothing
        {R"({"op":"send","text":"*VER"})", "send *VER"},
        {R"({"op":"send","text":")" + longest + R"("})",
         "send " + longest.substr(0, kWaitingTextShown) + "... (" + std::to_string(longest.size()) + " bytes)"},
    };
    for (const Case& c : cases) {
        // No SCOPED_TRACE here, so each assertion names its line itself.
        const Result<AutomationRequest> parsed = ParseRequest(c.line);
        ASSERT_TRUE(parsed.ok()) << c.line;
        EXPECT_EQ(WaitingText(parsed.value(), power), c.waiting) << c.line;
    }
}

TEST(AutomationJson, AReadingIsItsTimeValueAndUnit) {
    // The third field picks the unit, false W and true J. The float is written in its shortest
    // form (0.1, not its full binary expansion), and t keeps a decimal even when whole (0.0).
    EXPECT_EQ(ReadingJson(TakenReading{0.1f, 1.5, false}), R"({"t":1.5,"value":0.1,"unit":"W"})");
    EXPECT_EQ(ReadingJson(TakenReading{2.5e-3f, 0.0, true}), R"({"t":0.0,"value":0.0025,"unit":"J"})");
}

TEST(AutomationJson, TheMeterStateComesBackFromItsJson) {
    DeviceState state;
    state.userMultiplier = 2.5f;
    state.userOffset = -0.1f;
    state.wavelength = 1064;
    state.triggerLevel = 0.1f;
    state.headVersion = 3003;
    state.attenuator = -1;
    state.detectorName = "PD-\xB5\x80";  // micro sign and euro sign in Windows-1252
    state.versionText = "Version 1.25";
    // The second argument is carried into the object, and the object must hold 19 keys in all.
    const nlohmann::ordered_json object = DeviceStateObject(state, 4);
    EXPECT_EQ(object.size(), 19u);
    // Reading the object back and writing it again must give the same object. The detector name
    // must return as the same Windows-1252 bytes, B5 and 80, after passing through UTF-8 in the
    // JSON.
    const Result<DeviceState> back = DeviceStateFromObject(object);
    ASSERT_TRUE(back.ok()) << back.error().text;
    EXPECT_EQ(DeviceStateObject(back.value(), 4), object);
    EXPECT_EQ(back.value().detectorName, state.detectorName);

    nlohmann::ordered_json wrong = object;
    // A number given as a string is refused, not read, and the error text names the key in quotes.
    wrong["wavelength"] = "1064";
    const Result<DeviceState> refused = DeviceStateFromObject(wrong);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().text.find("\"wavelength\""), std::string::npos);
}

TEST(AutomationJson, AnAlarmSaysWhatCrossedWhichLimitWhenInItsUnit) {
    constexpr AlarmChange kCross = AlarmChange::Crossing;
    constexpr AlarmChange kClear = AlarmChange::Cleared;
    constexpr AlarmSide kAbove = AlarmSide::Above;
    constexpr AlarmSide kBelow = AlarmSide::Below;
    // The time is built as local time, so its offset depends on the machine's zone, and the regex
    // accepts any ±hh:mm after the fixed date and clock.
    const auto at = std::chrono::system_clock::from_time_t(test::LocalTime(2026, 12, 16, 10, 31, 2));
    const struct Case {
        AlarmEvent event;
        std::string unit;
        const char* json;  // without "time"
    } cases[] = {
        // A reading's value is the meter's float, written as the meter wrote it.
        {{AlarmKind::Reading, kCross, kAbove, 0.01312f, 0.0129},
         "W",
         R"({"state":"alarm","kind":"reading","side":"above","value":0.01312,"limit":0.0129,"unit":"W",)"
         R"("text":"reading 13.12 mW above 12.90 mW"})"},
        {{AlarmKind::Reading, kClear, kBelow, 2.6e-6f, 2.5e-6},
         "J",
         R"({"state":"cleared","kind":"reading","side":"below","value":2.6e-6,"limit":2.5e-6,"unit":"J",)"
         "\"text\":\"reading 2.6000 \xC2\xB5J back above 2.5000 \xC2\xB5J\"}"},
        {{AlarmKind::Rms, kCross, kAbove, 1.4, 1.0},
         "W",
         R"({"state":"alarm","kind":"rms","side":"above","value":1.4,"limit":1.0,"unit":"%",)"
         R"("text":"RMS stability 1.400 % above 1.000 %"})"},
        {{AlarmKind::PeakToPeak, kClear, kAbove, 4.2, 5.0},
         "J",
         R"({"state":"cleared","kind":"p2p","side":"above","value":4.2,"limit":5.0,"unit":"%",)"
         R"("text":"PTP stability 4.200 % back below 5.000 %"})"},
        {{AlarmKind::Drift, kCross, kBelow, -2.3, -2.0},
         "W",
         R"({"state":"alarm","kind":"drift","side":"below","value":-2.3,"limit":-2.0,"unit":"%/h",)"
         R"("text":"drift -2.300 %/h below -2.000 %/h"})"},
        {{AlarmKind::MeterAway, kCross},
         "W",
         R"({"state":"alarm","kind":"meter","side":null,"value":null,"limit":null,"unit":null,"text":"meter away"})"},
        {{AlarmKind::MeterAway, kClear},
         "J",
         R"({"state":"cleared","kind":"meter","side":null,"value":null,"limit":null,"unit":null,"text":"meter back"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const AlarmNews news{c.event, at, c.unit};
        Json object = Json::parse(AlarmJson(news));
        // The bare object must hold no newline; only AlarmLine ends in one.
        EXPECT_EQ(AlarmJson(news).find('\n'), std::string::npos);
        const std::string time = object["time"].get<std::string>();
        EXPECT_TRUE(std::regex_match(time, std::regex(R"(2026-12-16T10:31:02[+-]\d\d:\d\d)"))) << time;
        // The time is dropped before comparing, since the other keys are fixed by the case.
        object.erase("time");
        EXPECT_EQ(object, Json::parse(c.json));  // the keys in this order, every one in every object
        // The socket's line carries the same object.
        EXPECT_EQ(OneLine(AlarmLine(news)), Json({{"alarm", AlarmObject(news)}}));
    }
}

TEST(SubscriberQueue, DropsTheOldestWhenFullAndTellsHowMany) {
    // With room for three lines, 1, 2 and 3 fit; 4 pushes out 1 and 5 pushes out 2, so two are
    // counted as dropped.
    SubscriberQueue queue(3);
    EXPECT_TRUE(queue.Push("1\n"));  // was empty: the writer is woken
    // Push returns true only when the queue was empty before it.
    EXPECT_FALSE(queue.Push("2\n"));
    for (const char* line : {"3\n", "4\n", "5\n"}) queue.Push(line);
    EXPECT_EQ(queue.Dropped(), 2);
    std::string out;
    queue.TakeInto(out, 1);  // stops once out holds a byte or more
    // The dropped notice goes ahead of every line still queued, as its own JSON line.
    EXPECT_EQ(out, "{\"dropped\":2}\n");
    queue.TakeInto(out, 1000);
    // TakeInto appends to out rather than replacing it. Taking the notice resets the count, as
    // checked below.
    EXPECT_EQ(out, "{\"dropped\":2}\n3\n4\n5\n");
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.Dropped(), 0);
}

// Readings never push an alarm out: a client that lags loses readings, and
// alarms only beyond their own bound.
TEST(SubscriberQueue, KeepsAlarmsInOrderAmongTheReadingsAndBoundsThemApart) {
    // Readings and alarms have separate bounds, two of each. Traced: r3 pushes out r1, a3 pushes
    // out a1, and r4 pushes out r2. r3, a2, a3 and r4 remain in the order they came.
    SubscriberQueue queue(2, 2);
    for (const char* line : {"r1\n", "a1\n", "r2\n", "r3\n", "a2\n", "a3\n", "r4\n"}) {
        if (line[0] == 'a') {
            queue.PushAlarm(line);
        } else {
            queue.Push(line);
        }
    }
    EXPECT_EQ(queue.Dropped(), 2);        // r1, r2
    EXPECT_EQ(queue.AlarmsDropped(), 1);  // a1
    std::string out;
    queue.TakeInto(out, 1000);
    // One notice carries both counts, and the kept lines come out in arrival order whatever their
    // kind.
    EXPECT_EQ(out, "{\"dropped\":2,\"alarmsDropped\":1}\nr3\na2\na3\nr4\n");
    EXPECT_EQ(queue.AlarmsDropped(), 0);
    // Taken lines free their room.
    for (const char* line : {"a4\n", "a5\n"}) queue.PushAlarm(line);
    queue.TakeInto(out, 1000);
    // out still holds the earlier take, so only its last six bytes are the new lines.
    EXPECT_EQ(out.substr(out.size() - 6), "a4\na5\n");
    EXPECT_EQ(queue.AlarmsDropped(), 0);
}

}  // namespace
}  // namespace corvane
