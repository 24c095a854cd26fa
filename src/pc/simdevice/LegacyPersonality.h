// The legacy device: answers the iPod-protocol requests at 19200 baud, resets, and on the protocol
// switch may become a Zav device.
#pragma once

#include "Quillon/protocols/IpodPacket.h"
#include "simdevice/BootloaderPersonality.h"
#include "simdevice/DevicePersonality.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The requests a legacy device knows, as it tells them apart.
enum class LegacyRequest
{
    ReadVehicle,
    WriteVehicle,
    ReadSetting,
    ReadSoftware,
    ReadBootloader,
    ReadModule,
    ReadIpodEnabled,
    WriteIpodEnabled,
    LegacyReset,
    Reset,
    Switch,
    Unknown,
};

struct LegacyVersion
{
    BYTE major = 0;
    BYTE minor = 0;
    BYTE build = 0;
};

struct LegacyDeviceSettings
{
    enum class OnSwitch
    {
        BecomeZav,  // acknowledge, then speak Zav at its rate
        StayLegacy, // acknowledge and carry on as before
    };

    BYTE vehicle = 1;
    BYTE browse = 0;
    BYTE setting0 = 0;
    LegacyVersion software{3, 2, 0};
    LegacyVersion bootloader{1, 0, 0};
    LegacyVersion module{2, 0, 0};
    BYTE ipodEnabled = 1;
    // How long a reset keeps the device deaf and dumb.
    int resetMs = 1000;
    OnSwitch onSwitch = OnSwitch::BecomeZav;
    // Requests heard and left unanswered.
    std::set<LegacyRequest> silent;
    // The device it becomes on the switch; unset: the "zav" personality by name. A device that
    // cannot become one stays legacy.
    std::function<std::unique_ptr<IDevicePersonality>()> makeZav;
    // Its bootloader console, which it falls into on the console's wake sequence (recovery).
    BootloaderSettings console;
};

// Software 3.2.0 or later resets on ResetRequest; earlier software on LegacyResetRequest.
bool NewResetSupported(const LegacyVersion& software);

// Parses the options after "legacy" in a personality name: ":"-separated `key=value` pairs
// (software=3.1.9, bootloader=, module= versions; vehicle=, browse=, setting=, ipod= bytes;
// reset-ms=<ms>; switch=zav|stay; silent=<request>+<request>..., with the request names
// read-vehicle, write-vehicle, setting, software, bootloader, module, read-ipod, write-ipod,
// legacy-reset, reset, switch). False for anything it does not understand.
bool ParseLegacyOptions(std::string_view options, LegacyDeviceSettings& settings);

class CLegacyPersonality : public IDevicePersonality
{
public:
    static constexpr int kBaudRate = 19200;

    struct HeardFrame
    {
        LegacyRequest request;
        WORD command;
        std::vector<BYTE> payload;
        std::chrono::steady_clock::time_point at;
    };

    explicit CLegacyPersonality(LegacyDeviceSettings settings = {});
    ~CLegacyPersonality() override;

    // 19200, or the Zav device's rate once it has switched.
    int BaudRate() const override;
    void OnReceive(const BYTE* data, int size, IDeviceOutput& out) override;

    // Every complete frame it heard while legacy and awake, in order.
    std::vector<HeardFrame> Heard() const;
    size_t HeardCount(LegacyRequest request) const;
    // The values now, writes included.
    LegacyDeviceSettings Current() const;
    bool HasSwitched() const { return m_zavView.load() != nullptr; }
    // Resets it went through: only on the reset request its software expects.
    int Resets() const;
    // "vehicle=<v>;browse=<b>;ipod=<i>;resets=<n>", then "<request>=<times heard>" for every
    // request name of ParseLegacyOptions, in that order.
    std::string Report() const;
    // Its Report, then its console's.
    std::string StateReport() const override { return Report() + ";" + m_console.Report(); }
    void Detach(IDeviceOutput& out) override;
    // The Zav device it became; null before the switch.
    IDevicePersonality* Zav() const { return m_zavView.load(); }
    // Has the line from the console's wake sequence until its "reset".
    CBootloaderPersonality& Console() { return m_console; }

    static LegacyRequest Classify(const CIpodPacket& frame);

private:
    // Under m_mutex; false once the device has become a Zav device.
    bool OnFrame(IDeviceOutput& out);
    void Reply(IDeviceOutput& out, std::initializer_list<BYTE> payload);
    bool Asleep(std::chrono::steady_clock::time_point now) const;

    mutable std::mutex m_mutex;
    LegacyDeviceSettings m_settings;
    CIpodPacket m_rx;
    std::vector<HeardFrame> m_heard;
    std::optional<std::chrono::steady_clock::time_point> m_awakeAt;
    int m_resets = 0;
    // Made once, on the switch; the view lets BaudRate answer without the lock from any thread.
    std::unique_ptr<IDevicePersonality> m_zav;
    std::atomic<IDevicePersonality*> m_zavView{nullptr};
    CBootloaderPersonality m_console;
};

// "legacy" or "legacy:<options>"; nullptr for options it cannot read.
std::unique_ptr<IDevicePersonality> MakeLegacyPersonality(std::string_view options);
