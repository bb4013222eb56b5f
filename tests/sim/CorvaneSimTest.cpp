// The corvane-sim program as a user runs it.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MeterClient.h"

namespace {

// The first line of what the program writes to `fd`, within a deadline.
std::string FirstLine(int fd) {
    std::string line;
    char byte = 0;
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 5000) != 1 || ::read(fd, &byte, 1) != 1 || byte == '\n') return line;
        line += byte;
    }
}

TEST(CorvaneSim, PrintsItsDeviceServesItAndStopsOnSigterm) {
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> args{CORVANE_SIM_PROGRAM, "--firmware", "1.10", "--head",     "energy",
                                  "--steady",          "--level",    "0.5",  "--pulse-ms", "20"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ASSERT_EQ(spawned, 0);

    const std::string path = FirstLine(out[0]);
    ::close(out[0]);
    EXPECT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    {
        corvane::sim::testing::MeterClient client(path);
        ASSERT_TRUE(client.IsOpen()) << path;
        EXPECT_EQ(client.Ask("*VER"), "Version 1.10 Corvane virtual meter");
        EXPECT_EQ(client.Ask("*CMW"), "ACK") << "an energy head";
        EXPECT_EQ(client.Ask("*CAU"), "ACK");
        EXPECT_EQ(client.ReadLine(), "0.5") << "steady pulses at the level";
    }

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
