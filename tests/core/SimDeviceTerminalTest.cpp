// The virtual device's command line on a pseudo-terminal: what the far end writes reaches the
// device, and its answers come back, as Wine's COM port sees them.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "core/support/WaitFor.h"

namespace {

// Finds the tool in the folder of the running test program: /build/tests gives
// /build/quillon-simdevice. If the link cannot be read, the path is empty, find_last_of returns
// npos, npos + 1 wraps to 0, and the bare tool name remains.
std::string ToolPath()
{
    char self[4096] = {};
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string path(self, length > 0 ? static_cast<size_t>(length) : 0);
    return path.substr(0, path.find_last_of('/') + 1) + "quillon-simdevice";
}

bool WaitForFile(const std::string& path, bool present)
{
    struct stat info = {};
    // lstat looks at the link itself, so a link whose terminal is already gone still counts as
    // present.
    return testsupport::WaitFor([&] { return (::lstat(path.c_str(), &info) == 0) == present; },
                                std::chrono::seconds(10));
}

// Collects bytes until it has the wanted number or five seconds have passed. The result may be
// short after a timeout, or longer than wanted, since one read takes up to 256 bytes.
std::string ReadFor(int fd, size_t want)
{
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < want && std::chrono::steady_clock::now() < deadline) {
        pollfd watch = {fd, POLLIN, 0};
        // The short poll lets the loop look at its deadline again when nothing arrives.
        if (::poll(&watch, 1, 50) > 0) {
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof(buffer));
            if (n > 0) {
                got.append(buffer, static_cast<size_t>(n));
            }
        }
    }
    return got;
}

} // namespace

TEST(SimDeviceTerminal, ServesTheDeviceOnTheLinkedTerminalAndRemovesTheLinkAtTheEnd)
{
    // The process id keeps test runs at the same time from sharing files.
    const std::string stem = "/tmp/quillon-simdevice-test-" + std::to_string(::getpid());
    const std::string link = stem + ".com";
    const std::string ready = stem + ".ready";
    const std::string tool = ToolPath();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child becomes the tool. If exec fails, _exit leaves without running the test program's
    // exit handlers. The 30 seconds limit the tool's life should an assertion end the test early.
    if (child == 0) {
        ::execl(tool.c_str(), tool.c_str(), "--device", "echo", "--seconds", "30", "--ready",
                ready.c_str(), link.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The ready file tells that the link can be opened.
    ASSERT_TRUE(WaitForFile(ready, true)) << tool;
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test.
    const int port = ::open(link.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(port, 0);
    termios settings = {};
    ::tcgetattr(port, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(port, TCSANOW, &settings);

    // Every byte value passes both ways unchanged (no line discipline on either side).
    std::string all;
    // The range includes bytes such as 0x03, CR and LF, which a terminal not in raw mode would act
    // on or convert.
    for (int i = 0; i < 256; ++i) {
        all += static_cast<char>(i);
    }
    ASSERT_EQ(::write(port, all.data(), all.size()), static_cast<ssize_t>(all.size()));
    EXPECT_EQ(ReadFor(port, all.size()), all);
    ::close(port);

    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Death by the signal would make WIFEXITED false, so the tool has to catch SIGTERM and end
    // with code 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(WaitForFile(link, false));
    ::unlink(ready.c_str());
}

#else
// Keeps the same test name on Windows, where it is reported as skipped.
TEST(SimDeviceTerminal, ServesTheDeviceOnTheLinkedTerminalAndRemovesTheLinkAtTheEnd)
{
    GTEST_SKIP() << "the terminal tool is a Unix program";
}
#endif
