#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvane::test {

// Debian's Chromium, headless, driven through the DevTools protocol on a
// pipe (--remote-debugging-pipe: commands in on fd 3, answers out on fd 4,
// each a JSON message ended by a NUL): it opens a page, evaluates script
// in it and takes screenshots.
class HeadlessBrowser {
public:
    static constexpr const char* kProgram = "/usr/bin/chromium";
    static bool Installed() { return access(kProgram, X_OK) == 0; }

    // profileFolder: a folder of the test's own for the browser's profile.
    explicit HeadlessBrowser(const std::string& profileFolder) {
        int commands[2];
        int answers[2];
        if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // Out of the way first, so that neither lands on the other's place;
            // dup2 clears close-on-exec on the copies.
            const int commandsIn = fcntl(commands[0], F_DUPFD, 10);
            const int answersOut = fcntl(answers[1], F_DUPFD, 10);
            dup2(commandsIn, 3);
            dup2(answersOut, 4);
            const int devNull = open("/dev/null", O_RDWR);
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            const std::string profile = "--user-data-dir=" + profileFolder;
            execl(kProgram, kProgram, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                  "--remote-debugging-pipe", "--window-size=900,700", profile.c_str(), "about:blank",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(commands[0]);
        close(answers[1]);
        in_ = commands[1];
        out_ = answers[0];
    }
    ~HeadlessBrowser() {
        if (in_ >= 0) close(in_);
        if (out_ >= 0) close(out_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    HeadlessBrowser(const HeadlessBrowser&) = delete;
    HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

    // Opens url in a new tab and attaches to it; false when the browser
    // does not answer.
    bool Open(const std::string& url) {
        const std::optional<nlohmann::json> target = Call("Target.createTarget", {{"url", url}});
        if (!target) return false;
        const std::optional<nlohmann::json> attached =
            Call("Target.attachToTarget", {{"targetId", (*target)["targetId"]}, {"flatten", true}});
        if (!attached) return false;
        session_ = (*attached)["sessionId"].get<std::string>();
        return true;
    }

    // The value of a script expression in the page (null on an error).
    nlohmann::json Evaluate(const std::string& expression) {
        const std::optional<nlohmann::json> result =
            Call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}});
        if (!result || result->contains("exceptionDetails")) return nullptr;
        return (*result)["result"].value("value", nlohmann::json());
    }

    // The page as it shows now, as a PNG file.
    bool Screenshot(const std::string& path) {
        const std::optional<nlohmann::json> shot = Call("Page.captureScreenshot", {{"format", "png"}});
        if (!shot) return false;
        const std::string png = FromBase64((*shot)["data"].get<std::string>());
        std::ofstream file(path, std::ios::binary);
        file << png;
        return static_cast<bool>(file) && !png.empty();
    }

private:
    // Sends a command and waits (at most 20 s) for its answer, passing over
    // the events between; nothing when there is none or it is an error.
    std::optional<nlohmann::json> Call(const std::string& method, const nlohmann::json& params) {
        nlohmann::json message{{"id", ++lastId_}, {"method", method}, {"params", params}};
        if (!session_.empty()) message["sessionId"] = session_;
        const std::string text = message.dump() + std::string(1, '\0');
        if (write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return std::nullopt;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::optional<std::string> answer = NextMessage(deadline);
            if (!answer) return std::nullopt;
            const nlohmann::json json = nlohmann::json::parse(*answer, nullptr, false);
            if (json.is_object() && json.value("id", -1) == lastId_) {
                if (json.contains("error")) return std::nullopt;
                return json["result"];
            }
        }
        return std::nullopt;
    }

    std::optional<std::string> NextMessage(std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            if (const std::size_t end = buffer_.find('\0'); end != std::string::npos) {
                std::string message = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return message;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{out_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            char chunk[65536];
            const ssize_t n = read(out_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    static std::string FromBase64(const std::string& text) {
        std::string bytes;
        unsigned value = 0;
        int bits = 0;
        for (const char c : text) {
            int digit = -1;
            if (c >= 'A' && c <= 'Z') digit = c - 'A';
            else if (c >= 'a' && c <= 'z') digit = c - 'a' + 26;
            else if (c >= '0' && c <= '9') digit = c - '0' + 52;
            else if (c == '+') digit = 62;
            else if (c == '/') digit = 63;
            if (digit < 0) continue;
            value = (value << 6) | static_cast<unsigned>(digit);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                bytes += static_cast<char>((value >> bits) & 0xff);
            }
        }
        return bytes;
    }

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int lastId_ = 0;
    std::string session_;
    std::string buffer_;
};

}  // namespace corvane::test
