/*
 * Starts a Prometheus process for a test and asks its HTTP query API. The constructor writes a
 * config with one scrape job for `target` into the given folder. It then forks, and the child
 * execs the program on a free loopback port with its data and log in that folder. The destructor
 * sends SIGTERM and reaps the child. Query opens a new client on that port for each call.
 * Installed lets a test check for the program before starting one.
 */
#pragma once

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/support/FreePort.h"

namespace corvane::test {

// Debian's Prometheus on 127.0.0.1, scraping one target every second, its
// data in a folder of the test's own.
class PrometheusServer {
public:
    static constexpr const char* kProgram = "/usr/bin/prometheus";
    static bool Installed() { return access(kProgram, X_OK) == 0; }

    // port_ is declared first, so it is set before the body needs it for the listen flag.
    PrometheusServer(const std::string& folder, const std::string& target) : port_(FreeLoopbackPort()) {
        const std::string config = folder + "/prometheus.yml";
        std::ofstream(config) << "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                                 "scrape_configs:\n  - job_name: corvane\n    static_configs:\n"
                                 "      - targets: ['"
                              << target << "']\n";
        // The parent keeps the child's pid; if fork fails, pid_ is -1 and the destructor neither
        // kills nor waits.
        pid_ = fork();
        if (pid_ == 0) {
            const std::string log = folder + "/prometheus.log";
            // Prometheus writes its log to standard error, so a start that fails leaves its reason
            // in prometheus.log.
            freopen(log.c_str(), "w", stderr);
            freopen("/dev/null", "r", stdin);
            const std::string configFlag = "--config.file=" + config;
            const std::string storage = "--storage.tsdb.path=" + folder + "/data";
            const std::string listen = "--web.listen-address=127.0.0.1:" + std::to_string(port_);
            execl(kProgram, kProgram, configFlag.c_str(), storage.c_str(), listen.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails; _exit skips the atexit handlers and stdio buffers
            // copied from the test process.
            _exit(127);
        }
    }
    // Blocks until the child has exited, so the folder is no longer in use when the test removes
    // it.
    ~PrometheusServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Copies are deleted so only one object kills and reaps the child.
    PrometheusServer(const PrometheusServer&) = delete;
    PrometheusServer& operator=(const PrometheusServer&) = delete;

    // The query API's answer to an instant query (null when it gives none).
    nlohmann::json Query(const std::string& expression) const {
        httplib::Client client("127.0.0.1", port_);
        client.set_connection_timeout(std::chrono::seconds(2));
        const httplib::Result answer =
            client.Get("/api/v1/query", httplib::Params{{"query", expression}}, httplib::Headers{});
        // Gives null when nothing answers within the two-second connect timeout, on any other
        // failure of the request, or on a status other than 200.
        if (!answer || answer->status != 200) return nullptr;
        // With exceptions off, a body that is not JSON gives a discarded value instead of
        // throwing.
        return nlohmann::json::parse(answer->body, nullptr, false);
    }

private:
    // Each query connects to this port; Prometheus listens on it only after it has started.
    int port_;
    pid_t pid_ = -1;
};

}  // namespace corvane::test
