// Serial ports for tests under Wine: COM<n> mapped to a pseudo-terminal whose far end echoes, or
// two ports wired to each other like a null-modem cable.
#include "win/support/PtyPeer.h"

#include <windows.h>

#include <fstream>

namespace {

// ARGV: mode (echo or pair), time limit in seconds, ready file, busy file, then one link (echo)
// or two (pair). Makes a raw pseudo-terminal for each link, creates the ready file and echoes or
// relays until this script is deleted or the time is up. A link that exists belongs to another
// test: then it creates the busy file and ends.
const char kScript[] = R"(use strict;
use POSIX qw(:termios_h);
my ($mode, $limit, $ready, $busy, @links) = @ARGV;
for my $link (@links) {
    if (-l $link) {
        open(my $flag, ">", $busy);
        exit 0;
    }
}
my (@masters, @holds);
for my $link (@links) {
    sysopen(my $master, "/dev/ptmx", POSIX::O_RDWR() | POSIX::O_NOCTTY()) or die "ptmx: $!";
    my $unlock = pack("L", 0);
    ioctl($master, 0x40045431, $unlock) or die "unlock: $!";
    my $number = pack("L", 0);
    ioctl($master, 0x80045430, $number) or die "number: $!";
    my $slave = "/dev/pts/" . unpack("L", $number);
    sysopen(my $hold, $slave, POSIX::O_RDWR() | POSIX::O_NOCTTY()) or die "slave: $!";
    my $termios = POSIX::Termios->new;
    $termios->getattr(fileno $hold);
    $termios->setiflag(0);
    $termios->setoflag(0);
    $termios->setlflag(0);
    $termios->setcflag(CS8 | CREAD | CLOCAL);
    $termios->setcc(VMIN, 1);
    $termios->setcc(VTIME, 0);
    $termios->setattr(fileno $hold, TCSANOW) or die "raw: $!";
    symlink($slave, $link) or die "link: $!";
    push @masters, $master;
    push @holds, $hold;
}
open(my $flag, ">", $ready) or die "ready: $!";
close($flag);
my $end = time + $limit;
while (time < $end && -e $0) {
    my $in = '';
    vec($in, fileno($_), 1) = 1 for @masters;
    next unless select(my $waiting = $in, undef, undef, 0.1) > 0;
    for my $i (0 .. $#masters) {
        next unless vec($waiting, fileno($masters[$i]), 1);
        my $got = sysread($masters[$i], my $data, 4096);
        next unless $got;
        my $to = $mode eq "pair" ? $masters[1 - $i] : $masters[$i];
        syswrite($to, $data);
    }
}
unlink $_ for @links;
unlink $ready;
)";

std::wstring Environment(const wchar_t* name)
{
    wchar_t value[1024];
    const DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

// Z: is the Unix root in every Wine prefix.
std::wstring WindowsPath(const std::wstring& unixPath)
{
    std::wstring path = L"Z:" + unixPath;
    for (wchar_t& c : path) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    return path;
}

} // namespace

bool CPtyPeer::Available()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr &&
           !Environment(L"WINEPREFIX").empty();
}

bool CPtyPeer::Start(int firstPort, Mode mode)
{
    for (int port = firstPort; port < firstPort + 20; ++port) {
        switch (TryPort(port, mode)) {
        case Result::Ready:
            return true;
        case Result::Busy:
            continue;
        case Result::Failed:
            return false;
        }
    }
    return false;
}

CPtyPeer::Result CPtyPeer::TryPort(int port, Mode mode)
{
    if (!Available()) {
        return Result::Failed;
    }
    const std::wstring devices = Environment(L"WINEPREFIX") + L"/dosdevices/com";
    m_name = L"COM" + std::to_wstring(port);
    std::wstring links = L" " + devices + std::to_wstring(port);
    if (mode == Mode::Pair) {
        m_otherName = L"COM" + std::to_wstring(port + 1);
        links += L" " + devices + std::to_wstring(port + 1);
    }
    // A link's own name is a device name to Windows paths: readiness shows in a file of its own.
    static int made = 0;
    const std::wstring unixStem = L"/tmp/quillon-ptypeer-" +
                                  std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(++made);
    const std::wstring unixScript = unixStem + L".pl";
    const std::wstring unixReady = unixStem + L".ready";
    const std::wstring unixBusy = unixStem + L".busy";
    m_script = WindowsPath(unixScript);
    const std::wstring ready = WindowsPath(unixReady);
    const std::wstring busy = WindowsPath(unixBusy);
    {
        std::ofstream script(m_script.c_str(), std::ios::binary);
        script << kScript;
        if (!script) {
            return Result::Failed;
        }
    }
    std::wstring command = L"/usr/bin/perl " + unixScript +
                           (mode == Mode::Pair ? L" pair" : L" echo") + L" 60 " + unixReady + L" " +
                           unixBusy + links;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return Result::Failed;
    }
    // A Unix program has no process handle, and its "thread handle" is no handle at all:
    // closing it would close one of this process's own.
    if (process.hProcess != nullptr) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    const ULONGLONG deadline = GetTickCount64() + 10000;
    while (GetFileAttributesW(ready.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (GetFileAttributesW(busy.c_str()) != INVALID_FILE_ATTRIBUTES) {
            DeleteFileW(busy.c_str());
            DeleteFileW(m_script.c_str());
            return Result::Busy;
        }
        if (GetTickCount64() >= deadline) {
            return Result::Failed;
        }
        Sleep(10);
    }
    return Result::Ready;
}

CPtyPeer::~CPtyPeer()
{
    if (!m_script.empty()) {
        DeleteFileW(m_script.c_str()); // the helper sees it gone, removes its links and ends
    }
}
