// Test support: rz or sz of lrzsz as a child process on a socket pair.
#include "core/support/LrzszPeer.h"

#if defined(__unix__)

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It is handed to the spawn call so that the child
// inherits this process's environment.
extern char** environ;

namespace zmtest {

// Closing the socket first gives the child end of file on its input, so it can leave by itself. If
// it is still running after 2 s it is killed, and the blocking waitpid then reaps it so that no
// zombie remains. A child that Wait has already reaped has a status of 0 or more and is not
// signalled.
LrzszPeer::~LrzszPeer()
{
    if (m_socket >= 0) {
        close(m_socket);
    }
    if (m_pid > 0 && Wait(2000) < 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

bool LrzszPeer::Available(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    // With "/usr/bin:/bin" the first pass takes positions 0 to 8 and the second 9 to 13; then
    // `start` is 14, past the size of 13, and the loop ends. The `min` turns "no more colon" into
    // the end of the string.
    for (size_t start = 0; start <= folders.size();) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool LrzszPeer::Start(const std::vector<std::string>& args, const std::filesystem::path& folder)
{
    int ends[2];
    // `m_pid` is never cleared, so one object runs one child in its life. It is tested before
    // socketpair, so a refused second start opens no descriptors.
    if (m_pid > 0 || args.empty() || socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The actions run in this order in the child, so both copies exist before the originals are
    // closed. If the child kept the parent's end, it would never see end of file when the parent
    // closes.
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> argv;
    for (const std::string& a : args) {
        // The pointers refer to the strings in `args`, which outlive the spawn call. The list must
        // end with a null pointer.
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the child's end closed, the child's exit shows up here as a
    // hang-up.
    close(ends[1]);
    if (error != 0) {
        close(ends[0]);
        return false;
    }
    m_pid = pid;
    m_socket = ends[0];
    return true;
}

bool LrzszPeer::Write(const uint8_t* data, size_t length)
{
    while (length > 0) {
        // send may take part of the data, so the loop goes on with the rest. MSG_NOSIGNAL turns a
        // vanished child into an error return; otherwise SIGPIPE would end the test program.
        const ssize_t n = send(m_socket, data, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

std::vector<uint8_t> LrzszPeer::Read(int waitMs)
{
    std::vector<uint8_t> out;
    pollfd p{m_socket, POLLIN, 0};
    if (m_socket < 0 || poll(&p, 1, waitMs) <= 0) {
        return out;
    }
    uint8_t buffer[16384];
    // One call returns at most 16384 bytes, so callers must repeat it to drain more. A hang-up
    // also wakes poll; recv then gives 0 and the result is empty, just as after a timeout.
    const ssize_t n = recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
        out.assign(buffer, buffer + n);
    }
    return out;
}

int LrzszPeer::Wait(int limitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (m_pid > 0 && m_status < 0) {
        int status = 0;
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            // A child can be reaped once, so the result is kept for later calls. Death by a signal
            // is reported as 128 plus its number: SIGKILL, 9, gives 137.
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m_status;
}

} // namespace zmtest

#else

namespace zmtest {

LrzszPeer::~LrzszPeer() = default;
// Answers no on platforms without POSIX, so a test can ask first and skip itself.
bool LrzszPeer::Available(const char*)
{
    return false;
}
bool LrzszPeer::Start(const std::vector<std::string>&, const std::filesystem::path&)
{
    return false;
}
bool LrzszPeer::Write(const uint8_t*, size_t)
{
    return false;
}
std::vector<uint8_t> LrzszPeer::Read(int)
{
    return {};
}
int LrzszPeer::Wait(int)
{
    return -1;
}

} // namespace zmtest

#endif
