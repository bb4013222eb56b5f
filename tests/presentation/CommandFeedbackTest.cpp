/*
 * Checks the feedback that commands give the user: the text, and whether it is shown as a warning.
 * It covers meter toggles, zero offset, typed numbers and raw serial answers. The outcomes are
 * `Status` values built once from `Success` and `Fail`. A `Cancelled` outcome gives empty feedback
 * everywhere. The trigger-level prompt comes from the command table, so this file relies on that
 * table as well.
 */
#include "presentation/CommandFeedback.h"

#include <string>

#include <gtest/gtest.h>

#include "presentation/CommandRules.h"

namespace corvane {
namespace {

// These are shared outcomes. Each refusal carries the meter's own message, and that message is
// appended to some feedback texts word for word.
const Status kTaken = Success();
const Status kRefusedE03 = Fail(Failure::Refused, "The meter answered \"*CMW\" with E03.");
const Status kRefusedE01 = Fail(Failure::Refused, "The meter answered \"*ANT\" with E01.");
const Status kTimedOut = Fail(Failure::TimedOut, "The meter did not answer \"*CMW\" in time.");
// A `Cancelled` outcome gives an empty `CommandFeedback` in every case below.
const Status kEnded = Fail(Failure::Cancelled, "The session has ended.");

// Only the detector name is set. It is what the "the head CV-30 has none" wording quotes.
DeviceState HeadNamed(std::string name) {
    DeviceState state;
    state.detectorName = std::move(name);
    return state;
}

// Taken, refused, failed otherwise, or never run; a box only for a refusal
// no reply handler warned of ("*CMX" and the attenuator's replies do).
TEST(CommandFeedbackTest, TogglesSayWhatTheMeterDid) {
    using enum MeterToggle;
    // The table shows that a refusal can produce different wording and a different warning flag
    // depending on the toggle and direction. Energy mode refused while turning on names the head
    // and warns. The same refusal while turning off quotes the meter and does not warn. A timeout
    // never warns.
    const struct {
        MeterToggle toggle;
        bool turningOn;
        Status outcome;
        CommandFeedback said;
    } cases[] = {
        {EnergyMode, true, kTaken, {"Energy mode on", false}},
        {Anticipation, false, kTaken, {"Anticipation off", false}},
        {EnergyMode, true, kRefusedE03, {"The meter did not switch to energy mode: the head CV-30 has none.", true}},
        {EnergyMode,
         false,
         kRefusedE03,
         {"The meter did not switch to power mode. The meter answered \"*CMW\" with E03.", false}},
        {Anticipation,
         true,
         kRefusedE01,
         {"The meter did not turn anticipation on. The meter answered \"*ANT\" with E01.", true}},
        {Attenuator, true, kRefusedE03, {"The meter did not turn the attenuator on: the head CV-30 has none.", false}},
        {EnergyMode,
         true,
         kTimedOut,
         {"The meter did not switch to energy mode: The meter did not answer \"*CMW\" in time.", false}},
        {EnergyMode, true, kEnded, {}},
    };
    for (const auto& c : cases) {
        const CommandFeedback said = ToggleFeedback(c.toggle, c.turningOn, HeadNamed("CV-30"), c.outcome);
        EXPECT_EQ(said.text, c.said.text);
        // The expected text is streamed so that a failing flag can be traced to its row.
        EXPECT_EQ(said.warning, c.said.warning) << c.said.text;
    }
}

TEST(CommandFeedbackTest, ZeroOffsetAndNumbersSayWhenDone) {
    // The dereference assumes that `TrigLevel` has a number prompt; `CommandRulesTest` asserts
    // that it does.
    const NumberPrompt& trigLevel = *Describe(SettingsCommand::TrigLevel).numberPrompt;
    const Status refused = Fail(Failure::Refused, "The meter answered \"*TLC00000005\" with E02.");
    const struct {
        CommandFeedback said;
        CommandFeedback expected;
    } cases[] = {
        {ZeroOffsetFeedback(kTaken), {"Zero offset done", false}},
        {ZeroOffsetFeedback(Fail(Failure::Refused, "The meter answered \"*SOU\" with E01.")),
         {"Zero offset failed: The meter answered \"*SOU\" with E01.", true}},
        {ZeroOffsetFeedback(kTimedOut), {"Zero offset failed: The meter did not answer \"*CMW\" in time.", false}},
        {ZeroOffsetFeedback(kEnded), {}},
        {NumberFeedback(trigLevel, kTaken), {"The meter took the new trigger level.", false}},
        {NumberFeedback(trigLevel, refused),
         {"The meter did not take the new trigger level. The meter answered \"*TLC00000005\" with E02.", true}},
    };
    // Each row compares the whole `CommandFeedback` at once, through its equality operator.
    for (const auto& c : cases) EXPECT_EQ(c.said, c.expected) << c.expected.text;
}

TEST(CommandFeedbackTest, SerialAnswerShowsTheMetersTextOrItsAbsence) {
    const struct {
        // A `Result` holds either the meter's raw reply or the failure that stopped it.
        Result<std::string> answer;
        const char* shown;
    } cases[] = {
        {std::string("Version 1.25\r\n"), "Version 1.25"},
        {std::string("ACK\r\n0.0123\r\n0.0124\r\n"), "ACK\n0.0123\n0.0124"},
        {std::string("5 \xB5W\r\n"), "5 \xC2\xB5W"},          // the meter's 8-bit micro sign
        {std::string("\x1B[2J\a\r\x7Fok\r\n"), "?[2J???ok"},  // nothing reaches the widget as a control
        {std::string(), "No answer within 1 s."},
        {Fail(Failure::DeviceGone, "The meter's port went away."), "The meter's port went away."},
    };
    for (const auto& c : cases) EXPECT_EQ(SerialAnswerText(c.answer), c.shown);
}

}  // namespace
}  // namespace corvane
