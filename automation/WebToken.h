#pragma once

#include <string>

#include "base/Result.h"

namespace corvane {

// The token a web server off loopback asks of its clients: made once, at
// the first start that needs it, from the system's random source (128
// bits, as 32 hexadecimal digits), and kept in the user's settings folder,
// readable by the user alone (mode 0600). A new token: delete the file.
struct WebToken {
    std::string token;
    bool made = false;  // made now: show it to the user, this once
};

// $XDG_CONFIG_HOME/corvane/web-token, or ~/.config/corvane/web-token.
std::string WebTokenPath();

// The token in path, or a new one written there (its folder made, mode
// 0700). A file that others may read or write, or that holds no token, is
// refused (BadData) rather than trusted.
Result<WebToken> LoadOrMakeWebToken(const std::string& path);

}  // namespace corvane
