#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace corvane::test {

// One run of a program of ours: its standard output through a pipe, its
// standard error into a file, so neither can block the other.
class Subprocess {
public:
    explicit Subprocess(const std::vector<std::string>& argv) {
        char errName[] = "/tmp/corvane-stderr-XXXXXX";
        const int errFd = mkstemp(errName);
        errPath_ = errName;
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(errFd, STDERR_FILENO);
            const int devNull = open("/dev/null", O_RDONLY);
            dup2(devNull, STDIN_FILENO);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(out[1]);
        close(errFd);
        outFd_ = out[0];
    }
    ~Subprocess() {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            Wait();
        }
        if (outFd_ >= 0) close(outFd_);
        std::remove(errPath_.c_str());
    }
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    void Signal(int signal) const { kill(pid_, signal); }
    // The reader of standard output goes away, as `| head` does when it has
    // had its fill: the program's next write meets a closed pipe.
    void CloseOutput() {
        if (outFd_ >= 0) close(outFd_);
        outFd_ = -1;
    }
    // Reads standard output until `text` appears or the time is up.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (out_.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
            if (!ReadSome(50)) break;
        }
        return out_.find(text) != std::string::npos;
    }
    // Waits for the end; returns the exit status (-1 for a signal).
    int Wait() {
        while (ReadSome(50)) {
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& Out() const { return out_; }
    std::string Err() const {
        std::ifstream in(errPath_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    // False at the end of the output.
    bool ReadSome(int timeoutMs) {
        if (outFd_ < 0) return false;
        pollfd p{outFd_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return true;
        char buffer[4096];
        const ssize_t n = read(outFd_, buffer, sizeof buffer);
        if (n <= 0) return false;
        out_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int outFd_ = -1;
    bool waited_ = false;
    std::string out_;
    std::string errPath_;
};

}  // namespace corvane::test
