// Fuzz target: a ZMODEM send and receive of the engine joined by a paced line in simulated time,
// whose damage the input chooses: flipped, dropped or repeated bytes at chosen places in either
// direction. Every run ends with the file received intact, or failed on both sides, in bounded
// time; wrong bytes are excused only where damage got past the CRC.
#include "FuzzCheck.h"
#include "Quillon/protocols/ZmodemEngine.h"
#include "Quillon/protocols/ZmodemFraming.h"
#include "core/support/PacedLine.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kMaxFile = 11 * 1024; // a full window of ten blocks and one more
constexpr size_t kMaxDamage = 16;
constexpr uint32_t kMaxTries = 10;
constexpr uint32_t kNominalBaud = 115200; // what the sender assumes, as on a real link
constexpr uint32_t kBauds[4] = {115200, 115200, 57600, 38400};
// Either end stops on its own limits: the sender after ten unanswered one-second tries (its
// output's line time first), the receiver after 30 s without a byte. Once the line has been clean
// for this long, both must have ended.
constexpr double kQuietLimitSeconds = 120;
// What one damaged byte may add to a transfer.
constexpr double kRecoverySeconds = 15;

// What the input asks of the line: from byte `position` of one direction (counted from 0, dropped
// bytes included), flip bits, drop bytes or send a byte more than once.
struct Damage
{
    enum Kind : uint8_t
    {
        Flip,
        Drop,
        Repeat,
    };
    bool toSender;
    Kind kind;
    uint32_t position;
    uint32_t amount; // Flip: the mask; Drop: bytes lost; Repeat: extra copies
};

struct Plan
{
    Bytes content;
    uint32_t baud = kNominalBaud;
    double latency = 0;
    long senderStartMs = 0;
    long receiverStartMs = 0;
    std::vector<Damage> damage;
};

uint32_t NextRandom(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// The file: random bytes, one repeated byte, bytes the framing escapes or looks for, or text.
Bytes Content(size_t size, uint8_t kind, uint8_t seed)
{
    static const uint8_t kFraming[] = {ZDLE, ZPAD, XON,  XOFF, 0x10, 0x90, 0x91, 0x93, 0x7F,
                                       0xFF, 0x0D, 0x8A, 'A',  'B',  'C',  'h',  'k',  'X'};
    uint32_t state = 0x9E3779B9u ^ (uint32_t{seed} * 0x01000193u);
    Bytes out(size);
    for (uint8_t& b : out) {
        const uint32_t r = NextRandom(state);
        switch (kind & 3) {
        case 0:
            b = static_cast<uint8_t>(r >> 24);
            break;
        case 1:
            b = seed;
            break;
        case 2:
            b = kFraming[r % sizeof kFraming];
            break;
        default:
            b = (r & 0x1F) == 0 ? '\n' : static_cast<uint8_t>(' ' + (r >> 8) % 95);
            break;
        }
    }
    return out;
}

// Bytes 0-1 the file's size, 2 its kind, 3 its seed; 4 the line (bits 0-1 the baud rate, the rest
// the latency in 2 ms); 5 which end starts late (bit 7 the receiver) and by how many 20 ms;
// then four bytes per damage: direction and kind, position (two bytes), amount.
bool Decode(const uint8_t* data, size_t size, Plan& plan)
{
    if (size < 6) {
        return false;
    }
    const size_t fileSize = (data[0] | size_t{data[1]} << 8) % (kMaxFile + 1);
    plan.content = Content(fileSize, data[2], data[3]);
    plan.baud = kBauds[data[4] & 3];
    plan.latency = (data[4] >> 2) * 0.002;
    const long delay = (data[5] & 0x7F) * 20L;
    (data[5] & 0x80 ? plan.receiverStartMs : plan.senderStartMs) = delay;
    for (size_t i = 6; i + 4 <= size && plan.damage.size() < kMaxDamage; i += 4) {
        Damage d;
        d.toSender = (data[i] & 1) != 0;
        const uint8_t kind = (data[i] >> 1) % 3;
        d.kind = static_cast<Damage::Kind>(kind);
        // The answers are short: keep their positions within what a transfer writes.
        d.position = (data[i + 1] | uint32_t{data[i + 2]} << 8) % (d.toSender ? 2048 : 32768);
        const uint8_t a = data[i + 3];
        switch (d.kind) {
        case Damage::Flip:
            d.amount = a != 0 ? a : 0x01;
            break;
        case Damage::Drop:
            // A run of up to 128 bytes, or an outage of up to 8 KiB.
            d.amount = a < 0x80 ? a + 1u : (a - 0x7Fu) * 64u;
            break;
        default:
            d.amount = 1u + a % 8u;
            break;
        }
        plan.damage.push_back(d);
    }
    std::stable_sort(plan.damage.begin(), plan.damage.end(),
                     [](const Damage& a, const Damage& b) { return a.position < b.position; });
    return true;
}

// One direction of the line: the input's damage, then the paced line.
class DamagingLine
{
public:
    DamagingLine(const Plan& plan, bool toSender) : m_line(plan.baud, plan.latency)
    {
        for (const Damage& d : plan.damage) {
            if (d.toSender == toSender) {
                m_damage.push_back(d);
            }
        }
    }

    void Write(const uint8_t* data, size_t length, double now)
    {
        // Most writes meet no damage: they go to the line as they are.
        if (m_dropping == 0 &&
            (m_next == m_damage.size() || m_damage[m_next].position >= m_written + length)) {
            m_written += length;
            m_line.Write(data, length, now);
            return;
        }
        m_out.clear();
        for (size_t i = 0; i < length; ++i) {
            uint8_t b = data[i];
            size_t copies = 1;
            for (; m_next < m_damage.size() && m_damage[m_next].position <= m_written; ++m_next) {
                const Damage& d = m_damage[m_next];
                if (d.kind == Damage::Flip) {
                    b ^= static_cast<uint8_t>(d.amount);
                } else if (d.kind == Damage::Drop) {
                    m_dropping += d.amount;
                } else {
                    copies += d.amount;
                }
            }
            ++m_written;
            if (m_dropping > 0) {
                --m_dropping;
                copies = 0;
            }
            if (copies != 1 || b != data[i]) {
                lastDamage = now;
                // A byte lost, changed or sent twice counts as one; more copies count as more.
                damagedBytes += copies > 2 ? copies - 1 : 1;
            }
            m_out.insert(m_out.end(), copies, b);
        }
        m_line.Write(m_out.data(), m_out.size(), now);
    }

    std::vector<uint8_t> Deliver(double now) { return m_line.Deliver(now); }
    bool Idle() const { return m_line.Idle(); }

    bool Damaged() const { return damagedBytes > 0; }

    double lastDamage = 0;
    size_t damagedBytes = 0;

private:
    zmtest::PacedLine m_line;
    std::vector<Damage> m_damage;
    size_t m_next = 0;
    size_t m_written = 0;
    size_t m_dropping = 0;
    Bytes m_out;
};

constexpr char kScratchPrefix[] = "fuzz_zmodem_channel-";

// The folder of this process's files, removed when it exits. A process that stopped at a fault
// could not remove its own: the next one does.
class Scratch
{
public:
    Scratch()
        : m_dir(std::filesystem::temp_directory_path() /
                (kScratchPrefix + std::to_string(getpid())))
    {
        RemoveOrphans();
        std::filesystem::create_directories(m_dir);
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    std::filesystem::path Path(const char* name) const { return m_dir / name; }

private:
    static void RemoveOrphans()
    {
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(kScratchPrefix, 0) != 0) {
                continue;
            }
            const std::string digits = name.substr(sizeof kScratchPrefix - 1);
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            const pid_t owner = static_cast<pid_t>(std::stol(digits));
            if (kill(owner, 0) != 0 && errno == ESRCH) {
                std::filesystem::remove_all(entry.path(), error);
            }
        }
    }

    std::filesystem::path m_dir;
};

const Scratch& Folder()
{
    static const Scratch scratch;
    return scratch;
}

std::wstring Wide(const std::filesystem::path& path)
{
    const std::u32string text = path.u32string();
    return std::wstring(text.begin(), text.end());
}

bool IsEnding(int event)
{
    switch (event) {
    case FILETRANSFER_EVT_TX_FINISHED:
    case FILETRANSFER_EVT_TX_ABORTED:
    case FILETRANSFER_EVT_TX_CANCELED:
    case FILETRANSFER_EVT_TX_STOPPED:
    case FILETRANSFER_EVT_TX_TIMEOUT:
    case FILETRANSFER_EVT_RX_FINISHED:
    case FILETRANSFER_EVT_RX_ABORTED:
    case FILETRANSFER_EVT_RX_CANCELED:
    case FILETRANSFER_EVT_RX_STOPPED:
        return true;
    default:
        return false;
    }
}

// The bytes of one written subpacket up to its frame end, unescaped.
Bytes SubpacketData(const uint8_t* data, size_t length)
{
    Bytes out;
    for (size_t i = 0; i < length; ++i) {
        uint8_t b = data[i];
        if (b == ZDLE && i + 1 < length) {
            const uint8_t e = data[++i];
            if (e >= ZCRCE && e <= ZCRCW) {
                break;
            }
            b = e == 'l' ? 0x7F : e == 'm' ? 0xFF : static_cast<uint8_t>(e ^ 0x40);
        }
        out.push_back(b);
    }
    return out;
}

class Transfer;

struct End
{
    Transfer* transfer = nullptr;
    ZmdSession session;
    bool started = false;
    bool finished = false;
    bool failed = false;
    long heardAtMs = 0; // the last millisecond at which bytes arrived
    bool Ended() const { return finished || failed; }
};

class Transfer
{
public:
    explicit Transfer(const Plan& plan)
        : m_plan(plan), m_toReceiver(plan, false), m_toSender(plan, true),
          m_outPath(Folder().Path("out.bin")), m_inPath(Folder().Path("in.bin"))
    {
        std::ofstream(m_outPath, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(plan.content.data()),
                   static_cast<std::streamsize>(plan.content.size()));
        for (End* end : {&m_tx, &m_rx}) {
            end->transfer = this;
            end->session.context = end;
            end->session.event = &OnEvent;
            ZmdReset(&end->session);
        }
        m_tx.session.write = &SenderWrote;
        m_rx.session.write = &ReceiverWrote;
        m_tx.session.lineRate = kNominalBaud;
    }
    ~Transfer()
    {
        ZmdReset(&m_tx.session);
        ZmdReset(&m_rx.session);
        std::error_code ignored;
        std::filesystem::remove(m_outPath, ignored);
        std::filesystem::remove(m_inPath, ignored);
    }

    void Run()
    {
        const double quietFrom = std::max(m_plan.senderStartMs, m_plan.receiverStartMs) / 1000.0;
        for (long ms = 0; !m_excused; ++ms) {
            m_now = static_cast<double>(ms) / 1000.0;
            if (!m_rx.started && ms >= m_plan.receiverStartMs) {
                m_rx.started = true;
                Check(ZmdStartReceive(&m_rx.session, L"", Wide(m_inPath).c_str(), 1) == 1);
            }
            if (!m_tx.started && ms >= m_plan.senderStartMs) {
                m_tx.started = true;
                Check(ZmdStartSend(&m_tx.session, Wide(m_outPath).c_str(), "out.bin") == 1);
            }
            if (m_tx.started && m_rx.started && m_tx.Ended() && m_rx.Ended()) {
                break;
            }
            // Never a loop: on a line clean for long enough both ends have given up or finished.
            const double quiet =
                std::max(quietFrom, std::max(m_toReceiver.lastDamage, m_toSender.lastDamage));
            Check(m_now <= quiet + kQuietLimitSeconds);
            Feed(m_rx, m_toReceiver, ms);
            Feed(m_tx, m_toSender, ms);
            ZmdTick(&m_tx.session, 1);
            ZmdTick(&m_rx.session, 1);
            // And each end keeps its own limits: ten writings of a step, 30 s of silence.
            Check(m_tx.session.tries <= kMaxTries);
            Check(!m_rx.started || m_rx.Ended() ||
                  ms - std::max(m_rx.heardAtMs, m_plan.receiverStartMs) <=
                      long{ZMD_RX_SILENCE_LIMIT_MS});
        }
        if (m_excused) {
            return;
        }
        // One damaged byte, or none, costs at most a resend: the file arrives, and the sender
        // learns it unless the damage hit the receiver's last answer, after which it is gone.
        const size_t damagedBytes = m_toReceiver.damagedBytes + m_toSender.damagedBytes;
        if (damagedBytes <= 1) {
            Check(m_rx.finished);
            Check(m_tx.finished ||
                  (m_toSender.Damaged() && m_toSender.lastDamage >= m_rxFinishedAt));
        }
    }

    // The run ended with exactly one damaged byte (so the file was received).
    bool OneDamagedByte() const
    {
        return !m_excused && m_toReceiver.damagedBytes + m_toSender.damagedBytes == 1;
    }
    double ReceivedAt() const { return m_rxFinishedAt; }

private:
    static void Feed(End& end, DamagingLine& line, long ms)
    {
        if (line.Idle()) {
            return;
        }
        const Bytes bytes = line.Deliver(end.transfer->m_now);
        if (!bytes.empty()) {
            end.heardAtMs = ms;
            ZmdProcessInput(&end.session, bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
    }

    static int SenderWrote(void* context, const uint8_t* data, int length)
    {
        Check(length > 0);
        Transfer& t = *static_cast<End*>(context)->transfer;
        t.CheckSource(data, static_cast<size_t>(length));
        t.m_toReceiver.Write(data, static_cast<size_t>(length), t.m_now);
        return length;
    }

    static int ReceiverWrote(void* context, const uint8_t* data, int length)
    {
        Check(length > 0);
        Transfer& t = *static_cast<End*>(context)->transfer;
        // A hex ZRINIT once the file has begun: only the answer to its ZEOF may be one.
        if (t.m_receiving && length >= 6 && data[0] == ZPAD && data[1] == ZPAD && data[2] == ZDLE &&
            data[3] == ZFMT_HEX && data[4] == '0' && data[5] == '1') {
            t.m_rinitInFile = true;
        }
        t.m_toSender.Write(data, static_cast<size_t>(length), t.m_now);
        return length;
    }

    // The sender's block at `position` (not past the file's end): as much as one block holds.
    size_t BlockLength(uint32_t position) const
    {
        return std::min<size_t>(ZMD_MAX_DATA, m_plan.content.size() - position);
    }

    // Every ZDATA frame the sender writes carries the file's bytes at its position, so that wrong
    // bytes the receiver takes are the line's doing.
    void CheckSource(const uint8_t* data, size_t length)
    {
        if (length >= 3 && data[0] == ZPAD && data[1] == ZDLE && data[2] == ZFMT_BIN16) {
            const Bytes header = SubpacketData(data + 3, length - 3); // type, P0 to P3, CRC
            Check(header.size() == 7 && header[0] == ZDATA);
            m_dataAt = ZmdGetU32(header.data() + 1);
            m_dataNext = true;
        } else if (m_dataNext) {
            m_dataNext = false;
            const Bytes block = SubpacketData(data, length);
            const Bytes& content = m_plan.content;
            Check(m_dataAt <= content.size() && block.size() == BlockLength(m_dataAt));
            Check(std::equal(block.begin(), block.end(), content.begin() + m_dataAt));
        }
    }

    static void OnEvent(ZmdSession* s, void* context, int event, int)
    {
        End& end = *static_cast<End*>(context);
        Transfer& t = *end.transfer;
        switch (event) {
        case FILETRANSFER_EVT_RX_STARTED:
            t.m_receiving = true;
            break;
        case FILETRANSFER_EVT_RX_POS:
            t.CheckBlock();
            break;
        case FILETRANSFER_EVT_RX_FINISHED:
            t.CheckFile();
            t.m_rxFinishedAt = t.m_now;
            break;
        case FILETRANSFER_EVT_TX_FINISHED:
            t.CheckSenderFinished();
            break;
        default:
            break;
        }
        // Like the Zav driver: every ending event resets the session, and the transfer is over.
        if (IsEnding(event)) {
            Check(!end.Ended());
            (event == FILETRANSFER_EVT_TX_FINISHED || event == FILETRANSFER_EVT_RX_FINISHED
                 ? end.finished
                 : end.failed) = true;
            ZmdReset(s);
        }
    }

    // The receiver took a data subpacket: at its offset, and the very block the sender writes
    // there, unless the damage was of a kind the CRC cannot see.
    void CheckBlock()
    {
        const ZmdParser& p = m_rx.session.parser;
        const uint32_t end = m_rx.session.offset;
        Check(p.frameType == ZDATA && p.dataCount <= end);
        const uint32_t at = end - p.dataCount;
        Check(ZmdGetU32(p.header) == at);
        const Bytes& content = m_plan.content;
        if (at <= content.size() && p.dataCount == BlockLength(at) &&
            std::equal(p.data, p.data + p.dataCount, content.begin() + at)) {
            return;
        }
        ExcuseIf(ZmdCheckHeaderCrc(&m_rx.session) && ZmdCheckDataCrc(&m_rx.session) &&
                 m_toReceiver.Damaged());
    }

    // The receiver finished: with the whole file, unless damage forged a ZEOF the sender never
    // wrote (it writes only ZEOF at the file's size).
    void CheckFile()
    {
        const Bytes& content = m_plan.content;
        Bytes got(content.size() + 1); // a byte more shows a longer file
        std::ifstream in(m_inPath, std::ios::binary);
        in.read(reinterpret_cast<char*>(got.data()), static_cast<std::streamsize>(got.size()));
        got.resize(static_cast<size_t>(in.gcount()));
        if (got == content) {
            return;
        }
        const ZmdParser& p = m_rx.session.parser;
        ExcuseIf(p.frameType == ZEOF && ZmdGetU32(p.header) != content.size() &&
                 ZmdCheckHeaderCrc(&m_rx.session) && m_toReceiver.Damaged());
    }

    // The sender finished, which only the receiver's ZRINIT after ZEOF may bring about: so the
    // receiver has finished, unless damage forged a ZRINIT that the receiver never wrote.
    void CheckSenderFinished()
    {
        if (m_rx.finished) {
            return;
        }
        const ZmdParser& p = m_tx.session.parser;
        Check(p.frameType == ZRINIT);
        ExcuseIf(!m_rinitInFile && ZmdCheckHeaderCrc(&m_tx.session) && m_toSender.Damaged());
    }

    // Damage the CRC cannot see may end a run in any way: the run proves nothing further.
    // Anything else that explains wrong bytes is a fault.
    void ExcuseIf(bool undetectable)
    {
        Check(undetectable);
        m_excused = true;
    }

    const Plan& m_plan;
    DamagingLine m_toReceiver;
    DamagingLine m_toSender;
    const std::filesystem::path m_outPath;
    const std::filesystem::path m_inPath;
    End m_tx;
    End m_rx;
    double m_now = 0;
    double m_rxFinishedAt = 0;
    bool m_excused = false;
    bool m_receiving = false;   // the receiver has taken the file's information
    bool m_rinitInFile = false; // and written a ZRINIT since
    uint32_t m_dataAt = 0;      // the sender's last ZDATA header
    bool m_dataNext = false;    // its subpacket is the sender's next write
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Plan plan;
    if (!Decode(data, size, plan)) {
        return 0;
    }
    double receivedAt = 0;
    {
        Transfer transfer(plan);
        transfer.Run();
        if (!transfer.OneDamagedByte()) {
            return 0;
        }
        receivedAt = transfer.ReceivedAt();
    }
    // Then the damage costs a resend and the time to find the next header: seconds, never the
    // limits' tens of seconds.
    Plan undamaged = plan;
    undamaged.damage.clear();
    Transfer clean(undamaged);
    clean.Run();
    Check(receivedAt <= clean.ReceivedAt() + kRecoverySeconds);
    return 0;
}
