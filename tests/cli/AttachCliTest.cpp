// `corvane-cli serve` holds a meter; the commands run meanwhile on its port
// attach to it through the automation socket instead of failing.

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "automation/SocketPath.h"
#include "sim/VirtualMeter.h"
#include "tests/cli/CliArguments.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TemporaryRuntimeFolder.h"

namespace corvane {
namespace {

using test::Cli;

using std::chrono::seconds;

// Every command line this test program runs (here and in the other files of
// cli_tests: watch and record serve a socket too) keeps its sockets in a
// temporary runtime folder, never the user's.
[[maybe_unused]] ::testing::Environment* const kRuntimeFolder =
    ::testing::AddGlobalTestEnvironment(new test::TemporaryRuntimeFolder);

TEST(AttachCli, CommandsOnAServedPortGoThroughTheSocket) {
    sim::VirtualMeter meter(sim::MeterConfig::Steady());
    ASSERT_TRUE(meter.Start()) << meter.ErrorText();
    const std::string port = meter.DevicePath();
    test::Subprocess serve(Cli({"serve", port}));
    ASSERT_TRUE(serve.WaitForOutput("serving until Ctrl-C\n", seconds(10))) << serve.Err();
    EXPECT_EQ(serve.Out(), "Automation socket: " + SocketPathFor(port) + "\nserving until Ctrl-C\n");

    struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string output;    // on standard output, or on standard error when failing
        bool attaches = true;  // it says so first on standard error
    } cases[] = {
        {{"status"}, 0, "Detector Name : CV-30\nMode: Power\nScale: Auto\nLambda : 1064 nm\n"},
        {{"set", "wavelength", "532"}, 0, "Wavelength: 532 nm\n"},
        {{"set", "wavelength", "100"}, 1, "This wavelength is not available!\n"},
        {{"set", "trig", "5"}, 1, "\"Trig Level...\" is not available for the connected head (CV-30).\n"},
        {{"set", "colour", "red"}, 2, "Unknown setting \"colour\"; see --help.\n"},  // refused before the port is tried
        {{"send", "*VER"}, 0, "Version 1.25"},
        {{"watch", "--seconds", "0.7"}, 0, "12.3 mW\n"},
        {{"send", "*VER" + std::string(61, '.')}, 1, "A text to send is at most 64 bytes"},
        // Not served twice; the port is not even tried.
        {{"serve"},
         1,
         "Cannot serve " + port + ": " + SocketPathFor(port) + " is served already by corvane-cli (pid ",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + (c.arguments.size() > 1 ? c.arguments[1] : ""));
        std::vector<std::string> arguments = {c.arguments[0], port};
        arguments.insert(arguments.end(), c.arguments.begin() + 1, c.arguments.end());
        test::Subprocess cli(Cli(arguments));
        EXPECT_EQ(cli.Wait(), c.exitStatus) << cli.Err();
        EXPECT_NE((c.exitStatus == 0 ? cli.Out() : cli.Err()).find(c.output), std::string::npos)
            << cli.Out() << cli.Err();
        if (c.exitStatus != 2 && c.attaches) {
            EXPECT_EQ(cli.Err().rfind("attached to corvane-cli (pid ", 0), 0u) << cli.Err();
        }
    }
    // What an attached status prints is what a status of its own prints.
    std::vector<std::string> attached;
    for (const bool json : {false, true}) {
        test::Subprocess status(
            Cli(json ? std::vector<std::string>{"status", port, "--json"} : std::vector<std::string>{"status", port}));
        EXPECT_EQ(status.Wait(), 0) << status.Err();
        attached.push_back(status.Out());
    }

    serve.Signal(SIGTERM);
    EXPECT_EQ(serve.Wait(), 0) << serve.Err();
    EXPECT_FALSE(std::filesystem::exists(SocketPathFor(port)));
    const std::vector<std::string> commands = meter.Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "*PWC00532"), 1);
    EXPECT_EQ(commands.back(), "*CSU");

    std::vector<std::string> own;
    for (const bool json : {false, true}) {
        test::Subprocess status(
            Cli(json ? std::vector<std::string>{"status", port, "--json"} : std::vector<std::string>{"status", port}));
        EXPECT_EQ(status.Wait(), 0) << status.Err();
        EXPECT_EQ(status.Err(), "");
        own.push_back(status.Out());
    }
    EXPECT_EQ(attached, own);
}

}  // namespace
}  // namespace corvane
