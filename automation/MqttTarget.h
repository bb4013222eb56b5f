#pragma once

#include <string>
#include <string_view>

#include "base/Result.h"

namespace corvane {

// Where readings are published: a broker and the topic prefix under which
// every meter gets its own level, from a URL "mqtt://HOST[:PORT]/PREFIX".
struct MqttTarget {
    std::string host;    // a name, an IPv4 address, or an IPv6 address without its brackets
    int port = 1883;     // 1883 unless the URL names one
    std::string prefix;  // one or more topic levels, such as "lab/corvane"

    // "mqtt://HOST:PORT/PREFIX", for messages (an IPv6 host in brackets).
    std::string Url() const;
    // "HOST:PORT", for messages.
    std::string Broker() const;
    bool operator==(const MqttTarget&) const = default;
};

// The URL checked and taken apart. CallerMistake, saying what is wrong, for
// another scheme, a missing or empty host, a port that is not 1 to 65535, a
// user name or password in the URL (they go in options and a file), and a
// prefix that is missing, has an empty level, begins with '$', holds '+',
// '#' or a NUL byte, or is not UTF-8. The text of a refusal quotes the URL,
// except one that holds a password.
Result<MqttTarget> ParseMqttTarget(std::string_view url);

}  // namespace corvane
