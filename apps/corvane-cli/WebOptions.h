#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "automation/WebServer.h"

namespace CLI {
class App;
}

namespace corvane::cli {

// Showing the meter on a web page, in a JSON API and as Prometheus metrics
// from any command that keeps a meter connected (watch, record, serve).

struct WebCliOptions {
    std::string address;          // --http [ADDRESS:]PORT; empty: no web server
    std::string certificateFile;  // --http-cert
    std::string keyFile;          // --http-key
};

// Adds --http, --http-cert and --http-key.
void AddWebOptions(CLI::App& command, WebCliOptions& options);

struct WebSetup {
    std::shared_ptr<WebServer> server;  // null: no --http (or it failed)
    int exitStatus = 0;                 // not 0: it could not start, and standard error says why
};

// Checks the options and starts the server, before the meter is touched:
// exit status 2 for a wrong address or a certificate without its key, 1 for
// a server that cannot start (the port taken, a certificate that cannot be
// used, no token). Tells on out where the page is; on standard error that
// the token travels in the clear, and, the first time, the token.
WebSetup StartWebServer(const WebCliOptions& options, std::ostream& out);

}  // namespace corvane::cli
