#pragma once

#include <string>

#include "base/Result.h"

namespace corvane {

// Where the web server listens: an address and a TCP port.
struct WebAddress {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port (tests)

    // Loopback: 127.0.0.0/8, ::1 or "localhost". Only there may a client go
    // without the token.
    bool Loopback() const;
    // As a browser takes it: "127.0.0.1:8080", "[::1]:8080".
    std::string HostAndPort() const;
};

// "[ADDRESS:]PORT" as the user gives it: "8080", "0.0.0.0:8080",
// "[::]:8080", "lab-pc.local:8080". The address defaults to 127.0.0.1; the
// port is 1 to 65535. A wrong text is a CallerMistake that says why.
Result<WebAddress> ParseWebAddress(const std::string& text);

}  // namespace corvane
