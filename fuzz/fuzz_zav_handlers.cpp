// Fuzz target: every complete Zav frame in the input goes to every request handler, as the driver
// offers a reply: the match rule, and for a match the decoder, which must read only inside the
// payload, never throw, report what a decoder written from the reply table reports, and answer
// only what the driver acts on.
#include "FuzzCheck.h"

#include "Quillon/protocols/ZavHandlerCallbacks.h"
#include "Quillon/protocols/ZavMessage.h"
#include "Quillon/protocols/ZavMessageHandler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The driver's side: each notification appends a line, and the transfer parameters are noted.
class RecordingDriver : public IZavHandlerCallbacks, public IZavDriverUser
{
public:
    // One object plays both the driver and its user, so a handler's notifications and its transfer
    // parameters end up in the same recorder.
    IZavDriverUser* GetUser() override { return this; }
    ZavDeviceInfo* GetDeviceInfo() override { return &m_info; }
    void SetSendParameters(const CString&, const CString&) override { m_sendSet = true; }
    void SetReceiveParameters(const CString&, const CString&, bool) override
    {
        m_receiveSet = true;
    }

    void OnAuthenticated(WORD v) override { Note("auth", v); }
    void OnProductType(WORD t) override { Note("product", t); }
    // Writes the same "record" line as the software version below, so a comparison checks the
    // values and order of records but not which of the two calls carried them.
    void OnBootstrapVersion(WORD t, BYTE a, BYTE b, BYTE c) override { Note("record", t, a, b, c); }
    void OnSoftwareVersion(WORD t, BYTE a, BYTE b, BYTE c) override { Note("record", t, a, b, c); }
    void OnReset(bool ok) override { Note("reset", ok ? 1 : 0); }
    void OnFlashSendFileReply(bool accepted, const CString&, const CString&) override
    {
        Note("flash", accepted ? 1 : 0);
    }
    void OnFlashSize(int v) override { Note("size", static_cast<uint32_t>(v)); }
    // The cast keeps a position with its top bit set equal to what Be32 reads: -1 is noted as
    // 4294967295.
    void OnFlashPosition(int v) override { Note("position", static_cast<uint32_t>(v)); }
    void OnFlashStage(int stage) override
    {
        // The bounds follow from the status codes: 0 to 5 are reported unchanged and 8 to 12 as 6
        // to 10.
        Check(stage >= 0 && stage <= 10);
        Note("stage", static_cast<uint32_t>(stage));
    }
    void OnConfigReceiveStarted(const CString&) override { Note("receive", 1); }
    void OnConfigReceiveFailed(const CString&) override { Note("receive", 0); }
    void OnConfigSendStarted(const CString&) override { Note("send", 1); }
    void OnConfigSendFailed(const CString&) override { Note("send", 0); }
    void OnLocalId(DWORD id, DWORD value) override { Note("localid", id, value); }
    void OnCodingVersion(WORD t, WORD s, BYTE a, WORD b) override { Note("coding", t, s, a, b); }
    void OnSerialNumber(const BYTE serial[8]) override
    {
        Note("serial", serial[0], serial[1], serial[2], serial[3], serial[4], serial[5], serial[6],
             serial[7]);
    }

    // Leaves m_info alone, so a product type stored there outlives the frame that set it.
    void Clear()
    {
        m_lines.clear();
        m_sendSet = m_receiveSet = false;
    }

    std::vector<std::string> m_lines;
    bool m_sendSet = false;
    bool m_receiveSet = false;
    ZavDeviceInfo m_info;

private:
    template <typename... Values>
    void Note(const char* what, Values... values)
    {
        // The text must match what Line builds, since the two are compared as strings: both put a
        // space before each value and print it as an unsigned 32-bit decimal.
        std::string line = what;
        ((line += " " + std::to_string(static_cast<uint32_t>(values))), ...);
        m_lines.push_back(line);
    }
};

// High byte first: 0x01 0x2C reads as 300. There is no bounds check, so the caller must know that
// at + 1 lies inside the payload.
uint32_t Be16(const CZavMessage& f, int at)
{
    return (uint32_t{f.m_payload[at]} << 8) | f.m_payload[at + 1];
}

uint32_t Be32(const CZavMessage& f, int at)
{
    return (Be16(f, at) << 16) | Be16(f, at + 2);
}

std::string Line(const char* what, std::initializer_list<uint32_t> values)
{
    std::string line = what;
    for (uint32_t v : values) {
        line += " " + std::to_string(v);
    }
    return line;
}

// What each handler reports for a frame it matches, straight from the reply table.
std::vector<std::string> Expected(uint16_t command, const CZavMessage& f)
{
    const int n = f.m_size;
    const uint8_t* p = f.m_payload.get();
    switch (command) {
    case kZavAuth:
        return {Line("auth", {Be16(f, 0)})};
    case kZavSoftwareVersion: {
        std::vector<std::string> out;
        int left = n;
        // Up to three records of 6 bytes each: the type in bytes 0 and 1, byte 2 unreported, then
        // three version bytes. A tail shorter than 6 bytes is ignored. Since left never exceeds n
        // - 6 * k, the reads stay inside the payload.
        for (int k = 0; k < 3 && left >= 6; ++k) {
            const uint32_t type = Be16(f, 6 * k);
            // The product type comes from the first record alone, ahead of that record's own line.
            if (k == 0) {
                out.push_back(Line("product", {type}));
            }
            out.push_back(Line("record", {type, p[6 * k + 3], p[6 * k + 4], p[6 * k + 5]}));
            left -= 6;
            // Type 20 uses up 12 bytes of the count while the next record is still read 6 bytes
            // further on. With n = 18 and type 20 first, left goes 18, 12, 6; the record at offset
            // 6 is then read and the loop ends with two records.
            if (type == 20) {
                if (left < 6) {
                    break;
                }
                left -= 6;
            }
        }
        return out;
    }
    case kZavCodingVersion:
        return {Line("coding", {Be16(f, 0), Be16(f, 2), p[4], Be16(f, 5)})};
    case kZavReadSerialNumber:
        // The match rule lets longer frames through, but a payload of more than 8 bytes reports
        // nothing.
        if (n != 8) {
            return {};
        }
        return {Line("serial", {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]})};
    case kZavLocalIdRead:
        return {Line("localid", {Be32(f, 0), Be32(f, 4)})};
    case kZavReset:
        return {Line("reset", {p[0] != 0 ? 1u : 0u})};
    case kZavFlashSendFile:
        return {Line("flash", {p[0] != 0 ? 1u : 0u})};
    case kZavConfigReceiveFile:
        return {Line("receive", {p[0] != 0 ? 1u : 0u})};
    case kZavConfigSendFile:
        return {Line("send", {p[0] != 0 ? 1u : 0u})};
    case kZavFlashStatus: {
        const uint32_t code = Be16(f, 0);
        // The value follows the 2-byte code, so it needs 6 bytes in all; a shorter payload counts
        // as value 0.
        const uint32_t value = n >= 6 ? Be32(f, 2) : 0;
        if (code <= 5) {
            return {Line("stage", {code})};
        }
        if (code == 6) {
            return {Line("size", {value})};
        }
        if (code == 7) {
            return {Line("position", {value})};
        }
        if (code <= 12) {
            // Codes 6 and 7 carry a size and a position instead of a stage, so later codes close
            // the gap: 8 becomes stage 6 and 12 becomes stage 10. Anything above 12 reports
            // nothing.
            return {Line("stage", {code - 2})};
        }
        return {};
    }
    default:
        return {};
    }
}

// The smallest payload that covers what Expected reads without testing the size, such as 7 for the
// coding version, whose last field takes bytes 5 and 6. The default of 1 also guarantees the first
// byte that OfferToAll looks at.
int MinimumSize(uint16_t command)
{
    switch (command) {
    case kZavAuth:
    case kZavFlashStatus:
        return 2;
    case kZavSoftwareVersion:
        return 6;
    case kZavCodingVersion:
        return 7;
    case kZavReadSerialNumber:
    case kZavLocalIdRead:
        return 8;
    default:
        return 1;
    }
}

// A handler added here also needs its case in Expected, or its first report fails the comparison
// with an empty list, and one in MinimumSize if it needs more than one byte.
std::vector<std::unique_ptr<CZavMessageHandler>> AllHandlers()
{
    std::vector<std::unique_ptr<CZavMessageHandler>> h;
    h.emplace_back(new CZavHandlerAuth());
    h.emplace_back(new CZavHandlerSoftwareVersion());
    h.emplace_back(new CZavHandlerCodingVersion());
    h.emplace_back(new CZavHandlerReadSerialNumber());
    h.emplace_back(new CZavHandlerLocalIdRead());
    h.emplace_back(new CZavHandlerReset());
    // The file names are not checked, because the recorder ignores every string it is given.
    h.emplace_back(new CZavHandlerFlashSendFile(L"image.vup"));
    h.emplace_back(new CZavHandlerConfigReceiveFile(L"config.ini"));
    h.emplace_back(new CZavHandlerConfigSendFile(L"config.ini"));
    h.emplace_back(new CZavHandlerFlashStatus());
    return h;
}

void OfferToAll(CZavMessage& frame, RecordingDriver& driver)
{
    // Built at the first complete frame and kept for the life of the process, so the same handlers
    // meet the frames of many inputs. The checks expect each answer to depend on the current frame
    // alone.
    static const std::vector<std::unique_ptr<CZavMessageHandler>> handlers = AllHandlers();
    for (const auto& handler : handlers) {
        const uint16_t command = handler->m_command;
        // The handlers share one frame, and a decoder moves its cursor, so each has to start from
        // the beginning again.
        frame.m_cursor = 0;
        const bool matches = handler->Matches(frame);
        // Checked in both directions: a handler may neither refuse a long enough frame of its own
        // command nor take a short or foreign one.
        Check(matches == (frame.m_command == command && frame.m_size >= MinimumSize(command)));
        if (!matches) {
            continue;
        }
        driver.Clear();
        const int result = handler->OnReply(frame, &driver);
        Check(frame.m_cursor <= frame.m_size);
        Check(driver.m_lines == Expected(command, frame));
        const bool accepted = frame.m_payload[0] != 0;
        const bool sends = command == kZavFlashSendFile || command == kZavConfigSendFile;
        const bool receives = command == kZavConfigReceiveFile;
        // Only an accepted file request starts a transfer. A config send reply whose first byte is
        // 1 must give kZavStartSend, and one with 0 must give kZavRequestDone, as must every reply
        // of the other kinds, whatever its first byte.
        Check(result == (sends && accepted      ? kZavStartSend
                         : receives && accepted ? kZavStartReceive
                                                : kZavRequestDone));
        // The parameters must be set exactly when the answer starts a transfer in that direction,
        // so a refused request leaves both flags false.
        Check(driver.m_sendSet == (result == kZavStartSend));
        Check(driver.m_receiveSet == (result == kZavStartReceive));
        if (command == kZavSoftwareVersion) {
            Check(driver.m_info.ProductType() == Be16(frame, 0));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CZavMessage parser(100);
    RecordingDriver driver;
    for (size_t i = 0; i < size; ++i) {
        if (parser.ParseByte(data[i])) {
            OfferToAll(parser, driver);
            // Comes after the handlers are done, since they read the payload held in the parser
            // itself.
            parser.Restart();
        }
    }
    return 0;
}
