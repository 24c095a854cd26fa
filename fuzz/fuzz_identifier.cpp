// Fuzz target: the device identifier's probing driven step by step from the input (a data step
// with the next bytes, or a silence step), without its thread or pauses: whatever the replies,
// the probe state and the result stay what the probing can reach, and the record agrees with it.
#include "FuzzCheck.h"

#include "Quillon/link/SerialInterface.h"
#include "Quillon/protocols/IdentificationResult.h"
#include "Quillon/protocols/TalvenexIdentifier.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Gives the bytes of the current data step; takes every write and rate.
class ScriptLink : public ISerialInterface
{
public:
    int IsBluetooth() override { return 0; }
    int Read(BYTE* buffer, int size) override
    {
        const size_t n = std::min(m_left, static_cast<size_t>(std::max(size, 0)));
        std::memcpy(buffer, m_data, n);
        m_data += n;
        m_left -= n;
        return static_cast<int>(n);
    }
    int BytesAvailable() override { return static_cast<int>(m_left); }
    int Write(const BYTE*, int size) override
    {
        Check(size > 0);
        return size;
    }
    int SetBaudRate(int baud) override
    {
        Check(baud == 19200 || baud == 115200 || baud == 9600);
        m_baud = baud;
        return baud;
    }

    void Give(const uint8_t* data, size_t size)
    {
        m_data = data;
        m_left = size;
    }
    int m_baud = 0;

private:
    const uint8_t* m_data = nullptr;
    size_t m_left = 0;
};

class SteppedIdentifier : public CTalvenexIdentifier
{
public:
    SteppedIdentifier(ISerialInterface* link, IdentificationResult* result)
        : CTalvenexIdentifier(nullptr, link, result)
    {}
    void Begin()
    {
        m_running = true;
        Step(StepKind::First);
    }
    void Data() { Step(StepKind::Data); }
    void Silence() { Step(StepKind::Silence); }
    bool Running() const { return m_running; }
    int State() const { return m_state; }

protected:
    void Pause(DWORD) override {}
};

bool AtLeast320(const VersionRecord& v)
{
    return v.major > 3 || (v.major == 3 && v.minor >= 2);
}

void CheckRecord(const SteppedIdentifier& identifier, const IdentificationResult& r,
                 const ScriptLink& link)
{
    const CTalvenexIdentifier::Result result = identifier.m_result;
    Check(identifier.State() >= 1 && identifier.State() <= 8);
    Check(result == CTalvenexIdentifier::kNoResult || result == CTalvenexIdentifier::kLegacy ||
          result == CTalvenexIdentifier::kLegacyWithVersion || result == CTalvenexIdentifier::kZav);
    // Each flag is reached only through the one before it.
    Check(!r.ipodEnabledReadable || r.settingReadable);
    Check(!r.settingReadable || r.moduleVersionRead);
    Check(!r.moduleVersionRead || r.bootloaderVersionRead);
    Check(!r.bootloaderVersionRead || r.softwareVersionRead);
    Check(!r.softwareVersionRead || r.probeAnswered);
    Check((result == CTalvenexIdentifier::kLegacyWithVersion) == (r.softwareVersionRead != 0));
    Check(r.newResetSupported == (r.softwareVersionRead && AtLeast320(r.softwareVersion) ? 1 : 0));
    Check(r.softwareVersion.productType == 0 && r.softwareVersion.reserved == 0);
    Check(result != CTalvenexIdentifier::kLegacy || r.probeAnswered);
    if (result == CTalvenexIdentifier::kZav) {
        Check(!identifier.Running() && link.m_baud == 115200);
    }
}

} // namespace

// Input: a step at a time; a byte 0 is a silence step, any other byte n a data step with the next
// n bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScriptLink link;
    IdentificationResult result;
    SteppedIdentifier identifier(&link, &result);
    identifier.Begin();
    Check(identifier.State() == 1 && link.m_baud == 19200);
    size_t i = 0;
    while (i < size && identifier.Running()) {
        const size_t n = data[i++];
        if (n == 0) {
            identifier.Silence();
        } else {
            const size_t take = std::min(n, size - i);
            link.Give(data + i, take);
            i += take;
            identifier.Data();
            Check(link.BytesAvailable() == 0);
        }
        CheckRecord(identifier, result, link);
    }
    return 0;
}
