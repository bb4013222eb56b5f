/*
 * Turns the --http options into a running web server, or into a refusal. StartWebServer checks the
 * option pairs first, then parses the address, fills WebServerOptions and starts a shared
 * WebServer. Each refusal goes through Refused, which yields a null server with a non-zero status.
 * Usage mistakes give 2, and a server that will not start gives 1. On success the page and metrics
 * addresses go to out, and the token notes go to standard error.
 */
#include "apps/corvane-cli/WebOptions.h"

#include <iostream>

#include <CLI/CLI.hpp>

#include "apps/corvane-cli/TerminalText.h"

namespace corvane::cli {
namespace {

// The reason passes through MessageForTerminal, so control characters in a server's error text are
// shown as "?".
WebSetup Refused(const std::string& text, int exitStatus) {
    std::cerr << MessageForTerminal(text) + "\n" << std::flush;
    return WebSetup{nullptr, exitStatus};
}

}  // namespace

void AddWebOptions(CLI::App& command, WebCliOptions& options) {
    command.add_option("--http", options.address,
                       "show the meter on a web page, with a JSON API and Prometheus metrics, at [ADDRESS:]PORT "
                       "(ADDRESS 127.0.0.1 unless named; any other needs the token)");
    command.add_option("--http-cert", options.certificateFile,
                       "with --http: serve HTTPS with this certificate (PEM; needs --http-key)");
    command.add_option("--http-key", options.keyFile, "with --http: the certificate's private key (PEM)");
}

WebSetup StartWebServer(const WebCliOptions& options, std::ostream& out) {
    // Without --http, a lone certificate or key is a usage error; with neither, the empty setup
    // means no server and status 0.
    if (options.address.empty()) {
        if (!options.certificateFile.empty() || !options.keyFile.empty()) {
            return Refused("--http-cert and --http-key need --http.", 2);
        }
        return {};
    }
    // Exactly one of the two files is refused; both or neither pass.
    if (options.certificateFile.empty() != options.keyFile.empty()) {
        return Refused("HTTPS needs both --http-cert and --http-key.", 2);
    }
    Result<WebAddress> address = ParseWebAddress(options.address);
    if (!address.ok()) return Refused(address.error().text, 2);
    WebServerOptions serverOptions;
    serverOptions.address = address.value();
    serverOptions.certificateFile = options.certificateFile;
    serverOptions.keyFile = options.keyFile;
    auto server = std::make_shared<WebServer>(serverOptions);
    // Options that checked out but a server that fails to start give status 1, not 2.
    if (const Status started = server->Start(); !started.ok()) return Refused(started.error().text, 1);

    out << "Web page: " << server->Url() << " (metrics: " << server->Url() << "metrics)" << std::endl;
    if (!server->Warning().empty()) std::cerr << "Warning: " << server->Warning() << std::endl;
    // A token is printed only when MadeToken holds one; otherwise a non-loopback address just gets
    // the token file's path.
    if (const std::optional<std::string> token = server->MadeToken()) {
        std::cerr << "Web token, shown this once (kept in " << server->TokenPath() << "): " << *token << "\nOpen "
                  << server->Url() << "?token=" << *token << " once in a browser; scripts send \"Authorization: Bearer "
                  << *token << "\"." << std::endl;
    } else if (!address.value().Loopback()) {
        std::cerr << "Web clients need the token kept in " << server->TokenPath() << "." << std::endl;
    }
    return WebSetup{std::move(server), 0};
}

}  // namespace corvane::cli
