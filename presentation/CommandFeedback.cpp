/*
 * Turns a command's outcome Status into status-bar text and a warning flag. Success gives a short
 * confirmation, and a Cancelled failure gives empty feedback. A Refused failure sets the warning
 * unless a reply handler already warned, and other failures carry their error text without one.
 * SerialAnswerText separately turns a raw serial answer into displayable UTF-8.
 */
#include "presentation/CommandFeedback.h"

#include "base/Windows1252Text.h"

namespace corvane {
namespace {

// Ties the answer window to its written form, so changing one without the other stops the build.
static_assert(kSerialAnswerWindow == std::chrono::seconds(1), "kSerialAnswerWindowText says 1 s");

std::string HeadName(const DeviceState& state) { return ToUtf8FromWindows1252(state.detectorName); }

// What a toggle is called, and whether the meter's refusal of each way
// already brought a reply handler's warning.
struct ToggleWords {
    std::string_view name;  // "Anticipation"
    std::string_view refusedOn;
    std::string_view refusedOff;
    // True where a reply handler already warned of that refusal; the feedback then asks for no
    // warning box.
    bool replyWarnsOn;
    bool replyWarnsOff;
};

ToggleWords WordsOf(MeterToggle toggle) {
    switch (toggle) {
        case MeterToggle::EnergyMode:
            return {"Energy mode", "The meter did not switch to energy mode", "The meter did not switch to power mode",
                    false, true};
        case MeterToggle::Anticipation:
            return {"Anticipation", "The meter did not turn anticipation on", "The meter did not turn anticipation off",
                    false, false};
        case MeterToggle::Attenuator:
            return {"Attenuator", "The meter did not turn the attenuator on",
                    "The meter did not turn the attenuator off", true, true};
    }
    // Reached only by a value outside the enumerators; every word is then empty.
    return {};
}

bool Unsaid(const Status& outcome) { return !outcome.ok() && outcome.error().kind == Failure::Cancelled; }
bool Refused(const Status& outcome) { return !outcome.ok() && outcome.error().kind == Failure::Refused; }

}  // namespace

CommandFeedback ZeroOffsetFeedback(const Status& outcome) {
    if (outcome.ok()) return {std::string(kZeroOffsetDone), false};
    if (Unsaid(outcome)) return {};
    return {"Zero offset failed: " + outcome.error().text, Refused(outcome)};
}

CommandFeedback ToggleFeedback(MeterToggle toggle, bool turningOn, const DeviceState& before, const Status& outcome) {
    const ToggleWords words = WordsOf(toggle);
    if (outcome.ok()) return {std::string(words.name) + (turningOn ? " on" : " off"), false};
    if (Unsaid(outcome)) return {};
    const std::string refused(turningOn ? words.refusedOn : words.refusedOff);
    if (!Refused(outcome)) return {refused + ": " + outcome.error().text, false};
    // "E03" to "*CMW" and "E06"/"E07" to "*ATT": the head has no such thing.
    const bool headLacksIt = turningOn && toggle != MeterToggle::Anticipation;
    const std::string why = headLacksIt ? ": the head " + HeadName(before) + " has none." : ". " + outcome.error().text;
    // Example: the attenuator refused when turning on gives "The meter did not turn the attenuator
    // on: the head X has none." with no warning box, since replyWarnsOn is true.
    return {refused + why, !(turningOn ? words.replyWarnsOn : words.replyWarnsOff)};
}

CommandFeedback NumberFeedback(const NumberPrompt& prompt, const Status& outcome) {
    const std::string quantity(prompt.quantity);
    if (outcome.ok()) return {"The meter took the new " + quantity + ".", false};
    if (Unsaid(outcome)) return {};
    return {"The meter did not take the new " + quantity + ". " + outcome.error().text, Refused(outcome)};
}

std::string SerialAnswerText(const Result<std::string>& answer) {
    if (!answer.ok()) return answer.error().text;
    // An ok but empty answer means nothing arrived within the gathering window.
    if (answer.value().empty()) return "No answer within " + std::string(kSerialAnswerWindowText) + ".";
    std::string shown;
    const std::string text = ToUtf8FromWindows1252(answer.value());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        // The CR of a CR LF pair is dropped, leaving the LF as the line break.
        if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        // A lone CR, a NUL or DEL shows as '?'; tabs, line feeds and bytes from 0x80 up, the UTF-8
        // sequences, pass unchanged.
        const bool control = (byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F;
        shown.push_back(control ? '?' : text[i]);
    }
    // Only one trailing line feed is removed; earlier blank lines stay.
    if (!shown.empty() && shown.back() == '\n') shown.pop_back();
    return shown;
}

}  // namespace corvane
