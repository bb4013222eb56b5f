/*
 * Turns request lines of the automation socket into AutomationRequest values and writes the answer
 * lines, each one JSON object ended by "\n". ParseRequest dispatches on the "op" text. Every error
 * it returns carries a Failure kind that AnswerWordOf maps to an answer word, so ParseErrorAnswer
 * can answer any parse failure. Status, raw meter lines, alarms and dropped counts each have their
 * own line form. WaitingText describes a pending request in a bounded length.
 */
#include "automation/AutomationProtocol.h"

#include <nlohmann/json.hpp>

#include "automation/AlarmJson.h"
#include "automation/DeviceStateJson.h"
#include "base/Windows1252Text.h"

namespace corvane {
namespace {

using Json = nlohmann::ordered_json;

// One line; a text that is not UTF-8 (an error text of the system's) is
// mended rather than thrown over.
std::string Line(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n"; }

// BadData is the kind that AnswerWordOf maps to kAnswerMalformed.
Error Malformed(std::string reason) { return Fail(Failure::BadData, std::move(reason)); }

// The value of a "set" as `corvane-cli set` would have it typed: a number in
// JSON's own form, a text as it stands, true and false as on and off,
// nothing when there is none.
Result<std::string> ValueText(const Json& request) {
    const auto found = request.find("value");
    if (found == request.end() || found->is_null()) return std::string();
    // dump keeps the number in JSON's own textual form instead of converting it through a C++
    // number type.
    if (found->is_number()) return found->dump();
    if (found->is_string()) return found->get<std::string>();
    if (found->is_boolean()) return std::string(found->get<bool>() ? "on" : "off");
    // Arrays and objects end here; Refused maps to the bad-value answer word.
    return Fail(Failure::Refused, "\"value\" is a number, a text, true or false.");
}

Result<std::string> TextField(const Json& request, const char* name) {
    const auto found = request.find(name);
    if (found == request.end() || !found->is_string()) {
        return Malformed(std::string("\"") + name + "\" is missing or is not a text.");
    }
    return found->get<std::string>();
}

Result<AutomationRequest> SetRequest(const Json& json) {
    const Result<std::string> name = TextField(json, "setting");
    if (!name.ok()) return name.error();
    const Result<std::string> value = ValueText(json);
    if (!value.ok()) return value.error();
    Result<SettingRequest> setting = TakeSetting(name.value(), value.value());
    if (!setting.ok()) return setting.error();
    AutomationRequest request;
    request.op = RequestOp::Set;
    request.setting = std::move(setting).value();
    return request;
}

}  // namespace

Result<AutomationRequest> ParseRequest(std::string_view line) {
    // With exceptions off, text that is not JSON yields a discarded value instead of throwing.
    const Json json = Json::parse(line, nullptr, false);
    if (json.is_discarded()) return Malformed("The line is not JSON.");
    if (!json.is_object()) return Malformed("A request is a JSON object.");
    const Result<std::string> op = TextField(json, "op");
    if (!op.ok()) return op.error();
    AutomationRequest request;
    if (op.value() == "status") {
        request.op = RequestOp::GetStatus;
    } else if (op.value() == "subscribe") {
        request.op = RequestOp::Subscribe;
    } else if (op.value() == "set") {
        return SetRequest(json);
    } else if (op.value() == "send") {
        Result<std::string> text = TextField(json, "text");
        if (!text.ok()) return text.error();
        request.op = RequestOp::Send;
        request.text = std::move(text).value();
    } else {
        // CallerMistake maps to the unknown-op answer word.
        return Fail(Failure::CallerMistake, "Unknown op \"" + op.value() + "\"; status, subscribe, set or send.");
    }
    return request;
}

std::string_view AnswerWordOf(const Error& error) {
    switch (error.kind) {
        case Failure::BadData: return kAnswerMalformed;
        case Failure::CallerMistake: return kAnswerUnknownOp;
        case Failure::NotFound: return kAnswerUnknownSetting;
        case Failure::Refused: return kAnswerBadValue;
        default: return kAnswerFailed;
    }
}

std::string OkAnswer() { return Line(Json{{"ok", true}}); }

std::string StatusAnswer(const DeviceState& state, long droppedLines) {
    Json json;
    json["ok"] = true;
    json["status"] = DeviceStateObject(state, droppedLines);
    return Line(json);
}

std::string LinesAnswer(const std::string& rawText) {
    Json lines = Json::array();
    std::size_t start = 0;
    // Splits on "\n" and drops one trailing "\r" per line. For example, "a\r\n\nb" gives
    // ["a","","b"]. A final "\n" adds no empty entry, because the loop stops once start reaches
    // the size, and empty text gives an empty array.
    while (start < rawText.size()) {
        std::size_t end = rawText.find('\n', start);
        if (end == std::string::npos) end = rawText.size();
        std::string_view line(rawText.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(ToUtf8FromWindows1252(line));
        start = end + 1;
    }
    Json json;
    json["ok"] = true;
    json["lines"] = std::move(lines);
    return Line(json);
}

std::string ErrorAnswer(std::string_view word, std::string_view reason) {
    Json json;
    json["ok"] = false;
    json["error"] = word;
    json["reason"] = reason;
    return Line(json);
}

std::string ParseErrorAnswer(const Error& error) { return ErrorAnswer(AnswerWordOf(error), error.text); }

std::string DroppedNotice(long dropped, long alarmsDropped) {
    Json json{{"dropped", dropped}};
    // The alarm count is added only when positive, so a plain drop notice carries a single key.
    if (alarmsDropped > 0) json["alarmsDropped"] = alarmsDropped;
    return Line(json);
}

std::string AlarmLine(const AlarmNews& news) { return Line(Json{{"alarm", AlarmObject(news)}}); }

std::string WaitingText(const AutomationRequest& request, const DeviceState& state) {
    std::string text;
    if (request.op == RequestOp::Set) {
        // For a set, the shown text is the meter commands it plans, joined by spaces. If planning
        // fails, the text stays empty and only "set" and the setting name are shown.
        const Result<std::vector<MeterCommand>> planned = PlannedCommands(request.setting, state);
        if (planned.ok()) {
            for (const MeterCommand& command : planned.value()) text += (text.empty() ? "" : " ") + command.text;
        }
    } else {
        text = request.text;
    }
    const std::string kind = request.op == RequestOp::Set ? "set " + request.setting.name : "send";
    if (text.empty()) return kind;
    // A longer text is cut to kWaitingTextShown bytes, followed by "..." and the full byte count.
    if (text.size() <= kWaitingTextShown) return kind + " " + text;
    return kind + " " + text.substr(0, kWaitingTextShown) + "... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace corvane
