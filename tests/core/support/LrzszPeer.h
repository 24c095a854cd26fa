// Test support: a standard ZMODEM program (rz or sz of lrzsz) run as a child process whose
// standard input and output are one end of a socket pair. POSIX only; elsewhere nothing starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zmtest {

class LrzszPeer
{
public:
    LrzszPeer() = default;
    LrzszPeer(const LrzszPeer&) = delete;
    LrzszPeer& operator=(const LrzszPeer&) = delete;
    // Closes its end, gives the child a moment to leave, then ends it.
    ~LrzszPeer();

    // Whether `program` is found on the search path.
    static bool Available(const char* program);
    // Starts args[0] with the rest as its arguments, in `folder`; its messages are dropped.
    bool Start(const std::vector<std::string>& args, const std::filesystem::path& folder);
    // Writes all of `data`; false once the child has gone.
    bool Write(const uint8_t* data, size_t length);
    // What the child wrote within `waitMs` (nothing when it wrote nothing).
    std::vector<uint8_t> Read(int waitMs);
    // Waits up to `limitMs` for the child's end: its exit status, or -1 while it runs.
    int Wait(int limitMs);

private:
    int m_pid = -1;
    int m_socket = -1;
    int m_status = -1;
};

} // namespace zmtest
