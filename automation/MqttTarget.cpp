/*
 * Parses a broker URL of the form mqtt[s]://HOST[:PORT]/PREFIX into an MqttTarget and turns a
 * target back into its address and URL. ParseMqttTarget strips the scheme, splits the authority
 * from the prefix at the first '/', reads either a bracketed IPv6 host or a plain host with an
 * optional port, then checks host, port and prefix in that order. The first fault found becomes a
 * CallerMistake error quoting the URL. Broker() brackets any host that holds a ':', so Url() gives
 * back the form the parser takes.
 */
#include "automation/MqttTarget.h"

#include <mosquitto.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "automation/MqttLibrary.h"

namespace corvane {
namespace {

constexpr std::string_view kScheme = "mqtt://";
constexpr std::string_view kTlsScheme = "mqtts://";
constexpr int kTlsPort = 8883;

Error Refused(std::string_view url, const std::string& why) {
    return Fail(Failure::CallerMistake, "The MQTT URL \"" + std::string(url) + "\" " + why);
}

bool HasControlOrSpace(std::string_view text) {
    for (const char c : text) {
        // Space, every byte below it and DEL count; bytes from 0x80 up, as in UTF-8 host names,
        // pass.
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7F') return true;
    }
    return false;
}

// The port's digits: 1 to 65535, nothing else.
std::optional<int> PortNumber(std::string_view digits) {
    int port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // The parse must reach the last byte, so "80x" fails; "-5" parses but fails the range, and a
    // number too big for int gives an error. "8883" gives 8883; "0" and "65536" give nothing.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 65535) {
        return std::nullopt;
    }
    return port;
}

// Why the prefix cannot begin a topic, or nothing when it can.
std::optional<std::string> PrefixFault(std::string_view prefix) {
    if (prefix.empty()) return "has no topic prefix after the host (mqtt://HOST[:PORT]/PREFIX).";
    // The view's explicit length of 3 keeps the NUL byte in the set; the literal alone would end
    // before it.
    if (prefix.find_first_of(std::string_view("+#\0", 3)) != std::string_view::npos) {
        return "has '+', '#' or a NUL byte in its topic prefix; a topic to publish to cannot hold them.";
    }
    // Rejects "/a", "a/" and "a//b".
    if (prefix.front() == '/' || prefix.back() == '/' || prefix.find("//") != std::string_view::npos) {
        return "has an empty level in its topic prefix.";
    }
    UseMosquittoLibrary();
    if (mosquitto_validate_utf8(prefix.data(), static_cast<int>(prefix.size())) != MOSQ_ERR_SUCCESS) {
        return "has a topic prefix that is not valid UTF-8.";
    }
    if (prefix.front() == '$') return "has a topic prefix beginning with '$', which brokers keep for themselves.";
    // Levels are the slashes plus one: "home/meter" has 2.
    const auto levels = std::count(prefix.begin(), prefix.end(), '/') + 1;
    if (levels > kMqttPrefixMostLevels || prefix.size() > kMqttPrefixMostBytes) {
        return "has a topic prefix of " + std::to_string(levels) + " levels and " + std::to_string(prefix.size()) +
               " bytes; at most " + std::to_string(kMqttPrefixMostLevels) + " levels and " +
               std::to_string(kMqttPrefixMostBytes) + " bytes are taken.";
    }
    return std::nullopt;
}

}  // namespace

std::string MqttTarget::Broker() const {
    // An unbracketed host is cut at its first ':', so only a bracketed IPv6 literal holds one
    // here: host "::1" with port 1883 gives "[::1]:1883".
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string MqttTarget::Url() const { return std::string(tls ? kTlsScheme : kScheme) + Broker() + "/" + prefix; }

Result<MqttTarget> ParseMqttTarget(std::string_view url) {
    const bool tls = url.substr(0, kTlsScheme.size()) == kTlsScheme;
    if (!tls && url.substr(0, kScheme.size()) != kScheme) {
        return Refused(url, "does not begin with mqtt:// or mqtts://.");
    }
    const std::string_view rest = url.substr(tls ? kTlsScheme.size() : kScheme.size());
    const std::size_t slash = rest.find('/');
    // With no '/', slash is npos and the whole rest is taken as the authority.
    const std::string_view authority = rest.substr(0, slash);
    // Checked before the host is read, and the error does not quote the URL.
    if (authority.find('@') != std::string_view::npos) {  // not quoted: it may hold a password
        return Fail(Failure::CallerMistake,
                    "The MQTT URL holds a user name or password; give the user with --mqtt-user and the password "
                    "in a file (--mqtt-password-file) or in CORVANE_MQTT_PASSWORD.");
    }
    MqttTarget target;
    target.tls = tls;
    if (tls) target.port = kTlsPort;
    std::string_view portText;
    if (!authority.empty() && authority.front() == '[') {  // [IPv6]:PORT
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return Refused(url, "has a '[' without its ']' around the host.");
        // "[]" gives an empty host, refused below with the other empty hosts.
        target.host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') return Refused(url, "has something between ']' and the port.");
        if (!after.empty()) portText = after.substr(1);
        // For "[::1]:" portText stays empty and would be skipped by the port check, so a lone ':'
        // is refused here.
        if (after == ":") return Refused(url, "has no port after ':'.");
    } else {
        const std::size_t colon = authority.find(':');
        target.host = authority.substr(0, colon);
        if (colon != std::string_view::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty()) return Refused(url, "has no port after ':'.");
        }
    }
    if (target.host.empty()) return Refused(url, "has no host.");
    if (HasControlOrSpace(target.host)) return Refused(url, "has a space or a control character in its host.");
    if (!portText.empty()) {
        const std::optional<int> port = PortNumber(portText);
        if (!port) return Refused(url, "has a port that is not a number from 1 to 65535.");
        target.port = *port;
    }
    if (slash == std::string_view::npos) return Refused(url, *PrefixFault({}));
    target.prefix = rest.substr(slash + 1);
    if (const std::optional<std::string> fault = PrefixFault(target.prefix)) return Refused(url, *fault);
    return target;
}

}  // namespace corvane
