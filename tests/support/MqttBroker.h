#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/FreePort.h"

namespace corvane::test {

// A real Mosquitto broker of the test's own on 127.0.0.1, on a port that
// was free, with no persistence (a restart forgets retained messages). With
// a password file only its users get in. TLS listeners may be added on
// ports of their own, beside the plain one (which the tests' subscribers
// use). It can be stopped and started again on the same ports; the
// destructor stops it.
class MqttBroker {
public:
    static constexpr const char* kProgram = "/usr/sbin/mosquitto";
    static bool Installed() { return access(kProgram, X_OK) == 0; }

    // The folder holds the configuration and the broker's log.
    explicit MqttBroker(const std::string& folder, const std::string& passwordFile = "")
        : folder_(folder), passwordFile_(passwordFile), port_(FreeLoopbackPort()) {}
    ~MqttBroker() { Stop(); }
    MqttBroker(const MqttBroker&) = delete;
    MqttBroker& operator=(const MqttBroker&) = delete;

    // Adds a TLS listener with this certificate and key (the CA file is
    // what Mosquitto wants to turn TLS on); its port. Before Start.
    int AddTlsListener(const std::string& certFile, const std::string& keyFile, const std::string& caFile) {
        tls_.push_back({FreeLoopbackPort(), certFile, keyFile, caFile});
        return tls_.back().port;
    }

    // Starts the broker and waits until it takes connections (10 s at most).
    bool Start() {
        if (pid_ > 0) return true;
        const std::string config = folder_ + "/mosquitto.conf";
        {
            std::ofstream out(config);
            out << "listener " << port_ << " 127.0.0.1\n"
                << "persistence false\n"
                << "log_dest stderr\n"
                << "log_type all\n";
            if (passwordFile_.empty()) {
                out << "allow_anonymous true\n";
            } else {
                out << "allow_anonymous false\npassword_file " << passwordFile_ << "\n";
            }
            if (geteuid() == 0) out << "user root\n";  // keeps the files of the test's folder readable
            for (const TlsListener& l : tls_) {
                out << "listener " << l.port << " 127.0.0.1\ncertfile " << l.certFile << "\nkeyfile " << l.keyFile
                    << "\ncafile " << l.caFile << "\n";
            }
        }
        const std::string log = folder_ + "/mosquitto.log";
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            execl(kProgram, kProgram, "-c", config.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            if (Accepts()) return true;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {  // it ended: the port was taken, or a bad config
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Ends the broker as a service stop does (SIGTERM) and waits for it.
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    int Port() const { return port_; }
    std::string Url(const std::string& prefix) const {
        return "mqtt://127.0.0.1:" + std::to_string(port_) + "/" + prefix;
    }
    // The URL of a TLS listener, by host name or address.
    static std::string TlsUrl(int port, const std::string& prefix, const std::string& host = "127.0.0.1") {
        return "mqtts://" + host + ":" + std::to_string(port) + "/" + prefix;
    }
    std::string Log() const {
        std::ifstream in(folder_ + "/mosquitto.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // A password file for the broker with one user, made with mosquitto_passwd.
    static bool WritePasswordFile(const std::string& path, const std::string& user, const std::string& password) {
        std::ofstream(path) << user << ":" << password << "\n";
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/usr/bin/mosquitto_passwd", "mosquitto_passwd", "-U", path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    bool Accepts() const {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port_));
        const bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return accepted;
    }

    struct TlsListener {
        int port;
        std::string certFile, keyFile, caFile;
    };

    std::string folder_;
    std::string passwordFile_;
    std::vector<TlsListener> tls_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace corvane::test
