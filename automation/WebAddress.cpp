#include "automation/WebAddress.h"

#include <arpa/inet.h>

#include <charconv>

namespace corvane {
namespace {

Result<int> ParsePort(const std::string& text, const std::string& whole) {
    int port = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, port);
    // from_chars must consume the whole text: "80x" stops early and "99999" lies past 65535, so
    // both are refused.
    if (text.empty() || error != std::errc() || stop != end || port < 1 || port > 65535) {
        return Fail(Failure::CallerMistake, "\"" + whole + "\" is no [ADDRESS:]PORT: the port must be 1 to 65535.");
    }
    return port;
}

}  // namespace

bool WebAddress::Loopback() const {
    if (host == "localhost") return true;
    in_addr v4{};
    // The first octet, in host byte order, decides: any 127.x.y.z is loopback.
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::string WebAddress::HostAndPort() const {
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

Result<WebAddress> ParseWebAddress(const std::string& text) {
    WebAddress address;
    std::string portText = text;
    if (!text.empty() && text.front() == '[') {  // [IPv6]:PORT
        const std::size_t close = text.find("]:");
        if (close == std::string::npos) {
            return Fail(Failure::CallerMistake, "\"" + text + "\" is no [ADDRESS:]PORT: write [::1]:8080.");
        }
        address.host = text.substr(1, close - 1);
        portText = text.substr(close + 2);
    } else if (const std::size_t colon = text.rfind(':'); colon != std::string::npos) {
        if (text.find(':') != colon) {
            return Fail(Failure::CallerMistake,
                        "\"" + text + "\" is no [ADDRESS:]PORT: put an IPv6 address in brackets, as [::1]:8080.");
        }
        address.host = text.substr(0, colon);
        portText = text.substr(colon + 1);
    }
    // Reached with ":8080" or "[]:8080". A bare "8080" keeps the default host.
    if (address.host.empty()) {
        return Fail(Failure::CallerMistake, "\"" + text + "\" is no [ADDRESS:]PORT: the address is empty.");
    }
    Result<int> port = ParsePort(portText, text);
    if (!port.ok()) return port.error();
    address.port = port.value();
    return address;
}

}  // namespace corvane
