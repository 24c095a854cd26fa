// The bootloader console of a legacy device: the text console the program logs in to, changes to
// 115200 baud, sends the image over and follows while the device programs itself.
#pragma once

#include "Quillon/protocols/VersionRecord.h"
#include "simdevice/DevicePersonality.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// How the console gives one of its answers. A withheld answer is a command the console ignores:
// nothing is sent and nothing changes. A delayed one takes effect when it is sent.
struct ConsoleAnswer
{
    bool withheld = false;
    int delayMs = 0;
    // Sent ahead of the answer's text (a 0x00 that a switching line puts out, say).
    std::string lead;
    // After the answer the console switches over for this long, and what it hears meanwhile is
    // lost: the program must pause before its next line.
    int busyMs = 0;
};

inline ConsoleAnswer SwitchingOver(int busyMs)
{
    ConsoleAnswer answer;
    answer.busyMs = busyMs;
    return answer;
}

// One status line of the programming phase, sent `delayMs` after the one before it (the first
// after the image has ended). The text goes out as given: line ends are part of it, and one line
// may be split over several entries.
struct ConsoleLine
{
    int delayMs = 0;
    std::string text;
};

struct BootloaderSettings
{
    // The prompt after the wake sequence; withheld, the console answers only the access word.
    ConsoleAnswer wake;
    // The prompt after the access word line.
    ConsoleAnswer accessWord;
    // Empty: the word the program is configured with.
    std::string word;
    // The echo of a break-in line before the console was logged in to; once logged in, the
    // console echoes everything until "echo off".
    ConsoleAnswer breakIn;
    ConsoleAnswer echoOff = SwitchingOver(1000);
    ConsoleAnswer baud;
    // Then it prepares its flash memory.
    ConsoleAnswer flash = SwitchingOver(500);
    // The image goes into a buffer of this size, which the console empties into its flash memory
    // at the rate below; what finds the buffer full is lost, so the program must pace its upload.
    int imageBufferBytes = 16384;
    int imageBytesPerMs = 400;
    // The image has ended once the line stayed quiet this long after its first byte. An image
    // with bytes lost, or one that is not whole and intact, fails the device's check: OPENING,
    // MD5 CHECK, ERROR in place of the lines below.
    int imageQuietMs = 500;
    std::vector<ConsoleLine> programming = ProgrammingLines(true);

    // OPENING, MD5 CHECK, PROGRAMMING, PROGRESS 10 ... 100, then OK or ERROR, 20 ms apart.
    static std::vector<ConsoleLine> ProgrammingLines(bool succeeds);
    // The lines tell the program that the device was programmed: the first line that is "OK" or
    // "ERROR" is "OK".
    static bool ProgrammingSucceeds(const std::vector<ConsoleLine>& lines);
};

// Parses the options after "bootloader" in a personality name: ":"-separated entries
// silent=<answer>+<answer>... (wake, word, break-in, echo-off, baud, flash) and result=ok|error.
// False for anything it does not understand.
bool ParseBootloaderOptions(std::string_view options, BootloaderSettings& settings);

// Asleep until it hears the wake sequence, at 19200 baud; 115200 from its confirmation of
// "baud 115200" until "reset", which puts it back to sleep. Answers go out in order from a
// thread of its own, so that they can be delayed. It loses what it hears while it switches over
// after an answer, and image bytes that find its buffer full.
//
// A device that falls into this console (a legacy device in recovery) hands it every byte it
// hears and lets it speak while IsAwake(): BaudRate() and IsAwake() take no lock, so they may be
// asked from inside an answer being sent.
class CBootloaderPersonality : public IDevicePersonality
{
public:
    struct HeardLine
    {
        std::string text;
        int baud;
    };

    explicit CBootloaderPersonality(BootloaderSettings settings = {});
    // Ends the answer thread; answers not yet sent are dropped.
    ~CBootloaderPersonality() override;

    CBootloaderPersonality(const CBootloaderPersonality&) = delete;
    CBootloaderPersonality& operator=(const CBootloaderPersonality&) = delete;

    int BaudRate() const override { return m_baud.load(); }
    void OnReceive(const BYTE* data, int size, IDeviceOutput& out) override;

    // From the wake sequence until "reset".
    bool IsAwake() const { return m_awake.load(); }

    // The non-empty lines it heard while awake and not taking an image, with its rate then.
    std::vector<HeardLine> Heard() const;
    // The bytes it took in flashing mode, the last image only, without those it lost.
    std::vector<BYTE> Image() const;
    int Resets() const;
    // The software of the image it programmed since it last woke from sleep; unset when none.
    std::optional<VersionRecord> Programmed() const;
    // "console-resets=<n>;image-bytes=<n>;image-lost=<n>;image-crc=0x<CRC-32 in hex>", the last
    // image's.
    std::string Report() const;
    std::string StateReport() const override { return Report(); }
    void Detach(IDeviceOutput& out) override;

private:
    enum class State
    {
        Asleep,
        LoggedOut, // awake, before the access word or a break-in was answered
        Console,
        Image,
    };

    using Clock = std::chrono::steady_clock;

    // Everything below runs under m_mutex.
    void OnWake();
    void OnLine(const std::string& line);
    void Echo(const BYTE* data, int size);
    void TakeImage(const BYTE* data, int size, Clock::time_point now, bool busy);
    void StartImage();
    void Answer(const ConsoleAnswer& answer, std::string text, std::function<void()> effect);
    void Schedule(Clock::time_point at, std::function<void()> action);
    void CheckImageEnd();
    void Reset();
    void Sender();
    // Sends through the output it last heard on, if it still has one.
    void Say(const std::string& text);

    const BootloaderSettings m_settings;
    const std::string m_word;
    std::atomic<int> m_baud;
    std::atomic<bool> m_awake{false};

    mutable std::mutex m_mutex;
    std::condition_variable m_wakeSender;
    State m_state = State::Asleep;
    bool m_echo = true;
    std::array<BYTE, 16> m_window{};
    size_t m_windowFill = 0;
    std::string m_line;
    std::vector<HeardLine> m_heard;
    std::vector<BYTE> m_image;
    size_t m_imageLost = 0;
    double m_bufferFill = 0; // image bytes not yet in flash memory
    Clock::time_point m_bufferAt;
    Clock::time_point m_lastImageByte;
    Clock::time_point m_busyUntil; // switching over until then
    int m_resets = 0;
    std::optional<VersionRecord> m_programmed;
    IDeviceOutput* m_out = nullptr;
    // Answers by due time, in order of scheduling among equals; a reset drops them all.
    std::multimap<Clock::time_point, std::function<void()>> m_pending;
    bool m_stopping = false;
    std::thread m_sender;
};

// "bootloader" or "bootloader:<options>"; nullptr for options it cannot read.
std::unique_ptr<IDevicePersonality> MakeBootloaderPersonality(std::string_view options);
