// corvane-cli --http: options refused before the meter is touched, and
// several meters recorded together shown on one web server.

#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sim/VirtualMeter.h"
#include "tests/cli/CliArguments.h"
#include "tests/support/FreePort.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempFolder.h"

namespace corvane {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using test::Cli;

// A listening socket on a loopback port of its own: the port is taken.
class TakenPort {
public:
    // The address is zeroed, so the port is 0 and the kernel chooses one; listen keeps it
    // occupied, and getsockname then reads back which port was given, turned from network order by
    // ntohs.
    TakenPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        bind(fd_, reinterpret_cast<sockaddr*>(&address), size);
        listen(fd_, 1);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    // Closing the socket frees the port, so the port is busy exactly as long as this object lives.
    ~TakenPort() { close(fd_); }
    int Port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

// Each case runs the command with a device path that does not exist and checks the exit status (2
// for the three option errors, 1 for the busy port and the unreadable certificate) and a piece of
// standard error.
TEST(WebCli, WrongOptionsAndATakenPortAreRefusedBeforeTheMeterIsTouched) {
    const TakenPort taken;
    const std::string busy = std::to_string(taken.Port());
    struct Case {
        std::vector<std::string> arguments;
        int status;
        // Only has to appear somewhere in standard error; the rest of the text is not pinned.
        std::string said;
    } cases[] = {
        {{"watch", "/dev/corvane-no-such-port", "--http", "80x"}, 2, "\"80x\" is no [ADDRESS:]PORT"},
        {{"serve", "/dev/corvane-no-such-port", "--http-cert", "c.pem"}, 2, "--http-cert and --http-key need --http."},
        {{"record", "/dev/corvane-no-such-port", "x.dat", "--raw", "--http", "8080", "--http-key", "k.pem"},
         2,
         "HTTPS needs both --http-cert and --http-key."},
        {{"serve", "/dev/corvane-no-such-port", "--http", busy}, 1, "Cannot serve the web page on 127.0.0.1:" + busy},
        {{"serve", "/dev/corvane-no-such-port", "--http", "8080", "--http-cert", "/nonexistent.pem", "--http-key",
          "/nonexistent.key"},
         1,
         "cannot use the certificate /nonexistent.pem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.said);
        // Runs the command as a child process; Wait returns its exit status and Err its standard
        // error.
        test::Subprocess cli(Cli(c.arguments));
        EXPECT_EQ(cli.Wait(), c.status);
        EXPECT_NE(cli.Err().find(c.said), std::string::npos) << cli.Err();
        // The device path showing up in standard error would mean the meter was opened before the
        // refusal, which no case may do.
        EXPECT_EQ(cli.Err().find("no-such-port"), std::string::npos) << cli.Err();  // never tried
    }
}

// Two virtual meters differ only in imageText, which the test expects back as the meter ids over
// the web API.
TEST(WebCli, MetersRecordedTogetherAreShownOnOneServer) {
    sim::MeterConfig first = sim::MeterConfig::Steady();
    first.imageText = "204711";
    sim::MeterConfig second = first;
    second.imageText = "204712";
    sim::VirtualMeter a(first);
    sim::VirtualMeter b(second);
    ASSERT_TRUE(a.Start() && b.Start());
    test::TempFolder dir;
    const int port = test::FreeLoopbackPort();
    test::Subprocess cli(Cli({"record", a.DevicePath(), b.DevicePath(), "--combined", dir.File("both.csv"), "--http",
                              std::to_string(port)}));
    httplib::Client client("127.0.0.1", port);
    std::vector<std::string> ids;
    // Polls every 100 ms for at most 150 tries, about 15 s, until two ids are read; no answer or a
    // status other than 200 means the server is not up yet, and ids is cleared before each parse
    // so only the latest list counts.
    for (int i = 0; i < 150 && ids.size() < 2; ++i) {
        std::this_thread::sleep_for(milliseconds(100));
        const httplib::Result answer = client.Get("/api/meters");
        if (!answer || answer->status != 200) continue;
        ids.clear();
        const nlohmann::json list = nlohmann::json::parse(answer->body);
        for (const auto& meter : list["meters"]) ids.push_back(meter["id"]);
    }
    // Sorted because the order in which the API lists meters is not part of what is checked.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"204711", "204712"})) << cli.Err();
    EXPECT_NE(cli.Err().find("Web page: http://127.0.0.1:" + std::to_string(port) + "/"), std::string::npos)
        << cli.Err();
    // SIGINT ends the recording; the exit status 0 checked next shows it is taken as a normal
    // stop.
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.Wait(), 0) << cli.Err();
    // A failed httplib Result converts to false, so this passes only if no answer comes once the
    // command has exited.
    EXPECT_FALSE(client.Get("/api/meters"));  // the server ended with the command
}

}  // namespace
}  // namespace corvane
