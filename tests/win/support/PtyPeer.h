// Serial ports for tests under Wine: COM<n> mapped to a pseudo-terminal whose far end echoes, or
// two ports wired to each other like a null-modem cable.
#pragma once

#include <string>

// Wine maps dosdevices/com<n> to whatever terminal it links to. The far ends are a small Unix
// helper (perl, always on Debian) that Wine starts like any program: it makes the terminals and
// the links, echoes or relays every byte, and ends when the peer is destroyed or after a minute.
class CPtyPeer
{
public:
    enum class Mode
    {
        Echo, // one port; every byte written comes back
        Pair  // two ports; what one writes, the other reads
    };

    CPtyPeer() = default;
    ~CPtyPeer();
    CPtyPeer(const CPtyPeer&) = delete;
    CPtyPeer& operator=(const CPtyPeer&) = delete;

    // Whether this runs under Wine, where the peer can be made.
    static bool Available();
    // Maps the first free port (or pair of neighbouring ports) from COM<firstPort> on and waits
    // until it is there; false when none could be made.
    bool Start(int firstPort, Mode mode = Mode::Echo);
    // "COM<n>": the port, or the first of the pair.
    std::wstring PortName() const { return m_name; }
    // The second port of a pair.
    std::wstring OtherPortName() const { return m_otherName; }

private:
    enum class Result
    {
        Ready,
        Busy,
        Failed
    };
    Result TryPort(int port, Mode mode);

    std::wstring m_script; // the helper's script, as a Windows path
    std::wstring m_name;
    std::wstring m_otherName;
};
