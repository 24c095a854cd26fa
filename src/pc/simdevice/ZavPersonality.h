// The Zav device: answers the Zav requests at 115200 baud, takes and gives files by ZMODEM with
// the project's own engine, reports its programming, and injects the faults tests ask for.
#pragma once

#include "Quillon/protocols/VersionRecord.h"
#include "Quillon/protocols/ZavMessage.h"
#include "Quillon/protocols/Zmodem.h"
#include "simdevice/BootloaderPersonality.h"
#include "simdevice/DevicePersonality.h"
#include "simdevice/ZavDeviceSettings.h"
#include "simdevice/ZavLineFaults.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class IDeviceOutput;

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

    // The session's calls; each takes the lock (ZavPersonalityZmodem.cpp).
    int ZmodemWrite(CZmodem* session, const BYTE* data, int length) override;
    void OnZmodemReceiveEvent(CZmodem* session, int event, int value) override;
    void OnZmodemSendEvent(CZmodem* session, int event, int value) override;

    // All below run under m_mutex.
    // The device's behaviour: its answers, programming reports and clock (ZavPersonality.cpp).
    void OnFrame();
    void Answer(WORD command, const std::vector<BYTE>& payload, std::function<void()> then = {});
    void Say(WORD command, std::vector<BYTE> payload, std::chrono::milliseconds delay,
             std::function<void()> then = {});
    void SayNow(Scheduled& item);
    void SendNow(const BYTE* data, int size);
    // Checks the image and reports its programming; a good one becomes the software it runs.
    void StartProgramming(const std::vector<BYTE>& image);
    // The versions it reports from now on are those of `software`.
    void RunNewSoftware(const VersionRecord& software);
    void Run();

    // Its ZMODEM host: the transfers and the faults that end them (ZavPersonalityZmodem.cpp).
    // It accepted a file (the update image when `image`): waits for the program's ZRQINIT.
    void AwaitFile(bool image);
    // It sends its configuration file.
    void SendConfiguration();
    // One byte heard while waiting for the program's ZRQINIT; true when it was taken here.
    bool AwaitSender(BYTE b);
    void HearTransferBytes(const BYTE* data, int size);
    void ApplyPendingFault();
    void EndTransfer();
    void OnFileReceived();

    mutable std::recursive_mutex m_mutex;
    ZavDeviceSettings m_settings;
    IDeviceOutput* m_out = nullptr;
    CZavMessage m_rx{100};
    CZmodem m_zmodem;
    Mode m_mode = Mode::Frames;
    bool m_expectImage = false; // the file being received is the update image
    std::string m_sendWindow;   // the last bytes heard while waiting for the sender
    CZavLineFaults m_faults{m_settings};
    bool m_dead = false;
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
