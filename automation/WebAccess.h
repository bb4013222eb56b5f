#pragma once

#include <optional>
#include <string>

namespace corvane {

// Who may read the web server. On loopback anyone may; on any other
// address every request carries the token: as "Authorization: Bearer
// TOKEN", in the cookie the server set, or once as "?token=TOKEN" in the
// address, which the server answers by setting the cookie (HttpOnly,
// SameSite=Strict) and sending the browser on without it, so the token
// leaves the address bar and the history.
struct WebAccessRule {
    bool tokenNeeded = false;
    std::string token;
};

enum class AccessVerdict {
    Allowed,
    TokenInAddress,  // the right token in ?token=: set the cookie and send the browser on
    Refused,         // 401, nothing else
};

// The request's Authorization and Cookie headers (empty when absent) and
// its token parameter. A wrong token anywhere refuses the request, even
// beside a right one. Tokens are compared in a time that does not depend
// on where they differ.
AccessVerdict JudgeAccess(const WebAccessRule& rule, const std::string& authorization, const std::string& cookie,
                          const std::optional<std::string>& addressToken);

// The Set-Cookie value that holds the token for the session; Secure over
// HTTPS.
std::string TokenCookie(const std::string& token, bool secure);

}  // namespace corvane
