#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace corvane {

// What kind of failure ended an operation. Callers branch on the kind; the
// user reads the text.
enum class Failure {
    CallerMistake,  // the caller passed something that cannot work (a negative count, an unknown setting)
    NotConnected,   // the port is closed: nothing was tried
    Busy,           // held by someone else (a port another program serves)
    OsError,        // the system refused; the text names the call, the code and the reason
    TimedOut,       // nothing (or not enough) came back in the time allowed
    DeviceGone,     // the device went away (hang-up, EIO, ENXIO, ENODEV)
    BadData,        // a file or a reply that does not hold what it must (a file that ends early)
    NotFound,       // a file or device that is not there
    Refused,        // the meter or a rule said no (an error reply, a value out of range)
    Cancelled,      // stopped on request (a window closing, Ctrl-C) before it ended
};

// The kind's name, for logs and test messages ("TimedOut").
constexpr const char* FailureName(Failure kind) {
    switch (kind) {
        case Failure::CallerMistake: return "CallerMistake";
        case Failure::NotConnected: return "NotConnected";
        case Failure::Busy: return "Busy";
        case Failure::OsError: return "OsError";
        case Failure::TimedOut: return "TimedOut";
        case Failure::DeviceGone: return "DeviceGone";
        case Failure::BadData: return "BadData";
        case Failure::NotFound: return "NotFound";
        case Failure::Refused: return "Refused";
        case Failure::Cancelled: return "Cancelled";
    }
    return "?";
}

// Why an operation failed: its kind, and a text for the user. The text is
// UTF-8; it names the operation and, for a system failure, the Linux call,
// its error code and the system's own wording.
struct Error {
    Failure kind = Failure::OsError;
    std::string text;
    int osCode = 0;  // errno for an OsError, otherwise 0

    bool operator==(const Error&) const = default;
};

// The one result type for what can fail: a value, or the Error that says what
// failed and why. Marked [[nodiscard]]: a failure is never dropped silently.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}      // NOLINT(google-explicit-constructor): a value is a success
    Result(Error error) : state_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const T& value() const& { return std::get<T>(state_); }
    T& value() & { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }
    // Only when !ok().
    const Error& error() const { return std::get<Error>(state_); }

    // The value, or fallback on failure.
    T value_or(T fallback) const { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, Error> state_;
};

// A result with no value: success, or the Error.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    // Only when !ok().
    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
};

using Status = Result<void>;

// A success with no value, for readability at a return.
inline Status Success() { return {}; }

// A failure of the given kind with a text.
inline Error Fail(Failure kind, std::string text, int osCode = 0) { return Error{kind, std::move(text), osCode}; }

}  // namespace corvane
