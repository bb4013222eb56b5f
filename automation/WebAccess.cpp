/*
 * Decides whether a web request may be served, from its Authorization header, its Cookie header
 * and a token parameter in the address. Each credential that is present is compared with the
 * rule's token. Any mismatch refuses at once, a match in the address asks for the cookie to be
 * set, and a request with no credential at all is refused. TokenCookie builds the cookie that
 * later requests carry.
 */
#include "automation/WebAccess.h"

#include <string_view>

namespace corvane {
namespace {

constexpr std::string_view kCookieName = "corvane_token";
constexpr std::string_view kBearer = "Bearer ";

bool SameToken(std::string_view given, std::string_view token) {
    // An empty rule token matches nothing. At equal lengths every byte is XOR-ed and OR-ed in, so
    // the loop visits them all whatever the first difference.
    if (given.size() != token.size() || token.empty()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < token.size(); ++i) {
        difference |= static_cast<unsigned char>(given[i] ^ token[i]);
    }
    return difference == 0;
}

// The value of the cookie by its name in "a=1; corvane_token=X; b=2".
std::optional<std::string_view> CookieValue(std::string_view header) {
    while (!header.empty()) {
        const std::size_t end = header.find(';');
        std::string_view pair = header.substr(0, end);
        while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
        // The byte after the name must be "=", so a cookie named "corvane_tokenX" is passed over.
        if (pair.size() > kCookieName.size() && pair.substr(0, kCookieName.size()) == kCookieName &&
            pair[kCookieName.size()] == '=') {
            return pair.substr(kCookieName.size() + 1);
        }
        if (end == std::string_view::npos) break;
        header.remove_prefix(end + 1);
    }
    return std::nullopt;
}

}  // namespace

AccessVerdict JudgeAccess(const WebAccessRule& rule, const std::string& authorization, const std::string& cookie,
                          const std::optional<std::string>& addressToken) {
    if (!rule.tokenNeeded) return AccessVerdict::Allowed;
    bool right = false;
    if (!authorization.empty()) {
        const std::string_view header = authorization;
        if (header.substr(0, kBearer.size()) != kBearer || !SameToken(header.substr(kBearer.size()), rule.token)) {
            return AccessVerdict::Refused;
        }
        right = true;
    }
    if (const std::optional<std::string_view> value = CookieValue(cookie)) {
        if (!SameToken(*value, rule.token)) return AccessVerdict::Refused;
        right = true;
    }
    // The address token is judged last, so a wrong header or cookie has already refused the
    // request before any redirect.
    if (addressToken) {
        return SameToken(*addressToken, rule.token) ? AccessVerdict::TokenInAddress : AccessVerdict::Refused;
    }
    return right ? AccessVerdict::Allowed : AccessVerdict::Refused;
}

std::string TokenCookie(const std::string& token, bool secure) {
    return std::string(kCookieName) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict" + (secure ? "; Secure" : "");
}

}  // namespace corvane
