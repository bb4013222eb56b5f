#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace corvane {

// The most a topic prefix may hold. With the meter's level and the leaf
// ("status") every topic stays far inside what brokers take (Mosquitto drops
// a client whose topic has more than 200 levels, some brokers take fewer
// still), and a prefix this long is no one's intent.
inline constexpr int kMqttPrefixMostLevels = 16;
inline constexpr std::size_t kMqttPrefixMostBytes = 200;

// Where readings are published: a broker and the topic prefix under which
// every meter gets its own level, from a URL "mqtt://HOST[:PORT]/PREFIX", or
// "mqtts://HOST[:PORT]/PREFIX" for TLS.
struct MqttTarget {
    std::string host;    // a name, an IPv4 address, or an IPv6 address without its brackets
    int port = 1883;     // 1883 (8883 with TLS) unless the URL names one
    std::string prefix;  // one or more topic levels, such as "lab/corvane"
    bool tls = false;    // mqtts://: the broker's certificate and host name are checked

    // "mqtt://HOST:PORT/PREFIX" (or mqtts://), for messages (an IPv6 host in brackets).
    std::string Url() const;
    // "HOST:PORT", for messages.
    std::string Broker() const;
    bool operator==(const MqttTarget&) const = default;
};

// The URL checked and taken apart. CallerMistake, saying what is wrong, for
// another scheme, a missing or empty host, a port that is not 1 to 65535, a
// user name or password in the URL (they go in options and a file), and a
// prefix that is missing, has an empty level, begins with '$', holds '+',
// '#' or a NUL byte, is not UTF-8, or has more than kMqttPrefixMostLevels
// levels or kMqttPrefixMostBytes bytes. The text of a refusal quotes the URL,
// except one that holds a password.
Result<MqttTarget> ParseMqttTarget(std::string_view url);

}  // namespace corvane
