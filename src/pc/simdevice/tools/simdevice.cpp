// quillon-simdevice: the virtual device on a pseudo-terminal, which Wine can map to a COM port.
#include "simdevice/DeviceOutput.h"
#include "simdevice/DevicePersonality.h"
#include "simdevice/Personalities.h"
#include "simdevice/tools/CommandLine.h"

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
#include <utility>

namespace {

const char kTool[] = "quillon-simdevice";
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

// A device to serve on a terminal behind `link`.
struct ServeOptions
{
    std::string device = "zav";
    long seconds = 0;
    const char* ready = nullptr;
    const char* link = nullptr;
};

using ServeCommandLine = CommandLine<ServeOptions>;

ServeCommandLine ParseCommandLine(int argc, char** argv)
{
    ServeCommandLine line;
    ServeOptions& options = line.options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--help" || arg == "-h") {
            return ServeCommandLine::Help();
        } else if (arg == "--device" && value != nullptr) {
            options.device = value;
            ++i;
        } else if (arg == "--seconds" && value != nullptr) {
            char* end = nullptr;
            options.seconds = std::strtol(value, &end, 10);
            if (*end != 0 || options.seconds < 0) {
                return ServeCommandLine::Wrong("--seconds needs a count");
            }
            ++i;
        } else if (arg == "--ready" && value != nullptr) {
            options.ready = value;
            ++i;
        } else if (!arg.empty() && arg[0] != '-' && options.link == nullptr) {
            options.link = argv[i];
        } else {
            return ServeCommandLine::Wrong("cannot use \"" + arg + "\"");
        }
    }
    if (options.link == nullptr) {
        return ServeCommandLine::Wrong("LINK is missing");
    }
    return line;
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

// Serves `personality` on a new pseudo-terminal behind options.link until a signal or the time
// ends it; the exit code.
int Serve(const ServeOptions& options, std::unique_ptr<IDevicePersonality> personality)
{
    const long seconds = options.seconds;
    const char* const link = options.link;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::perror("quillon-simdevice: pseudo-terminal");
        return 1;
    }
    const char* slave = ::ptsname(master);
    // Holding the slave open keeps the master readable between the program's opens.
    const int hold = slave != nullptr ? ::open(slave, O_RDWR | O_NOCTTY) : -1;
    if (hold < 0 || !MakeRaw(hold)) {
        std::perror("quillon-simdevice: terminal");
        return 1;
    }
    ::unlink(link); // a link left by an earlier run
    if (::symlink(slave, link) != 0) {
        std::perror("quillon-simdevice: link");
        return 1;
    }
    if (options.ready != nullptr) {
        std::FILE* flag = std::fopen(options.ready, "w");
        if (flag != nullptr) {
            std::fclose(flag);
        }
    }
    std::printf("quillon-simdevice: %s on %s (%s)\n", options.device.c_str(), link, slave);
    std::fflush(stdout);

    struct sigaction action = {};
    action.sa_handler = &OnSignal;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    CTerminalOutput output(master);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    BYTE buffer[4096];
    while (g_stop == 0 && (seconds == 0 || std::chrono::steady_clock::now() < end)) {
        pollfd watch = {master, POLLIN, 0};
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

} // namespace

int main(int argc, char** argv)
{
    const ServeCommandLine line = ParseCommandLine(argc, argv);
    if (line.kind != ServeCommandLine::Kind::Run) {
        return AnswerWithoutWork(line, kTool, kUsage);
    }
    std::unique_ptr<IDevicePersonality> personality = MakePersonality(line.options.device);
    if (personality == nullptr) {
        return PrintUsage(kTool, kUsage, "no device \"" + line.options.device + "\"");
    }
    return Serve(line.options, std::move(personality));
}
