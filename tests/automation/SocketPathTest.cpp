// Where the automation socket lives, who may reach it, and what is found
// there before it is bound.

#include "automation/SocketPath.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "automation/AutomationClient.h"
#include "automation/AutomationServer.h"
#include "session/MeterSession.h"
#include "tests/support/RuntimeFolder.h"
#include "tests/support/TempFolder.h"

namespace corvane {
namespace {

// Returns the permission bits together with the setuid, setgid and sticky bits. Because lstat is
// used, a symbolic link reports its own mode rather than the mode of its target.
mode_t ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// An observer that throws every message and warning away, for sessions that are never connected.
class SilentObserver : public SessionObserver {
public:
    void Message(const std::string&) override {}
    void Warning(const std::string&) override {}
};

// Slashes become dashes and the leading one is dropped. A bare name without a slash gets "dev-",
// except for "sim". A space, a colon and each byte outside ASCII are percent-encoded.
TEST(SocketPath, ThePortBecomesASafeFileName) {
    struct Case {
        std::string port;
        std::string name;
    } cases[] = {
        {"/dev/serial/by-id/usb-X", "dev-serial-by-id-usb-X"},
        {"sim", "sim"},
        {"ttyUSB0", "dev-ttyUSB0"},  // opened as /dev/ttyUSB0: the same socket
        {"/dev/ttyUSB0", "dev-ttyUSB0"},
        {"/dev/tty USB:0\xC3\xA9", "dev-tty%20USB%3A0%C3%A9"},
        {"/dev/../x", "dev-..-x"},
    };
    for (const Case& c : cases) EXPECT_EQ(SafePortName(c.port), c.name) << c.port;
}

TEST(SocketPath, TheFolderIsTheRuntimeFoldersOrOneOfOursInTmp) {
    {
        // While the RuntimeFolder exists, SocketPathFor builds the path under its folder, in the
        // "corvane" subfolder.
        const test::RuntimeFolder runtime;
        EXPECT_EQ(SocketPathFor("sim"), runtime.Path() + "/corvane/sim.sock");
    }
    const char* old = ::getenv("XDG_RUNTIME_DIR");
    // The value is copied because the pointer returned by getenv need not stay valid once the
    // variable is unset.
    const std::string kept = old != nullptr ? old : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    // Without XDG_RUNTIME_DIR, the folder falls back to one in /tmp named after the user id.
    EXPECT_EQ(SocketPathFor("sim"), "/tmp/corvane-" + std::to_string(::getuid()) + "/sim.sock");
    if (old != nullptr) ::setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
}

TEST(SocketPath, TheFolderIsMadeOursAndAnyOtherIsRefused) {
    const test::RuntimeFolder runtime;
    // The socket folder is created with mode 0700, so that only this user can reach it.
    ASSERT_TRUE(PrepareSocketFolder().ok());
    EXPECT_EQ(ModeOf(runtime.Sockets()), 0700u);

    // A folder that others may write to is refused, even though it belongs to this user.
    ASSERT_EQ(::chmod(runtime.Sockets().c_str(), 0777), 0);
    Status refused = PrepareSocketFolder();
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().text.find("writable by others"), std::string::npos) << refused.error().text;

    std::filesystem::remove(runtime.Sockets());
    const test::TempFolder elsewhere;
    // A symbolic link where the folder should be is refused even though it leads to a real folder,
    // so the path can never be redirected.
    std::filesystem::create_directory_symlink(elsewhere.Path(), runtime.Sockets());
    refused = PrepareSocketFolder();
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().text.find("is not a folder"), std::string::npos) << refused.error().text;

    // A folder of another user: one of root's for anybody else; for root, one
    // given to nobody.
    const test::TempFolder foreign;
    // A user other than root cannot own "/", so it serves as the foreign folder.
    std::string folder = "/";
    if (::getuid() == 0) {
        ASSERT_EQ(::chown(foreign.Path().c_str(), 65534, 65534), 0);
        folder = foreign.Path();
    }
    // CheckSocketFolder is called directly so that an arbitrary folder can be judged.
    refused = CheckSocketFolder(folder);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().text.find("belongs to another user"), std::string::npos) << refused.error().text;
}

TEST(SocketPath, TheSocketIsTheUsersAloneAndGoesWithTheServer) {
    const test::RuntimeFolder runtime;
    SilentObserver observer;
    MeterSession session(observer);
    const std::string path = SocketPathFor("sim");
    {
        AutomationServer server(session);
        ASSERT_TRUE(server.Start("sim").ok());
        EXPECT_EQ(server.SocketPath(), path);
        // Besides the folder's 0700, the socket itself is opened only to its owner.
        EXPECT_EQ(ModeOf(path), 0600u);
        EXPECT_TRUE(AutomationClient::Served("sim"));

        // A second server on the same port name, in the same process, must fail with Busy. The
        // message must name the pid that holds the socket.
        AutomationServer second(session);
        const Status busy = second.Start("sim");
        ASSERT_FALSE(busy.ok());
        EXPECT_EQ(busy.error().kind, Failure::Busy);
        EXPECT_NE(busy.error().text.find("served already by"), std::string::npos) << busy.error().text;
        EXPECT_NE(busy.error().text.find("(pid " + std::to_string(::getpid()) + ")"), std::string::npos);
    }
    // Destroying the server removes its socket file, so Served turns false.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(AutomationClient::Served("sim"));
}

TEST(SocketPath, ASocketNobodyListensOnIsReplacedAndAnythingElseIsLeftAlone) {
    const test::RuntimeFolder runtime;
    ASSERT_TRUE(PrepareSocketFolder().ok());
    const std::string path = SocketPathFor("sim");
    {
        // A program that ended without removing its socket.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The bind creates the socket file. Closing the descriptor leaves that file behind with
        // nothing listening on it.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    SilentObserver observer;
    MeterSession session(observer);
    AutomationServer server(session);
    // Start must see that nobody answers on the old socket, replace it and serve.
    const Status started = server.Start("sim");
    ASSERT_TRUE(started.ok()) << started.error().text;
    EXPECT_TRUE(AutomationClient::Served("sim"));
    server.Stop();

    { std::ofstream(path) << "not a socket"; }
    // A regular file at the socket path is not removed: Start fails and the file stays.
    const Status refused = server.Start("sim");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().text.find("is not a socket"), std::string::npos) << refused.error().text;
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

}  // namespace
}  // namespace corvane
