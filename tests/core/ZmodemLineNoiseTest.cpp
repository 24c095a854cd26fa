// ZMODEM through a slow line that damages bytes, in simulated time: the project's send and
// receive, each reset at its finished event as the Zav driver does, recover from one flipped bit
// anywhere in a transfer and from random flips, and the file arrives byte for byte.
#include "Quillon/protocols/ZmodemEngine.h"
#include "Quillon/protocols/ZmodemFraming.h"
#include "core/support/PacedLine.h"
#include "core/support/ZmodemPipe.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using zmtest::Bytes;

constexpr uint32_t kBaud = 115200; // 11,520 bytes a second each way
constexpr double kLatency = 0.02;
constexpr size_t kFileSize = 100 * 1024;

bool IsFailure(int event)
{
    return event == FILETRANSFER_EVT_TX_TIMEOUT || event == FILETRANSFER_EVT_TX_ABORTED ||
           event == FILETRANSFER_EVT_TX_CANCELED || event == FILETRANSFER_EVT_RX_ABORTED ||
           event == FILETRANSFER_EVT_RX_CANCELED;
}

// A sender and a receiver joined by a paced line, stepped a millisecond at a time.
class NoisyTransfer
{
public:
    NoisyTransfer(const zmtest::TempDir& dir, const Bytes& content, uint32_t baud = kBaud,
                  double latency = kLatency)
        : toReceiver(baud, latency), toSender(baud, latency), m_dir(dir)
    {
        zmtest::WriteFile(dir.Path() / "out.bin", content);
        tx.sink = [this](const uint8_t* data, size_t n) { toReceiver.Write(data, n, m_now); };
        rx.sink = [this](const uint8_t* data, size_t n) { toSender.Write(data, n, m_now); };
        for (zmtest::ZmodemEnd* end : {&tx, &rx}) {
            end->onEvent = [this](zmtest::ZmodemEnd& e, int event, int) {
                if (event == FILETRANSFER_EVT_TX_FINISHED ||
                    event == FILETRANSFER_EVT_RX_FINISHED) {
                    ZmdReset(&e.session);
                }
            };
        }
        tx.session.lineRate = baud;
    }

    // Runs the transfer until both sides have ended (finished or failed), or `limitSeconds` of
    // simulated time have passed; true when the receiver finished with the file intact and the
    // sender finished too (or, with `senderMayTimeOut`, timed out after that).
    bool Run(double limitSeconds, const Bytes& content, bool senderMayTimeOut = false)
    {
        EXPECT_EQ(1, ZmdStartReceive(&rx.session, m_dir.Prefix().c_str(), L"in.bin", 1));
        EXPECT_EQ(1, ZmdStartSend(&tx.session, m_dir.File(L"out.bin").c_str(), "out.bin"));
        for (long ms = 1; !(Ended(tx) && Ended(rx)); ++ms) {
            m_now = static_cast<double>(ms) / 1000.0;
            if (m_now > limitSeconds) {
                ADD_FAILURE() << "still running after " << limitSeconds << " s";
                return false;
            }
            const Bytes forReceiver = toReceiver.Deliver(m_now);
            ZmdProcessInput(&rx.session, forReceiver.data(),
                            static_cast<uint32_t>(forReceiver.size()));
            const Bytes forSender = toSender.Deliver(m_now);
            ZmdProcessInput(&tx.session, forSender.data(), static_cast<uint32_t>(forSender.size()));
            ZmdTick(&tx.session, 1);
            ZmdTick(&rx.session, 1);
        }
        const bool received = rx.Has(FILETRANSFER_EVT_RX_FINISHED) && !Failed(rx) &&
                              zmtest::ReadFile(m_dir.Path() / "in.bin") == content;
        const bool sent = tx.Has(FILETRANSFER_EVT_TX_FINISHED) ||
                          (senderMayTimeOut && tx.Has(FILETRANSFER_EVT_TX_TIMEOUT));
        return received && sent && (senderMayTimeOut || !Failed(tx));
    }

    // Headers of `type` that the receiver wrote.
    size_t Answers(uint8_t type) const
    {
        size_t n = 0;
        for (const auto& h : zmtest::HexHeaders(rx.writes)) {
            n += h.type == type ? 1 : 0;
        }
        return n;
    }

    double Seconds() const { return m_now; }

    zmtest::ZmodemEnd tx;
    zmtest::ZmodemEnd rx;
    zmtest::PacedLine toReceiver;
    zmtest::PacedLine toSender;

private:
    static bool Failed(const zmtest::ZmodemEnd& end)
    {
        for (const auto& e : end.events) {
            if (IsFailure(e.first)) {
                return true;
            }
        }
        return false;
    }
    static bool Ended(const zmtest::ZmodemEnd& end)
    {
        return Failed(end) || end.Has(FILETRANSFER_EVT_TX_FINISHED) ||
               end.Has(FILETRANSFER_EVT_RX_FINISHED);
    }

    const zmtest::TempDir& m_dir;
    double m_now = 0;
};

// Where each write of one side began in its byte stream.
std::vector<size_t> Starts(const std::vector<Bytes>& writes)
{
    std::vector<size_t> starts;
    size_t at = 0;
    for (const Bytes& w : writes) {
        starts.push_back(at);
        at += w.size();
    }
    return starts;
}

// The stream position `offset` bytes into the `nth` write (from the end when negative) for which
// `is` holds.
template <typename Is>
size_t PositionIn(const std::vector<Bytes>& writes, Is is, int nth, size_t offset)
{
    const std::vector<size_t> starts = Starts(writes);
    std::vector<size_t> found;
    for (size_t i = 0; i < writes.size(); ++i) {
        if (is(writes[i])) {
            found.push_back(i);
        }
    }
    EXPECT_FALSE(found.empty());
    if (found.empty()) {
        return 0;
    }
    const size_t index = nth >= 0 ? found[static_cast<size_t>(nth)] : found[found.size() - 1];
    return starts[index] + std::min(offset, writes[index].size() - 1);
}

auto HexOf(uint8_t type)
{
    return [type](const Bytes& w) {
        const auto h = zmtest::ParseHexHeader(w);
        return h && h->type == type;
    };
}

bool IsDataHeader(const Bytes& w)
{
    return !zmtest::DataPositions({w}).empty();
}

bool IsDataSubpacket(const Bytes& w)
{
    return w.size() > 64;
}

class ZmodemLineNoise : public testing::Test
{
protected:
    void SetUp() override
    {
        // A clean run gives the positions of the frames in both directions.
        zmtest::TempDir scratch;
        NoisyTransfer clean(scratch, content);
        ASSERT_TRUE(clean.Run(60, content));
        cleanNaks = clean.Answers(ZNAK);
        cleanSeconds = clean.Seconds();
        sent = clean.tx.writes;
        answered = clean.rx.writes;
    }

    const Bytes content = zmtest::RandomBytes(kFileSize, 25);
    double cleanSeconds = 0;
    size_t cleanNaks = 0;
    std::vector<Bytes> sent;
    std::vector<Bytes> answered;
};

TEST_F(ZmodemLineNoise, OneFlippedBitAnywhereCostsOneResendAndTheFileArrives)
{
    struct Case
    {
        std::string what;
        bool toReceiver; // else in the receiver's answers
        size_t position;
        // The receiver is gone once it has the file: a lost last answer leaves the sender to
        // time out.
        bool senderMayTimeOut = false;
    };
    std::vector<Case> cases = {
        {"in ZRQINIT", true, PositionIn(sent, HexOf(ZRQINIT), 0, 9)},
        {"in the ZFILE header", true, PositionIn(sent, HexOf(ZFILE), 0, 5)},
        {"in ZFILE's subpacket", true, PositionIn(sent, HexOf(ZFILE), 0, 0) + 21 + 2},
        {"in the first ZDATA header", true, PositionIn(sent, IsDataHeader, 0, 4)},
        {"in the last subpacket", true, PositionIn(sent, IsDataSubpacket, -1, 500)},
        {"in ZEOF", true, PositionIn(sent, HexOf(ZEOF), 0, 11)},
        {"in the first ZRINIT", false, PositionIn(answered, HexOf(ZRINIT), 0, 7)},
        {"in ZRPOS", false, PositionIn(answered, HexOf(ZRPOS), 0, 12)},
        {"in the first ZACK", false, PositionIn(answered, HexOf(ZACK), 0, 9)},
        {"in ZRINIT after ZEOF", false, PositionIn(answered, HexOf(ZRINIT), -1, 15), true},
    };
    for (size_t at : {1000u, 13000u, 18000u, 33000u, 51234u, 65000u, 90000u}) {
        cases.push_back({"in the data at " + std::to_string(at), true, at});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what + " (byte " + std::to_string(c.position) + ")");
        zmtest::TempDir dir;
        NoisyTransfer transfer(dir, content);
        (c.toReceiver ? transfer.toReceiver : transfer.toSender).filter =
            zmtest::FlipAt(c.position);
        EXPECT_TRUE(transfer.Run(cleanSeconds + 15, content, c.senderMayTimeOut));
        // One damaged header draws one ZNAK; what the receiver skips after it draws none.
        EXPECT_LE(transfer.Answers(ZNAK), cleanNaks + 1);
    }
}

TEST_F(ZmodemLineNoise, RandomFlipsInBothDirectionsStillDeliverTheFile)
{
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        zmtest::TempDir dir;
        NoisyTransfer transfer(dir, content);
        std::mt19937 random(seed);
        size_t flipped = 0;
        for (zmtest::PacedLine* line : {&transfer.toReceiver, &transfer.toSender}) {
            line->filter = zmtest::RandomFlips(random, &flipped);
        }
        EXPECT_TRUE(transfer.Run(cleanSeconds * 3 + 30, content, true));
        EXPECT_GT(flipped, 5u);
    }
}

TEST(ZmodemSlowLine, SlowLinesWithLatencyCompleteUndamaged)
{
    const Bytes large = zmtest::RandomBytes(1 << 20, 26);
    for (uint32_t baud : {57600u, 38400u}) {
        SCOPED_TRACE(std::to_string(baud) + " baud");
        zmtest::TempDir dir;
        // The sender counts its retries by the nominal 115200 baud: on the slower line its
        // windows take longer than it expects, and it resends blocks the receiver already has.
        NoisyTransfer transfer(dir, large, baud, 0.1);
        transfer.tx.session.lineRate = kBaud;
        // The file's wire time at this rate, three times over.
        EXPECT_TRUE(transfer.Run(large.size() * 1.1 * 10 / baud * 3, large));
    }
}

} // namespace
