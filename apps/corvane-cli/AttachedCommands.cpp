/*
 * The client side of the commands that talk to another program already holding the meter: status,
 * watch, set and send. Each attaches with Attach, sends one JSON request line with Ask, and turns
 * failure into an exit status. Ctrl-C gives the stop status, a failure to talk gives 1, and an
 * error answer gives 1 or 2. Every wait is bounded by a deadline, read in kSlice pieces so Ctrl-C
 * is noticed quickly. Watch subscribes, then takes readings and status answers as they come. It
 * redraws its line and asks the status again every kRefresh.
 */
#include "apps/corvane-cli/AttachedCommands.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>

#include <nlohmann/json.hpp>

#include "apps/corvane-cli/ProgressLine.h"
#include "apps/corvane-cli/StatusText.h"
#include "apps/corvane-cli/StopSignal.h"
#include "apps/corvane-cli/TerminalText.h"
#include "automation/AutomationClient.h"
#include "automation/AutomationProtocol.h"
#include "automation/DeviceStateFromJson.h"
#include "automation/NamedSettings.h"
#include "presentation/MainViewText.h"

namespace corvane::cli {
namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long an answer may take: a status comes at once; a set waits for its
// turn and then for the meter (the photodiode's zeroing takes 22 s); a send
// collects for a second.
constexpr milliseconds kStatusWait{5000};
constexpr milliseconds kSetWait{60000};
constexpr milliseconds kSendWait{15000};
// kSlice is the longest single read, so a stop request is seen within about 50 ms. It is also the
// read length of the watch loop. kRefresh is the watch's redraw and status period.
constexpr milliseconds kSlice{50};
constexpr milliseconds kRefresh{300};

// The JSON is written on one line with no indentation, since the protocol goes line by line.
// Invalid UTF-8 in a string is replaced instead of throwing.
std::string Dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

// A message's fields, read without trusting their types.
bool IsOk(const Json& message) {
    // A missing or non-boolean "ok" counts as not ok.
    const auto found = message.find("ok");
    return found != message.end() && found->is_boolean() && found->get<bool>();
}
std::string TextOf(const Json& message, const char* name) {
    const auto found = message.find(name);
    // A missing field or a field of another type gives an empty string here and 0.0 in NumberOf,
    // never an exception.
    return found != message.end() && found->is_string() ? found->get<std::string>() : std::string();
}
double NumberOf(const Json& message, const char* name) {
    const auto found = message.find(name);
    return found != message.end() && found->is_number() ? found->get<double>() : 0.0;
}

// Connects and says to whom; nothing, with the reason said, when that fails.
std::optional<AutomationClient> Attach(const std::string& port) {
    Result<AutomationClient> client = AutomationClient::Connect(port);
    if (!client.ok()) {
        std::cerr << "Cannot attach to the program that holds " << port << ": "
                  << MessageForTerminal(client.error().text) << std::endl;
        return std::nullopt;
    }
    // Failing to learn the peer is not an error; only the greeting gets plainer.
    const Result<PeerProcess> peer = client.value().Peer();
    if (peer.ok()) {
        std::cerr << "attached to " << PeerName(peer.value()) << " (pid " << peer.value().pid << ")" << std::endl;
    } else {
        std::cerr << "attached to the program that holds " << port << std::endl;
    }
    return std::move(client).value();
}

// The next line as JSON, waiting at most `timeout` and waking on Ctrl-C.
Result<Json> NextMessage(AutomationClient& client, milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        // The stop request is checked before the deadline. With a timeout of 0 ms the call
        // therefore gives Cancelled or TimedOut without reading.
        if (StopRequested()) return Fail(Failure::Cancelled, "Stopped.");
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left <= milliseconds(0)) return Fail(Failure::TimedOut, "No answer came from the serving program in time.");
        const Result<std::string> line = client.ReadLine(std::min(left, kSlice));
        // A slice that ran out only means no line came yet. The loop retries until the overall
        // deadline.
        if (!line.ok() && line.error().kind == Failure::TimedOut) continue;
        if (!line.ok()) return line.error();
        // Parsing without exceptions gives a discarded value for bad JSON. Valid JSON that is not
        // an object, such as an array or a number, is refused too.
        Json message = Json::parse(line.value(), nullptr, false);
        if (message.is_discarded() || !message.is_object()) {
            return Fail(Failure::BadData, "The serving program answered what is not JSON.");
        }
        return message;
    }
}

// Sends a request and waits for its answer ({"ok":...}), passing over
// readings.
Result<Json> Ask(AutomationClient& client, const Json& request, milliseconds timeout) {
    if (const Status sent = client.Send(Dump(request)); !sent.ok()) return sent.error();
    // The deadline covers every message read, so a steady stream of readings cannot stretch the
    // wait. Clamping at 0 makes NextMessage report TimedOut once the time is gone.
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        const auto left = std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
        Result<Json> message = NextMessage(client, left);
        // Any object with an "ok" key is taken as the answer, whether true or false, and lines
        // without it are skipped. Errors are passed on as they are.
        if (!message.ok() || message.value().contains("ok")) return message;
    }
}

// The exit status for a failure to talk to the serving program, said.
int TalkFailed(const Error& error) {
    // A stop says nothing more and uses the command's stop status.
    if (error.kind == Failure::Cancelled) return StopExitStatus();
    std::cerr << MessageForTerminal(error.text) << std::endl;
    return 1;
}

// An error answer said; its exit status (2 for a request the command line
// should have refused itself, 1 otherwise).
int AnswerFailed(const Json& answer) {
    const std::string reason = TextOf(answer, "reason");
    std::cerr << MessageForTerminal(reason.empty() ? "The serving program refused." : reason) << std::endl;
    const std::string word = TextOf(answer, "error");
    // Only the bad-value and unknown-setting answers give 2.
    return word == kAnswerBadValue || word == kAnswerUnknownSetting ? 2 : 1;
}

Result<DeviceState> StateOf(const Json& answer) {
    const auto status = answer.find("status");
    if (status == answer.end()) return Fail(Failure::BadData, "The serving program's answer lacks the status.");
    // Whether a present "status" holds a usable state is up to DeviceStateFromObject, and its
    // refusal is passed on.
    return DeviceStateFromObject(*status);
}

Json StatusRequest() { return Json{{"op", "status"}}; }

// What the watch shows: the latest reading as the main view writes it.
struct WatchView {
    // latest holds the last reading line, readings counts them, and state supplies the multiplier
    // and offset from the last status answer taken.
    std::optional<Json> latest;
    long readings = 0;
    DeviceState state;

    std::string Text(const WatchOptions& options) const {
        MainViewInput input;
        // Text needs latest set, and callers check view.latest first. A value missing from the
        // reading shows as 0. A unit of "J" selects energy mode, and a negative scale means auto
        // scale.
        input.rawValue = static_cast<float>(NumberOf(*latest, "value"));
        input.energyMode = TextOf(*latest, "unit") == "J" ? 1 : 0;
        input.powerInDbm = options.dbm ? 1 : 0;
        input.viewScaleIndex = options.scale;
        input.viewAutoScale = options.scale < 0 ? 1 : 0;
        input.userMultiplier = state.userMultiplier;
        input.userOffset = state.userOffset;
        const MainViewText text = FormatMainView(input);
        return ForTerminal(text.value + text.unit);
    }
    // Takes a line of the subscription: a reading, or the answer to a status
    // asked for the multiplier and offset.
    void Take(const Json& message) {
        // A line with "t" is taken as a reading. Answers that are not ok, the subscribe answer,
        // and a status whose state cannot be read all leave the view as it was.
        if (message.contains("t")) {
            latest = message;
            ++readings;
        } else if (IsOk(message) && message.contains("status")) {
            const Result<DeviceState> taken = StateOf(message);
            if (taken.ok()) state = taken.value();
        }
    }
};

}  // namespace

int AttachedStatus(const std::string& port, bool json) {
    std::optional<AutomationClient> client = Attach(port);
    if (!client) return 1;
    const Result<Json> answer = Ask(*client, StatusRequest(), kStatusWait);
    if (!answer.ok()) return TalkFailed(answer.error());
    if (!IsOk(answer.value())) return AnswerFailed(answer.value());
    const Result<DeviceState> state = StateOf(answer.value());
    if (!state.ok()) return TalkFailed(state.error());
    const Json& status = answer.value()["status"];
    // A missing droppedLines field counts as 0.
    const auto dropped = static_cast<long>(NumberOf(status, "droppedLines"));
    if (json) {
        // In JSON mode the server's status object is printed as it came, indented by 2, instead of
        // the text summary.
        std::cout << status.dump(2) << std::endl;
    } else {
        std::cout << StatusText(state.value(), ViewChoices{}, dropped) << std::endl;
    }
    return 0;
}

int AttachedWatch(const std::string& port, const WatchOptions& options) {
    std::optional<AutomationClient> client = Attach(port);
    if (!client) return 1;
    WatchView view;
    // The status is asked before subscribing, so the multiplier and offset are known before the
    // first reading is drawn. Take ignores an answer that is not ok.
    const Result<Json> status = Ask(*client, StatusRequest(), kStatusWait);
    if (!status.ok()) return TalkFailed(status.error());
    view.Take(status.value());
    const Result<Json> subscribed = Ask(*client, Json{{"op", "subscribe"}}, kStatusWait);
    if (!subscribed.ok()) return TalkFailed(subscribed.error());
    if (!IsOk(subscribed.value())) return AnswerFailed(subscribed.value());

    const std::optional<Clock::time_point> deadline =
        options.seconds > 0 ? std::optional(Clock::now() + milliseconds(static_cast<long long>(options.seconds * 1000)))
                            : std::nullopt;
    ProgressLine line;
    Clock::time_point nextRefresh = Clock::now();
    std::optional<Error> ended;
    while (!StopRequested() && !(deadline && Clock::now() >= *deadline)) {
        if (Clock::now() >= nextRefresh) {
            if (view.latest) line.Show(view.Text(options));
            // The multiplier and offset may change under us: asked again each time.
            if (const Status asked = client->Send(Dump(StatusRequest())); !asked.ok()) {
                ended = asked.error();
                break;
            }
            nextRefresh = Clock::now() + kRefresh;
        }
        const Result<Json> message = NextMessage(*client, kSlice);
        if (message.ok()) {
            view.Take(message.value());
        } else if (message.error().kind != Failure::TimedOut && message.error().kind != Failure::Cancelled) {
            ended = message.error();
            break;
        }
    }
    // The last reading is shown once more before the line is finished, and only then is a talk
    // failure said.
    if (view.latest) line.Show(view.Text(options), true);
    line.Finish();
    if (ended) return TalkFailed(*ended);
    // Without any reading the watch fails with 1, even when nothing went wrong in the talk.
    if (view.readings == 0) {
        std::cerr << "No reading came from the meter." << std::endl;
        return 1;
    }
    return 0;
}

int AttachedSet(const std::string& port, const std::string& setting, const std::string& value) {
    std::optional<AutomationClient> client = Attach(port);
    if (!client) return 1;
    Json request{{"op", "set"}, {"setting", setting}};
    // An empty value sends no "value" key at all. kSetWait allows for the wait for the meter.
    if (!value.empty()) request["value"] = value;
    const Result<Json> answer = Ask(*client, request, kSetWait);
    if (!answer.ok()) return TalkFailed(answer.error());
    if (!IsOk(answer.value())) return AnswerFailed(answer.value());
    const Result<DeviceState> state = StateOf(answer.value());
    if (!state.ok()) return TalkFailed(state.error());
    std::cout << SettingSummary(setting, state.value()) << std::endl;
    return 0;
}

int AttachedSend(const std::string& port, const std::string& text) {
    std::optional<AutomationClient> client = Attach(port);
    if (!client) return 1;
    const Result<Json> answer = Ask(*client, Json{{"op", "send"}, {"text", text}}, kSendWait);
    if (!answer.ok()) return TalkFailed(answer.error());
    if (!IsOk(answer.value())) return AnswerFailed(answer.value());
    // A missing "lines" gives an empty array. Entries that are not strings are skipped, but they
    // still count against the empty test below.
    const Json lines = answer.value().value("lines", Json::array());
    for (const Json& one : lines) {
        if (one.is_string()) std::cout << MessageForTerminal(one.get<std::string>()) << "\n";
    }
    std::cout << std::flush;
    // An answer with no lines is exit status 1, since the meter said nothing.
    if (lines.empty()) {
        std::cerr << "The meter sent nothing within a second." << std::endl;
        return 1;
    }
    return 0;
}

}  // namespace corvane::cli
