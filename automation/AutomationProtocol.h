#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "automation/NamedSettings.h"
#include "base/Result.h"
#include "protocol/DeviceState.h"
#include "session/AlarmNews.h"

namespace corvane {

// The automation socket's protocol: JSON, one request and one answer a line
// (each ending in "\n"), UTF-8. These functions only build and read lines;
// AutomationServer moves them. docs/automation.md describes the protocol for
// the people who write clients.
//
//   {"op":"status"}                                   {"ok":true,"status":{...}}
//   {"op":"subscribe"}                                {"ok":true}, then a reading a line, and the alarms
//   {"op":"set","setting":"wavelength","value":1064}  {"ok":true,"status":{...}} once the meter took it
//   {"op":"send","text":"*VER"}                       {"ok":true,"lines":[...]}
//
// Anything else is answered {"ok":false,"error":WORD,"reason":TEXT}; WORD is
// one of the kAnswer... words below.

// The longest request line, without its "\n". A longer one is answered
// kAnswerTooLong and the connection is closed.
inline constexpr std::size_t kMaxRequestBytes = 64 * 1024;

inline constexpr std::string_view kAnswerMalformed = "malformed";              // not a JSON object with an "op" text
inline constexpr std::string_view kAnswerUnknownOp = "unknown-op";             // an "op" we do not know
inline constexpr std::string_view kAnswerUnknownSetting = "unknown-setting";   // "set" of no setting of ours
inline constexpr std::string_view kAnswerBadValue = "bad-value";               // a value the setting does not take
inline constexpr std::string_view kAnswerUnavailable = "unavailable";          // the connected head has no such setting
inline constexpr std::string_view kAnswerRefused = "refused";                  // another command waits for the meter
inline constexpr std::string_view kAnswerFailed = "failed";                    // the meter or the session said no
inline constexpr std::string_view kAnswerTooLong = "too-long";                 // a line over kMaxRequestBytes
inline constexpr std::string_view kAnswerTextTooLong = "text-too-long";        // a send's text over kMaxRawTextBytes
inline constexpr std::string_view kAnswerTooManyClients = "too-many-clients";  // the connection is closed

enum class RequestOp { GetStatus, Subscribe, Set, Send };

struct AutomationRequest {
    RequestOp op = RequestOp::GetStatus;
    SettingRequest setting;  // for Set
    std::string text;        // for Send: written to the meter as it stands
};

// Reads one request line (without its "\n"). A failure's kind stands for the
// answer's word (AnswerWordOf) and its text is the reason: BadData
// (malformed), CallerMistake (unknown op), NotFound (unknown setting),
// Refused (a bad value).
Result<AutomationRequest> ParseRequest(std::string_view line);
// The answer's word for a failure of ParseRequest.
std::string_view AnswerWordOf(const Error& error);

// The answers, each a line ending in "\n".
std::string OkAnswer();
std::string StatusAnswer(const DeviceState& state, long droppedLines);
// The meter's raw text (Windows-1252, CR LF line ends) as its lines in UTF-8.
std::string LinesAnswer(const std::string& rawText);
std::string ErrorAnswer(std::string_view word, std::string_view reason);
// The answer for a failed ParseRequest.
std::string ParseErrorAnswer(const Error& error);
// Told to a subscriber before the next reading it gets: this many readings
// did not fit in its queue and were dropped ({"dropped":N}), and, only when
// there were any, this many alarm lines ({"dropped":N,"alarmsDropped":M}).
std::string DroppedNotice(long dropped, long alarmsDropped = 0);
// An alarm or its end, told to every subscriber where it happened among its
// readings: {"alarm":{...}}, the object of AlarmJson.h.
std::string AlarmLine(const AlarmNews& news);

// What a meter request waits on, for the answer that refuses another, in
// brief: its kind and its commands ("set wavelength *PWC01064"), or its text
// ("send *VER"); of a text over kWaitingTextShown bytes only that many, then
// "..." and its length.
inline constexpr std::size_t kWaitingTextShown = 32;
std::string WaitingText(const AutomationRequest& request, const DeviceState& state);

}  // namespace corvane
