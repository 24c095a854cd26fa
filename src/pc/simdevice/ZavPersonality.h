// The Zav device: answers the Zav requests at 115200 baud, takes and gives files by ZMODEM with
// the project's own engine, reports its programming, and injects the faults tests ask for.
#pragma once

#include "Quillon/protocols/ZavMessage.h"
#include "Quillon/protocols/Zmodem.h"
#include "simdevice/BootloaderPersonality.h"
#include "simdevice/DevicePersonality.h"
#include "simdevice/ReceivedImage.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class IDeviceOutput;

struct ZavVersionRecord
{
    WORD type = 0;
    BYTE major = 0;
    BYTE minor = 0;
    BYTE build = 0;
};

struct ZavDeviceSettings
{
    WORD authValue = 1;
    // The first version record; its type is the device's product type.
    ZavVersionRecord bootstrap{33, 1, 2, 3};
    // The records after it (at most two are read): software, Bluetooth module (4096 to 4098).
    std::vector<ZavVersionRecord> software{{33, 3, 4, 5}, {4097, 1, 2, 3}};
    WORD codingType = 33;
    WORD codingSystem = 0x0102;
    BYTE codingA = 0x03;
    WORD codingB = 0x0405;
    std::array<BYTE, 8> serial{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    // The value of local identifier 2: non-zero while the device is in bypass mode. Other
    // identifiers read 0.
    DWORD bypass = 0;
    BYTE resetStatus = 1;
    // Whether it accepts FlashSendFile, ConfigReceiveFile and ConfigSendFile.
    bool acceptFlash = true;
    bool acceptConfigReceive = true;
    bool acceptConfigSend = true;
    // Its configuration file: sent on ConfigReceiveFile, replaced by a received "Talvenex.ini".
    std::string configuration = "[general]\r\nvehicle=astonmartin\r\nvolume=12\r\n";
    // Commands heard and left unanswered.
    std::set<WORD> silent;
    // How long each answer takes, and the pause between two programming reports (0: the reports
    // go out at once, right behind the transfer's last bytes).
    int replyDelayMs = 0;
    int statusIntervalMs = 5;
    // Programming of a readable image ends in an error instead of success.
    bool flashFails = false;
    // A received image gets no programming reports at all: the device falls silent.
    bool flashSilent = false;
    // The line is the device's own Bluetooth module: programming a module image takes the line
    // down, so none of that update's reports reaches the program.
    bool radioLine = false;
    // Faults counted over the bytes of one transfer, both directions, from its acceptance: at
    // byte N the device falls dead (hears and says nothing more, as a pulled cable), or cancels
    // the transfer and goes back to frames. -1: never.
    long long dropAtByte = -1;
    long long cancelAtByte = -1;
    // Every Nth byte heard, or sent, is corrupted; 0: none.
    unsigned corruptEveryHeard = 0;
    unsigned corruptEverySent = 0;
};

// Parses the options after "zav" in a personality name: ":"-separated `key=value` pairs,
// silent=<request>+... and refuse=<request>+..., with the request names auth, software, coding,
// serial, local-id, reset, flash, config-receive, config-send (refuse takes the last three only);
// product=<type> (bootstrap, application and coding type), bootstrap=<M.m.b>,
// application=<M.m.b>, application-type=<type> (62: a reset puts the device into its bootloader
// console, until the console's "reset" brings the application back), module=<type>@<M.m.b> or
// module=none, coding=<system>.<a>.<b> (hexadecimal), serial=<16 hex digits>, bypass=<value>,
// flash=ok|error|silent (programming succeeds, ends in the error stage, or reports nothing),
// drop-at=<n> and cancel-at=<n> (dropAtByte, cancelAtByte), corrupt-heard=<n> and
// corrupt-sent=<n> (corruptEveryHeard, corruptEverySent), status-interval=<ms>. False for
// anything it does not understand.
bool ParseZavOptions(std::string_view options, ZavDeviceSettings& settings);

// Answers arrive through the output the device last heard on; the device keeps a thread of its own
// for delayed answers, the programming reports and the ZMODEM session's clock. Received files are
// kept in a folder of its own, removed with it. Every operation is thread-safe.
class CZavPersonality : public IDevicePersonality, private IZmodemUser
{
public:
    static constexpr int kBaudRate = kZavBaudRate;

    // A frame heard or said (an answer or a status report), with when.
    struct Frame
    {
        WORD command;
        std::vector<BYTE> payload;
        std::chrono::steady_clock::time_point at;
    };

    explicit CZavPersonality(ZavDeviceSettings settings = {});
    ~CZavPersonality() override;

    CZavPersonality(const CZavPersonality&) = delete;
    CZavPersonality& operator=(const CZavPersonality&) = delete;

    // The console's rate while the device is in its bootloader.
    int BaudRate() const override;
    void OnReceive(const BYTE* data, int size, IDeviceOutput& out) override;

    // Changes the settings while it runs.
    void Change(const std::function<void(ZavDeviceSettings&)>& change);
    ZavDeviceSettings Current() const;

    // Every complete frame heard while in frame mode, and every frame said, in order.
    std::vector<Frame> Heard() const;
    std::vector<Frame> Said() const;
    size_t HeardCount(WORD command) const;
    // The files it received, by the name the sender gave, in full.
    std::optional<std::vector<BYTE>> ReceivedFile(const std::string& name) const;
    int Resets() const;
    // The bootloader console of an application of software type 62, else null.
    CBootloaderPersonality* Console() { return m_console.get(); }
    // Its console's Report, when it has one.
    std::string StateReport() const override;
    void Detach(IDeviceOutput& out) override;
    // It fell dead (dropAtByte).
    bool IsDead() const;
    // No transfer runs and nothing waits to be said.
    bool IsQuiet() const;

private:
    enum class Mode
    {
        Frames,
        AwaitSender, // accepted a file: waits for the program's ZRQINIT
        Receiving,
        Sending,
    };
    // A frame to say at `due`, and what to do once it is out (under the lock).
    struct Scheduled
    {
        std::chrono::steady_clock::time_point due;
        WORD command;
        std::vector<BYTE> payload;
        std::function<void()> then;
    };

    int ZmodemWrite(CZmodem* session, const BYTE* data, int length) override;
    void OnZmodemReceiveEvent(CZmodem* session, int event, int value) override;
    void OnZmodemSendEvent(CZmodem* session, int event, int value) override;

    // All below run under m_mutex.
    void OnFrame();
    void Answer(WORD command, const std::vector<BYTE>& payload, std::function<void()> then = {});
    void Say(WORD command, std::vector<BYTE> payload, std::chrono::milliseconds delay,
             std::function<void()> then = {});
    void SayNow(Scheduled& item);
    void SendNow(const BYTE* data, int size);
    void HearTransferBytes(const BYTE* data, int size);
    // One byte heard while waiting for the program's ZRQINIT; true when it was taken here.
    bool AwaitSender(BYTE b);
    // Counts transfer bytes towards the faults; false when the rest must not be passed on.
    bool CountTransferBytes(long long count);
    void ApplyPendingFault();
    void EndTransfer();
    void OnFileReceived();
    // Checks the image and reports its programming; a good one becomes the software it runs.
    void StartProgramming(const std::vector<BYTE>& image);
    // The versions it reports from now on are those of `software`.
    void RunNewSoftware(const VersionRecord& software);
    void Run();

    mutable std::recursive_mutex m_mutex;
    ZavDeviceSettings m_settings;
    IDeviceOutput* m_out = nullptr;
    CZavMessage m_rx{100};
    CZmodem m_zmodem;
    Mode m_mode = Mode::Frames;
    bool m_expectImage = false; // the file being received is the update image
    std::string m_sendWindow;   // the last bytes heard while waiting for the sender
    long long m_transferBytes = 0;
    enum class Fault
    {
        None,
        Drop,
        Cancel,
    } m_pendingFault = Fault::None;
    bool m_dead = false;
    unsigned long long m_heardCount = 0;
    unsigned long long m_sentCount = 0;
    std::deque<Scheduled> m_scheduled;
    std::vector<Frame> m_heard;
    std::vector<Frame> m_said;
    std::map<std::string, std::vector<BYTE>> m_received;
    int m_resets = 0;
    std::filesystem::path m_folder;

    std::condition_variable_any m_wake;
    bool m_stop = false;
    std::thread m_thread;

    // From the answer to a reset until the console's own reset, the console has the line.
    std::unique_ptr<CBootloaderPersonality> m_console;
    std::atomic<bool> m_inConsole{false};
    int m_consoleResetsAtEntry = 0;
};

// "zav" or "zav:<options>"; nullptr for options it cannot read.
std::unique_ptr<IDevicePersonality> MakeZavPersonality(std::string_view options);
