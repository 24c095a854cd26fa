// quillon-simdevice: the virtual device on a pseudo-terminal, which Wine can map to a COM port.
#include "simdevice/DeviceOutput.h"
#include "simdevice/DevicePersonality.h"
#include "simdevice/Personalities.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Opens a pseudo-terminal, puts a link to its slave side at LINK and passes what arrives on the
// master side to a personality chosen by name. The personality answers through CTerminalOutput,
// which writes to the same master and locks because answers may come from another thread. The loop
// in main polls in short steps, so that it notices the stop flag set by OnSignal and the optional
// time limit. The order at the end matters: the link goes first, then the personality, and only
// then the descriptors it may still be writing to.
const char kUsage[] =
    "usage: quillon-simdevice [options] LINK\n"
    "  Makes a pseudo-terminal, links LINK to it (for Wine: <prefix>/dosdevices/com<n>) and\n"
    "  serves the virtual device on it until it is stopped (SIGINT, SIGTERM) or its time is up;\n"
    "  then removes LINK.\n"
    "  --device NAME     personality, as the stand-in kits take it (default \"zav\")\n"
    "  --seconds N       end after N seconds (default 0: never)\n"
    "  --ready FILE      create FILE once LINK is there\n";

// Set in the signal handler and read by the loop in main; this type is one the language allows a
// handler to write.
volatile sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    // Very little may be done inside a handler, so the cleanup is left to main.
    g_stop = 1;
}

// What the device says goes out on the terminal's master side, from any thread.
class CTerminalOutput : public IDeviceOutput
{
public:
    explicit CTerminalOutput(int master) : m_master(master) {}

    void Send(const BYTE* data, int size) override
    {
        // Held for the whole message: write may take only a part of it, and another thread's
        // answer must not land in between.
        std::lock_guard<std::mutex> lock(m_mutex);
        while (size > 0) {
            const ssize_t written = ::write(m_master, data, static_cast<size_t>(size));
            if (written < 0) {
                // Interrupted or full for the moment: the same bytes are tried again after a
                // millisecond. The lock stays held, so other senders wait as well.
                if (errno == EINTR || errno == EAGAIN) {
                    ::usleep(1000);
                    continue;
                }
                return; // the terminal is gone: the answer is lost, as on a cut line
            }
            // After 6 of 10 bytes, data points at the seventh and size is 4.
            data += written;
            size -= static_cast<int>(written);
        }
    }

private:
    const int m_master;
    std::mutex m_mutex;
};

int Usage(const char* problem)
{
    if (problem != nullptr) {
        std::fprintf(stderr, "quillon-simdevice: %s\n", problem);
    }
    std::fputs(kUsage, stderr);
    return 2;
}

// A raw terminal, so that every byte passes unchanged in both directions.
bool MakeRaw(int fd)
{
    termios settings = {};
    if (::tcgetattr(fd, &settings) != 0) {
        return false;
    }
    ::cfmakeraw(&settings);
    // CLOCAL makes the terminal ignore modem status lines, and CREAD keeps its receiver on.
    settings.c_cflag |= CLOCAL | CREAD;
    return ::tcsetattr(fd, TCSANOW, &settings) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string device = "zav";
    long seconds = 0;
    const char* ready = nullptr;
    const char* link = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--device" && value != nullptr) {
            device = value;
            ++i;
        } else if (arg == "--seconds" && value != nullptr) {
            char* end = nullptr;
            seconds = std::strtol(value, &end, 10);
            // Refuses trailing characters, as in "5s", and negative counts; 0 stands for no limit.
            if (*end != 0 || seconds < 0) {
                return Usage("--seconds needs a count");
            }
            ++i;
        } else if (arg == "--ready" && value != nullptr) {
            ready = value;
            ++i;
        } else if (!arg.empty() && arg[0] != '-' && link == nullptr) {
            link = argv[i];
        } else {
            // Also reached by an option whose value is absent because it comes last, by a second
            // LINK and by an empty argument.
            return Usage(("cannot use \"" + arg + "\"").c_str());
        }
    }
    if (link == nullptr) {
        return Usage("LINK is missing");
    }
    // Made before the terminal, so an unknown name ends the run without touching LINK.
    std::unique_ptr<IDevicePersonality> personality = MakePersonality(device);
    if (personality == nullptr) {
        return Usage(("no device \"" + device + "\"").c_str());
    }

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // The slave side can be opened only after grantpt and unlockpt have succeeded.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::perror("quillon-simdevice: pseudo-terminal");
        return 1;
    }
    const char* slave = ::ptsname(master);
    // Holding the slave open keeps the master readable between the program's opens.
    const int hold = slave != nullptr ? ::open(slave, O_RDWR | O_NOCTTY) : -1;
    // The raw mode is set before the link exists, so a program that opens LINK does not meet echo
    // or line editing.
    if (hold < 0 || !MakeRaw(hold)) {
        std::perror("quillon-simdevice: terminal");
        return 1;
    }
    ::unlink(link); // a link left by an earlier run
    // symlink does not replace an existing path, hence the unlink before it, whose result is
    // ignored because there may be nothing to remove.
    if (::symlink(slave, link) != 0) {
        std::perror("quillon-simdevice: link");
        return 1;
    }
    if (ready != nullptr) {
        // An empty file is enough, as its existence is the signal. The device runs on even if it
        // cannot be created.
        std::FILE* flag = std::fopen(ready, "w");
        if (flag != nullptr) {
            std::fclose(flag);
        }
    }
    std::printf("quillon-simdevice: %s on %s (%s)\n", device.c_str(), link, slave);
    // Output to a pipe or file is buffered, and the line would otherwise appear only at exit.
    std::fflush(stdout);

    struct sigaction action = {};
    action.sa_handler = &OnSignal;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    CTerminalOutput output(master);
    // The steady clock is not moved by changes of the system time. With 0 seconds this moment is
    // already past, so the loop tests seconds first.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    BYTE buffer[4096];
    while (g_stop == 0 && (seconds == 0 || std::chrono::steady_clock::now() < end)) {
        pollfd watch = {master, POLLIN, 0};
        // While the line is quiet, the 100 ms bound how late a stop or the time limit is noticed.
        // Time-outs, interrupted polls and wake-ups without data all go back to the loop's
        // condition.
        if (::poll(&watch, 1, 100) <= 0 || (watch.revents & POLLIN) == 0) {
            continue;
        }
        const ssize_t got = ::read(master, buffer, sizeof(buffer));
        if (got > 0) {
            personality->OnReceive(buffer, static_cast<int>(got), output);
        }
    }
    ::unlink(link);
    personality.reset(); // its own thread may answer until it is gone
    ::close(hold);
    ::close(master);
    return 0;
}
