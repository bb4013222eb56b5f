// The corvane-sim program as a user runs it.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <utility>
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

// Starts the program with these arguments; its pid, and the device path it
// printed first.
std::pair<pid_t, std::string> Start(std::vector<std::string> args) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {0, ""};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    args.insert(args.begin(), CORVANE_SIM_PROGRAM);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    const std::string path = spawned == 0 ? FirstLine(out[0]) : "";
    ::close(out[0]);
    return {spawned == 0 ? pid : 0, path};
}

TEST(CorvaneSim, PrintsItsDeviceServesItAndStopsOnSigterm) {
    const auto [pid, path] =
        Start({"--firmware", "1.10", "--head", "energy", "--steady", "--level", "0.5", "--pulse-ms", "20"});
    ASSERT_NE(pid, 0);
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

// The fourth of several meters (--index 3) tells a serial number of its own,
// as the fourth of corvane --simulate's does.
TEST(CorvaneSim, IndexGivesTheMeterASerialNumberOfItsOwn) {
    const auto [pid, path] = Start({"--index", "3"});
    ASSERT_NE(pid, 0);
    {
        corvane::sim::testing::MeterClient client(path);
        ASSERT_TRUE(client.IsOpen()) << path;
        EXPECT_EQ(client.Ask("*SNN"), "S/N:204714");
    }
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
}

}  // namespace
