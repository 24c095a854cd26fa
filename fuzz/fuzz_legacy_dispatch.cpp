// Fuzz target: every complete iPod-protocol frame in the input goes to the legacy driver's reply
// dispatch for every kind of pending request: it must take exactly the replies of the awaited
// shape, report each with the frame's values once, and report nothing for any other frame.
#include "FuzzCheck.h"

#include "Quillon/protocols/IpodLegacyDriver.h"
#include "Quillon/protocols/IpodPacket.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class RecordingUser : public IIpodLegacyDriverUser
{
public:
    void OnVehicleSettings(BYTE x, BYTE y) override { Note("vehicle", {x, y}); }
    void OnVehicleSettingsFailed() override { Note("failed", {}); }
    void OnSetting(BYTE x, BYTE y) override { Note("setting", {x, y}); }
    void OnSettingFailed() override { Note("failed", {}); }
    void OnVersion(BYTE c, BYTE x, BYTE y, BYTE z) override { Note("version", {c, x, y, z}); }
    void OnVersionFailed(BYTE) override { Note("failed", {}); }
    void OnIpodEnabled(BYTE x) override { Note("ipod", {x}); }
    void OnIpodEnabledFailed() override { Note("failed", {}); }
    void OnPollReply() override { Note("poll", {}); }
    void OnPollFailed() override { Note("failed", {}); }

    void Note(const char* what, std::initializer_list<int> values)
    {
        std::string line = what;
        for (int v : values) {
            line += " " + std::to_string(v);
        }
        lines.push_back(line);
    }
    std::vector<std::string> lines;
};

// What a request of `kind` takes from `f`, from the driver's table of kinds; empty: not its reply.
std::vector<std::string> Expected(LegacyRequestKind kind, const CIpodPacket& f)
{
    const bool value = f.m_lingo == 0 && f.m_command == 0x0080 && f.m_payload[0] == 0x03;
    const BYTE* p = f.m_payload;
    RecordingUser expected;
    switch (kind) {
    case kLegacyPoll:
        if (value && f.m_size == 3) {
            expected.Note("poll", {});
        }
        break;
    case kLegacyVehicleSettings:
        if (value && f.m_size == 3) {
            expected.Note("vehicle", {p[1], p[2]});
        }
        break;
    case kLegacySetting:
        if (value && f.m_size == 3) {
            expected.Note("setting", {p[1], p[2]});
        }
        break;
    case kLegacySoftwareVersion:
    case kLegacyBootloaderVersion:
    case kLegacyModuleVersion:
        if (value && f.m_size == 4) {
            expected.Note("version", {kind - kLegacySoftwareVersion, p[1], p[2], p[3]});
        }
        break;
    case kLegacyIpodEnabled:
        if (value && f.m_size == 2) {
            expected.Note("ipod", {p[1]});
        }
        break;
    default:
        break;
    }
    return expected.lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CIpodPacket parser;
    for (size_t i = 0; i < size; ++i) {
        if (!parser.ParseByte(data[i])) {
            continue;
        }
        // The named kinds and one beyond each end, which await no reply.
        for (int k = -1; k <= kLegacyIpodEnabled + 1; ++k) {
            const auto kind = static_cast<LegacyRequestKind>(k);
            RecordingUser user;
            const bool taken = DispatchLegacyReply(kind, parser, &user);
            const std::vector<std::string> expected = Expected(kind, parser);
            Check(taken == !expected.empty());
            Check(user.lines == expected);
        }
        parser.Reset();
    }
    return 0;
}
