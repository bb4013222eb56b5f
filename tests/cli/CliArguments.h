#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// What the command line's tests share: the program's arguments, and a wait
// for what it does meanwhile.

namespace corvane::test {

// The command line program (CORVANE_CLI_PATH, given by the build) with the
// settle pause after opening a port cut to nothing, then the arguments.
inline std::vector<std::string> Cli(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {CORVANE_CLI_PATH, "--settle", "0"});
    return arguments;
}

// Waits up to 10 s for the condition; true once it holds.
template <typename Condition>
bool WaitUntil(Condition condition) {
    for (int i = 0; i < 1000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

}  // namespace corvane::test
