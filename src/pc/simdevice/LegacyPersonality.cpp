// The legacy device: answers the iPod-protocol requests at 19200 baud, resets, and on the protocol
// switch may become a Zav device.
#include "simdevice/LegacyPersonality.h"

#include "simdevice/DeviceOutput.h"
#include "simdevice/Personalities.h"
#include "simdevice/SettingsText.h"

#include <charconv>
#include <string>
#include <tuple>

namespace {

// Cuts the program's byte stream into frames and answers them from one settings record, which
// write requests change. OnReceive lets the console hear the bytes first, then feeds them singly
// to m_rx; each complete frame goes to OnFrame, which classifies it, logs it and replies, resets
// or switches. After a successful switch m_zavView sends later input and rate queries to the new
// device. The log, the settings and the reset deadline are shared under m_mutex. The option
// parsers fill the settings record that the constructor takes over.
constexpr WORD kSettingsCommand = 0x0180;
constexpr WORD kSwitchCommand = 0x0181;
constexpr BYTE kValue = 0x03;

struct RequestName
{
    std::string_view name;
    LegacyRequest request;
};

// ParseSilent and Report both walk this table, so an entry is at once a name for silent= and a
// counter in the report, in this order. Unknown has no entry: it cannot be named in silent= and
// the report does not count it.
constexpr RequestName kRequestNames[] = {
    {"read-vehicle", LegacyRequest::ReadVehicle},
    {"write-vehicle", LegacyRequest::WriteVehicle},
    {"setting", LegacyRequest::ReadSetting},
    {"software", LegacyRequest::ReadSoftware},
    {"bootloader", LegacyRequest::ReadBootloader},
    {"module", LegacyRequest::ReadModule},
    {"read-ipod", LegacyRequest::ReadIpodEnabled},
    {"write-ipod", LegacyRequest::WriteIpodEnabled},
    {"legacy-reset", LegacyRequest::LegacyReset},
    {"reset", LegacyRequest::Reset},
    {"switch", LegacyRequest::Switch},
};

// The whole text must be the number: from_chars stops at the first character it cannot use, so
// "12x" fails, and so does empty text. Both bounds are included. The value may already be
// overwritten when the range check fails, so it counts only when the result is true.
bool ParseNumber(std::string_view text, int low, int high, int& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= low &&
           value <= high;
}

bool ParseByteValue(std::string_view text, BYTE& value)
{
    // Going through an int lets 256 be refused instead of wrapping to 0, and leaves the caller's
    // byte untouched on failure.
    int v = 0;
    if (!ParseNumber(text, 0, 255, v)) {
        return false;
    }
    value = static_cast<BYTE>(v);
    return true;
}

// "major.minor.build"
bool ParseVersion(std::string_view text, LegacyVersion& version)
{
    return settingstext::ParseVersion(text, version.major, version.minor, version.build);
}

// Takes one name off the front in each pass: "reset+switch" inserts Reset, leaves "switch", then
// inserts Switch and ends. Names ahead of an unknown one stay in the set even though the result is
// false.
bool ParseSilent(std::string_view text, std::set<LegacyRequest>& silent)
{
    while (!text.empty()) {
        const size_t plus = text.find('+');
        const std::string_view name = text.substr(0, plus);
        bool known = false;
        for (const RequestName& entry : kRequestNames) {
            if (entry.name == name) {
                silent.insert(entry.request);
                known = true;
            }
        }
        if (!known) {
            return false;
        }
        text = plus == std::string_view::npos ? std::string_view() : text.substr(plus + 1);
    }
    return true;
}

// Splits at the first '=' and lets the key choose the parser and its bounds. A repeated key
// overwrites the earlier value, except silent, whose names add up.
bool ParseOption(std::string_view option, LegacyDeviceSettings& s)
{
    const size_t eq = option.find('=');
    if (eq == std::string_view::npos) {
        return false;
    }
    const std::string_view key = option.substr(0, eq);
    const std::string_view value = option.substr(eq + 1);
    if (key == "software") {
        return ParseVersion(value, s.software);
    }
    if (key == "bootloader") {
        return ParseVersion(value, s.bootloader);
    }
    if (key == "module") {
        return ParseVersion(value, s.module);
    }
    if (key == "vehicle") {
        return ParseByteValue(value, s.vehicle);
    }
    if (key == "browse") {
        return ParseByteValue(value, s.browse);
    }
    if (key == "setting") {
        return ParseByteValue(value, s.setting0);
    }
    if (key == "ipod") {
        return ParseByteValue(value, s.ipodEnabled);
    }
    if (key == "reset-ms") {
        // The longest reset is ten minutes. With 0 the device is awake again at once, because
        // Asleep tests with a strict less-than.
        return ParseNumber(value, 0, 600000, s.resetMs);
    }
    if (key == "switch") {
        if (value == "zav") {
            s.onSwitch = LegacyDeviceSettings::OnSwitch::BecomeZav;
        } else if (value == "stay") {
            s.onSwitch = LegacyDeviceSettings::OnSwitch::StayLegacy;
        } else {
            return false;
        }
        return true;
    }
    if (key == "silent") {
        return ParseSilent(value, s.silent);
    }
    return false;
}

} // namespace

bool NewResetSupported(const LegacyVersion& software)
{
    // Tuples compare field by field from the left, so 3.1.9 is below 3.2.0 while 3.10.0 and 4.0.0
    // are above it.
    return std::make_tuple(software.major, software.minor, software.build) >=
           std::make_tuple(BYTE{3}, BYTE{2}, BYTE{0});
}

bool ParseLegacyOptions(std::string_view options, LegacyDeviceSettings& settings)
{
    return settingstext::ForEachOption(
        options, [&](std::string_view option) { return ParseOption(option, settings); });
}

// Lays the options over the default settings in a local record, so a half-read option text is
// dropped together with it.
std::unique_ptr<IDevicePersonality> MakeLegacyPersonality(std::string_view options)
{
    LegacyDeviceSettings settings;
    if (!ParseLegacyOptions(options, settings)) {
        return nullptr;
    }
    return std::make_unique<CLegacyPersonality>(std::move(settings));
}

// The console settings are read from m_settings, not from the parameter, which has been moved from
// by then. This relies on m_settings being declared before m_console.
CLegacyPersonality::CLegacyPersonality(LegacyDeviceSettings settings)
    : m_settings(std::move(settings)), m_console(m_settings.console)
{}

CLegacyPersonality::~CLegacyPersonality() = default;

void CLegacyPersonality::Detach(IDeviceOutput& out)
{
    m_console.Detach(out);
    if (IDevicePersonality* zav = m_zavView.load()) {
        zav->Detach(out);
    }
}

// Takes no lock, since OnReceive can hold m_mutex while a reply is being sent and the sender may
// ask for the rate. The Zav device comes first, then an awake console, then the fixed legacy rate.
int CLegacyPersonality::BaudRate() const
{
    const IDevicePersonality* zav = m_zavView.load();
    if (zav != nullptr) {
        return zav->BaudRate();
    }
    return m_console.IsAwake() ? m_console.BaudRate() : kBaudRate;
}

void CLegacyPersonality::OnReceive(const BYTE* data, int size, IDeviceOutput& out)
{
    int i = 0;
    if (m_zavView.load() == nullptr) {
        // The console hears everything and, once woken, has the line to itself. Outside the lock:
        // it answers from a thread of its own, which asks for the rate.
        m_console.OnReceive(data, size, out);
        if (m_console.IsAwake()) {
            return;
        }
        const std::optional<VersionRecord> programmed = m_console.Programmed();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (programmed) {
            // It runs the software its console programmed last.
            m_settings.software = {programmed->major, programmed->minor, programmed->build};
        }
        if (Asleep(std::chrono::steady_clock::now())) {
            return; // resetting: what it hears now is lost
        }
        for (; i < size; ++i) {
            if (m_rx.ParseByte(data[i])) {
                const bool legacy = OnFrame(out);
                m_rx.Reset();
                if (!legacy) {
                    ++i;
                    break;
                }
                if (Asleep(std::chrono::steady_clock::now())) {
                    return; // it went to reset: the rest is lost
                }
            }
        }
    }
    // Whatever follows the switch goes to the Zav device, outside the lock: it may answer from
    // here and ask for the rate.
    if (IDevicePersonality* zav = m_zavView.load(); zav != nullptr && i < size) {
        zav->OnReceive(data + i, size - i, out);
    }
}

// The deadline is empty before the first reset and is not cleared afterwards; once it has passed,
// the comparison alone reports the device awake.
bool CLegacyPersonality::Asleep(std::chrono::steady_clock::time_point now) const
{
    return m_awakeAt && now < *m_awakeAt;
}

// Sorts a frame by lingo, command and exact payload length, so a known item with a missing or
// extra byte is Unknown. OnFrame relies on this when it indexes the payload without checks of its
// own. For settings, the first byte picks the item and the second is 1 to read or 0 to write: 03
// 01 is ReadVehicle, 03 00 05 02 is WriteVehicle.
LegacyRequest CLegacyPersonality::Classify(const CIpodPacket& frame)
{
    if (frame.m_lingo != 4) {
        return LegacyRequest::Unknown;
    }
    const BYTE* p = frame.m_payload;
    const int n = frame.m_size;
    if (frame.m_command == kSwitchCommand) {
        return n == 1 && p[0] == 0x00 ? LegacyRequest::Switch : LegacyRequest::Unknown;
    }
    if (frame.m_command != kSettingsCommand || n < 2) {
        return LegacyRequest::Unknown;
    }
    const bool read = p[1] == 0x01;
    const bool write = p[1] == 0x00;
    switch (p[0]) {
    case 0x01:
        return write && n == 2 ? LegacyRequest::LegacyReset : LegacyRequest::Unknown;
    case 0x03:
        if (read && n == 2) {
            return LegacyRequest::ReadVehicle;
        }
        return write && n == 4 ? LegacyRequest::WriteVehicle : LegacyRequest::Unknown;
    case 0x04:
        return read && n == 3 ? LegacyRequest::ReadSetting : LegacyRequest::Unknown;
    case 0x05:
        return read && n == 2 ? LegacyRequest::ReadSoftware : LegacyRequest::Unknown;
    case 0x06:
        return read && n == 2 ? LegacyRequest::ReadBootloader : LegacyRequest::Unknown;
    case 0x07:
        return read && n == 2 ? LegacyRequest::ReadModule : LegacyRequest::Unknown;
    case 0x08:
        return write && n == 2 ? LegacyRequest::Reset : LegacyRequest::Unknown;
    case 0x09:
        if (read && n == 2) {
            return LegacyRequest::ReadIpodEnabled;
        }
        return write && n == 3 ? LegacyRequest::WriteIpodEnabled : LegacyRequest::Unknown;
    default:
        return LegacyRequest::Unknown;
    }
}

bool CLegacyPersonality::OnFrame(IDeviceOutput& out)
{
    const LegacyRequest request = Classify(m_rx);
    // Logged before the silent test, so unanswered and unknown frames are recorded too. The
    // payload is copied because OnReceive clears m_rx for the next frame.
    m_heard.push_back(HeardFrame{request, m_rx.m_command,
                                 std::vector<BYTE>(m_rx.m_payload, m_rx.m_payload + m_rx.m_size),
                                 std::chrono::steady_clock::now()});
    if (request == LegacyRequest::Unknown || m_settings.silent.count(request) != 0) {
        return true;
    }
    LegacyDeviceSettings& s = m_settings;
    const auto version = [&](const LegacyVersion& v) {
        Reply(out, {kValue, v.major, v.minor, v.build});
    };
    switch (request) {
    case LegacyRequest::WriteVehicle:
        // A write stores its bytes and falls through to the read, so the reply carries the new
        // values: 03 00 05 02 is answered with 03 05 02.
        s.vehicle = m_rx.m_payload[2];
        s.browse = m_rx.m_payload[3];
        [[fallthrough]];
    case LegacyRequest::ReadVehicle:
        Reply(out, {kValue, s.vehicle, s.browse});
        break;
    case LegacyRequest::ReadSetting: {
        const BYTE index = m_rx.m_payload[2];
        // Only index 0 has a stored value; other indexes are echoed back with 0.
        Reply(out, {kValue, index, index == 0 ? s.setting0 : BYTE{0}});
        break;
    }
    case LegacyRequest::ReadSoftware:
        version(s.software);
        break;
    case LegacyRequest::ReadBootloader:
        version(s.bootloader);
        break;
    case LegacyRequest::ReadModule:
        version(s.module);
        break;
    case LegacyRequest::WriteIpodEnabled:
        s.ipodEnabled = m_rx.m_payload[2];
        [[fallthrough]];
    case LegacyRequest::ReadIpodEnabled:
        Reply(out, {kValue, s.ipodEnabled});
        break;
    // The two tests must agree for a reset to happen. On 3.1.9 Reset gives true against false and
    // is ignored, while LegacyReset gives false against false and goes through; on 3.2.0 it is the
    // other way round.
    case LegacyRequest::LegacyReset:
    case LegacyRequest::Reset:
        // Software before 3.2.0 knows only the old request, later software only the new one.
        if ((request == LegacyRequest::Reset) != NewResetSupported(s.software)) {
            break;
        }
        // A reset is not answered: the device goes away and comes back.
        ++m_resets;
        // From here until the deadline OnReceive drops what it is given, beginning with the rest
        // of the current buffer.
        m_awakeAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(s.resetMs);
        break;
    case LegacyRequest::Switch:
        // The acknowledgement still goes out at the legacy rate.
        Reply(out, {0x00});
        if (s.onSwitch == LegacyDeviceSettings::OnSwitch::BecomeZav) {
            m_zav = s.makeZav ? s.makeZav() : MakePersonality("zav");
            if (m_zav) {
                // Published only after m_zav owns the device, since other threads read the view
                // without the lock. If no device could be made, the view stays null and the legacy
                // side carries on.
                m_zavView = m_zav.get();
                return false;
            }
        }
        break;
    case LegacyRequest::Unknown:
        break;
    }
    return true;
}

// Wraps the payload in the one header used for all answers and hands the finished frame over in a
// single Send.
void CLegacyPersonality::Reply(IDeviceOutput& out, std::initializer_list<BYTE> payload)
{
    CIpodPacket reply;
    reply.m_lingo = 0;
    reply.m_command = 0x0080;
    for (BYTE b : payload) {
        reply.AppendByte(b);
    }
    const BYTE* frame = reply.BuildFrame();
    out.Send(frame, reply.FrameSize());
}

std::vector<CLegacyPersonality::HeardFrame> CLegacyPersonality::Heard() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_heard;
}

size_t CLegacyPersonality::HeardCount(LegacyRequest request) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t count = 0;
    for (const HeardFrame& frame : m_heard) {
        count += frame.request == request ? 1 : 0;
    }
    return count;
}

// Returns a copy taken under the lock, so later writes from the program do not show in it.
LegacyDeviceSettings CLegacyPersonality::Current() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings;
}

std::string CLegacyPersonality::Report() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string text = "vehicle=" + std::to_string(m_settings.vehicle) +
                       ";browse=" + std::to_string(m_settings.browse) +
                       ";ipod=" + std::to_string(m_settings.ipodEnabled) +
                       ";resets=" + std::to_string(m_resets);
    for (const RequestName& entry : kRequestNames) {
        size_t count = 0;
        for (const HeardFrame& frame : m_heard) {
            count += frame.request == entry.request ? 1 : 0;
        }
        text += ";" + std::string(entry.name) + "=" + std::to_string(count);
    }
    return text;
}

int CLegacyPersonality::Resets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_resets;
}
