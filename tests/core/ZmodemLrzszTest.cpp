// Tests of ZMODEM against a standard implementation: rz and sz of lrzsz as child processes,
// talking to CZmodem directly and to the Zav driver through the in-memory link.
#include "Quillon/protocols/ZavDriver.h"
#include "Quillon/protocols/Zmodem.h"
#include "core/support/LrzszPeer.h"
#include "core/support/PacedLine.h"
#include "core/support/ZavRecordingUser.h"
#include "core/support/ZmodemPipe.h"
#include "simdevice/LinkDevice.h"
#include "simdevice/MemoryLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zmtest::Bytes;
using Clock = std::chrono::steady_clock;

// Skips the test when lrzsz is not installed (the test command installs it).
#define REQUIRE_LRZSZ()                                                                            \
    if (!zmtest::LrzszPeer::Available("rz") || !zmtest::LrzszPeer::Available("sz")) {              \
        GTEST_SKIP() << "rz and sz (lrzsz) are not installed";                                     \
    }

// Owns a CZmodem whose output goes straight to the peer, and records its events.
class PeerUser : public IZmodemUser
{
public:
    explicit PeerUser(zmtest::LrzszPeer& peer) : m_peer(peer) { session.m_pUser = this; }
    int ZmodemWrite(CZmodem*, const BYTE* data, int length) override
    {
        if (connected) {
            toPeerBytes.insert(toPeerBytes.end(), data, data + length);
            const Bytes bytes =
                zmtest::PacedLine::Pass(toPeer, m_toPeerCount, data, static_cast<size_t>(length));
            m_peer.Write(bytes.data(), bytes.size());
        }
        return length;
    }
    void OnZmodemReceiveEvent(CZmodem*, int event, int) override
    {
        if (event != kZmodemReceivePosition) {
            received.push_back(event);
        }
    }
    void OnZmodemSendEvent(CZmodem*, int event, int) override
    {
        if (event != kZmodemSendPosition) {
            sent.push_back(event);
        }
    }
    bool Received(int event) const { return Contains(received, event); }
    bool Sent(int event) const { return Contains(sent, event); }
    // Flips one bit of byte `position` of what goes to the peer, or of what comes from it.
    void FlipAt(bool toPeerSide, size_t position)
    {
        (toPeerSide ? toPeer : fromPeer) = zmtest::FlipAt(position);
    }
    // The bytes that went that way: a flip at or past this count never happened.
    size_t Went(bool toPeerSide) const { return (toPeerSide ? toPeerBytes : fromPeerBytes).size(); }

    // Feeds the peer's output to the session and ticks it by the clock until `done` holds or
    // `limit` passes; returns whether `done` held.
    bool Run(const std::function<bool()>& done, std::chrono::seconds limit = 30s)
    {
        const auto deadline = Clock::now() + limit;
        auto last = Clock::now();
        while (!done()) {
            if (Clock::now() >= deadline) {
                return false;
            }
            const Bytes read = m_peer.Read(5);
            const Bytes bytes =
                zmtest::PacedLine::Pass(fromPeer, m_fromPeerCount, read.data(), read.size());
            fromPeerBytes.insert(fromPeerBytes.end(), read.begin(), read.end());
            if (!bytes.empty()) {
                session.Input(bytes.data(), static_cast<int>(bytes.size()));
            }
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last);
            last += ms;
            session.Tick(static_cast<DWORD>(ms.count()));
        }
        return true;
    }

    CZmodem session;
    bool connected = true; // false: output goes nowhere, as on a line nobody listens to
    std::vector<int> received;
    std::vector<int> sent;
    // The line's damage in each direction (see zmtest::PacedLine::Filter), and all that went each
    // way as written, before the damage: the filters' byte indexes count into these.
    zmtest::PacedLine::Filter toPeer;
    zmtest::PacedLine::Filter fromPeer;
    Bytes toPeerBytes;
    Bytes fromPeerBytes;

private:
    static bool Contains(const std::vector<int>& events, int event)
    {
        for (int e : events) {
            if (e == event) {
                return true;
            }
        }
        return false;
    }
    zmtest::LrzszPeer& m_peer;
    size_t m_toPeerCount = 0;
    size_t m_fromPeerCount = 0;
};

TEST(ZmodemLrzsz, EngineSendsToRz)
{
    REQUIRE_LRZSZ();
    for (const size_t size : {size_t{0}, size_t{1}, size_t{300000}}) {
        SCOPED_TRACE(testing::Message() << size << " bytes");
        zmtest::TempDir ours, theirs;
        const Bytes content = zmtest::RandomBytes(size, static_cast<uint32_t>(size));
        zmtest::WriteFile(ours.Path() / "out.bin", content);
        zmtest::LrzszPeer rz;
        ASSERT_TRUE(rz.Start({"rz", "-q"}, theirs.Path()));
        PeerUser user(rz);
        ASSERT_TRUE(user.session.SendFile(ours.File(L"out.bin").c_str(), L"sent.bin"));
        ASSERT_TRUE(user.Run(
            [&] { return user.Sent(kZmodemSendStopped) || user.Sent(kZmodemSendAborted); }));
        EXPECT_EQ((std::vector<int>{kZmodemSendSize, kZmodemSendDate, kZmodemSendStarted,
                                    kZmodemSendFinished, kZmodemSendStopped}),
                  user.sent);
        EXPECT_EQ(0, rz.Wait(5000));
        EXPECT_EQ(content, zmtest::ReadFile(theirs.Path() / "sent.bin"));
    }
}

TEST(ZmodemLrzsz, RzThatRefusesTheFileMakesTheSendFail)
{
    REQUIRE_LRZSZ();
    zmtest::TempDir ours, theirs;
    zmtest::WriteFile(ours.Path() / "out.bin", zmtest::RandomBytes(5000, 1));
    const Bytes kept = zmtest::RandomBytes(100, 2);
    zmtest::WriteFile(theirs.Path() / "sent.bin", kept);
    zmtest::LrzszPeer rz;
    ASSERT_TRUE(rz.Start({"rz", "-q", "-p"}, theirs.Path())); // protects existing files: ZSKIP
    PeerUser user(rz);
    ASSERT_TRUE(user.session.SendFile(ours.File(L"out.bin").c_str(), L"sent.bin"));
    ASSERT_TRUE(user.Run([&] { return user.Sent(kZmodemSendStopped); }));
    EXPECT_TRUE(user.Sent(kZmodemSendAborted));
    EXPECT_FALSE(user.Sent(kZmodemSendFinished));
    EXPECT_FALSE(user.Sent(kZmodemSendStarted)); // no data went
    EXPECT_EQ(kept, zmtest::ReadFile(theirs.Path() / "sent.bin"));
}

TEST(ZmodemLrzsz, EngineReceivesFromSz)
{
    REQUIRE_LRZSZ();
    struct Case
    {
        const char* what;
        std::vector<std::string> options;
        bool senderLater; // sz starts after the receiver's ZRINIT went unheard
    };
    const Case cases[] = {
        {"default options: 32-bit CRC", {}, false},
        {"16-bit CRC", {"-o"}, false},
        {"subpackets growing to 8192 bytes", {"-8"}, false},
        {"8192-byte subpackets from the start", {"--start-8k"}, false},
        {"frames of one 8192-byte subpacket each", {"-L", "8192", "-l", "8192"}, false},
        {"control characters escaped", {"-e"}, false},
        {"sz started after the receiver", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zmtest::TempDir ours, theirs;
        const Bytes content = zmtest::RandomBytes(200000, 11);
        zmtest::WriteFile(theirs.Path() / "given.bin", content);
        zmtest::LrzszPeer sz;
        PeerUser user(sz);
        std::vector<std::string> args = {"sz", "-q"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("given.bin");
        if (c.senderLater) {
            user.connected = false;
            ASSERT_TRUE(user.session.ReceiveFile(ours.Prefix().c_str(), L"", false));
            user.Run([] { return false; }, 0s);
            user.connected = true;
            ASSERT_TRUE(sz.Start(args, theirs.Path()));
        } else {
            ASSERT_TRUE(sz.Start(args, theirs.Path()));
            ASSERT_TRUE(user.session.ReceiveFile(ours.Prefix().c_str(), L"", false));
        }
        ASSERT_TRUE(user.Run([&] {
            return user.Received(kZmodemReceiveStopped) || user.Received(kZmodemReceiveAborted);
        }));
        EXPECT_EQ((std::vector<int>{kZmodemReceiveStarted, kZmodemReceiveSize,
                                    kZmodemReceiveFinished, kZmodemReceiveStopped}),
                  user.received);
        EXPECT_EQ(0, sz.Wait(5000));
        EXPECT_EQ(content, zmtest::ReadFile(ours.Path() / "given.bin"));
    }
}

// Where the first of `patterns` starts in `bytes`, or the end.
size_t Find(const Bytes& bytes, const std::vector<std::string>& patterns)
{
    size_t best = bytes.size();
    for (const std::string& p : patterns) {
        const auto at = std::search(bytes.begin(), bytes.end(), p.begin(), p.end());
        best = std::min(best, static_cast<size_t>(at - bytes.begin()));
    }
    return best;
}

constexpr size_t kNoFlip = SIZE_MAX;

// One file from sz through a line that damages bytes: it arrives intact.
struct DamagedReceive
{
    std::vector<std::string> options;
    std::function<void(PeerUser&)> damage;
    // Or one bit flipped at this byte of sz's output or of the engine's answers.
    size_t flipAt = kNoFlip;
    bool fromSz = true;
};

// Returns in `fromSz` and `toSz` all that went each way.
void ReceiveFromSzThrough(const DamagedReceive& c, const Bytes& content, Bytes* fromSz = nullptr,
                          Bytes* toSz = nullptr)
{
    zmtest::TempDir ours, theirs;
    zmtest::WriteFile(theirs.Path() / "given.bin", content);
    zmtest::LrzszPeer sz;
    PeerUser user(sz);
    if (c.damage) {
        c.damage(user);
    }
    if (c.flipAt != kNoFlip) {
        user.FlipAt(!c.fromSz, c.flipAt);
    }
    std::vector<std::string> args = {"sz", "-q"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("given.bin");
    ASSERT_TRUE(sz.Start(args, theirs.Path()));
    ASSERT_TRUE(user.session.ReceiveFile(ours.Prefix().c_str(), L"", false));
    ASSERT_TRUE(user.Run([&] {
        return user.Received(kZmodemReceiveStopped) || user.Received(kZmodemReceiveAborted);
    }));
    EXPECT_FALSE(user.Received(kZmodemReceiveAborted));
    EXPECT_FALSE(user.Received(kZmodemReceiveCancelled));
    // The line stays served until sz hangs up: a ZFIN answer damaged on the way draws sz's ZFIN
    // again, which the finished session answers.
    user.Run([&] { return sz.Wait(0) >= 0; }, 20s);
    EXPECT_EQ(0, sz.Wait(10000));
    EXPECT_EQ(content, zmtest::ReadFile(ours.Path() / "given.bin"));
    if (c.flipAt != kNoFlip) {
        EXPECT_LT(c.flipAt, user.Went(!c.fromSz)) << "the flip was never reached";
    }
    if (fromSz != nullptr) {
        *fromSz = user.fromPeerBytes;
    }
    if (toSz != nullptr) {
        *toSz = user.toPeerBytes;
    }
}

// A flipped bit in sz's headers or data, or in the engine's answers, costs a resend, never the
// transfer: with 16-bit CRCs and streaming (-o) and with sz's defaults (32-bit CRCs).
TEST(ZmodemLrzsz, EngineReceivesFromSzThroughALineThatFlipsBits)
{
    REQUIRE_LRZSZ();
    const Bytes content = zmtest::RandomBytes(100 * 1024, 25);
    for (const auto& options : {std::vector<std::string>{"-o"}, std::vector<std::string>{}}) {
        const std::string variant = options.empty() ? "sz" : "sz -o";
        Bytes clean, answers;
        ReceiveFromSzThrough({options, nullptr}, content, &clean, &answers);
        // sz's ZEOF, as a hex or a binary header of either CRC.
        const size_t eof = Find(clean, {"**\x18"
                                        "B0b",
                                        "*\x18"
                                        "A\x0b",
                                        "*\x18"
                                        "C\x0b"});
        ASSERT_LT(eof, clean.size());
        // The engine's last ZRINIT, a hex header: its answer to that ZEOF.
        const std::string rinit = "**\x18"
                                  "B01";
        const auto last = std::find_end(answers.begin(), answers.end(), rinit.begin(), rinit.end());
        ASSERT_NE(answers.end(), last);
        const size_t finalRinit = static_cast<size_t>(last - answers.begin());
        // And its ZFIN, the last header of all.
        const std::string fin = "**\x18"
                                "B08";
        const size_t finalFin = static_cast<size_t>(
            std::find_end(answers.begin(), answers.end(), fin.begin(), fin.end()) -
            answers.begin());
        ASSERT_LT(finalFin, answers.size());
        struct Case
        {
            std::string what;
            bool fromSz; // else in the engine's answers
            size_t position;
        };
        std::vector<Case> cases = {
            {"in ZRQINIT", true, 8},
            {"in ZFILE", true, 30},
            {"in the last subpacket", true, eof - 300},
            {"in ZEOF", true, eof + 5},
            {"in the first ZRINIT", false, 9},
            {"in the ZRPOS", false, 50},
            {"in the final ZRINIT", false, finalRinit + 6},
            {"in the ZFIN", false, finalFin + 6},
        };
        for (size_t at : {13000u, 18000u, 33000u, 65000u}) {
            cases.push_back({"in the data at " + std::to_string(at), true, at});
        }
        for (const Case& k : cases) {
            SCOPED_TRACE(variant + ", " + k.what + " (byte " + std::to_string(k.position) + ")");
            ReceiveFromSzThrough({options, nullptr, k.position, k.fromSz}, content);
        }
        for (uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(variant + ", random flips, seed " + std::to_string(seed));
            std::mt19937 random(seed);
            ReceiveFromSzThrough({options,
                                  [&](PeerUser& user) {
                                      user.fromPeer = zmtest::RandomFlips(random);
                                      user.toPeer = zmtest::RandomFlips(random);
                                  }},
                                 content);
        }
    }
}

// The same for the engine's send to rz, with bits flipped in either direction.
TEST(ZmodemLrzsz, EngineSendsToRzThroughALineThatFlipsBits)
{
    REQUIRE_LRZSZ();
    const Bytes content = zmtest::RandomBytes(100 * 1024, 27);
    struct Case
    {
        std::string what;
        std::function<void(PeerUser&, std::mt19937&)> damage;
        // Or one bit flipped at this byte of the engine's output or of rz's answers.
        size_t flipAt = kNoFlip;
        bool toRz = true;
    };
    std::vector<Case> cases;
    for (size_t at : {10u, 30u, 60u, 13000u, 33000u, 65000u, 103000u}) {
        cases.push_back({"to rz at " + std::to_string(at), nullptr, at, true});
    }
    for (size_t at : {8u, 30u, 60u, 150u}) {
        cases.push_back({"from rz at " + std::to_string(at), nullptr, at, false});
    }
    // Each damaged block costs the sender its next one-second tick and a window that grows again:
    // one run of random flips.
    cases.push_back({"random flips, seed 1", [](PeerUser& user, std::mt19937& random) {
                         user.toPeer = zmtest::RandomFlips(random);
                         user.fromPeer = zmtest::RandomFlips(random);
                     }});
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        zmtest::TempDir ours, theirs;
        zmtest::WriteFile(ours.Path() / "out.bin", content);
        zmtest::LrzszPeer rz;
        ASSERT_TRUE(rz.Start({"rz", "-q"}, theirs.Path()));
        PeerUser user(rz);
        std::mt19937 random(1); // only the random-flip case draws from it
        if (cases[i].damage) {
            cases[i].damage(user, random);
        }
        if (cases[i].flipAt != kNoFlip) {
            user.FlipAt(cases[i].toRz, cases[i].flipAt);
        }
        ASSERT_TRUE(user.session.SendFile(ours.File(L"out.bin").c_str(), L"sent.bin"));
        ASSERT_TRUE(user.Run([&] {
            return user.Sent(kZmodemSendStopped) || user.Sent(kZmodemSendAborted) ||
                   user.Sent(kZmodemSendCancelled) || user.Sent(kZmodemSendTimeout);
        }));
        EXPECT_TRUE(user.Sent(kZmodemSendFinished));
        EXPECT_TRUE(user.Sent(kZmodemSendStopped));
        EXPECT_EQ(0, rz.Wait(10000));
        EXPECT_EQ(content, zmtest::ReadFile(theirs.Path() / "sent.bin"));
        if (cases[i].flipAt != kNoFlip) {
            EXPECT_LT(cases[i].flipAt, user.Went(cases[i].toRz)) << "the flip was never reached";
        }
    }
}

// The device end of a memory link: accepts the three file requests with a Zav reply, then hands
// the line to rz (the program sends) or to sz sending `given.bin` (the program receives), in
// `folder`, until that program ends.
class LrzszDevice : public ILinkDevice
{
public:
    LrzszDevice(CMemoryLink& link, std::filesystem::path folder, std::vector<std::string> rzArgs)
        : m_link(link), m_folder(std::move(folder)), m_rzArgs(std::move(rzArgs))
    {
        m_link.AttachDevice(this);
    }
    ~LrzszDevice() override
    {
        m_link.AttachDevice(nullptr);
        m_stop = true;
        if (m_reader.joinable()) {
            m_reader.join();
        }
    }
    void OnLineBytes(const BYTE* data, int size, int) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_peer) {
            m_peer->Write(data, static_cast<size_t>(size));
            return;
        }
        for (int i = 0; i < size; ++i) {
            if (!m_rx.ParseByte(data[i])) {
                continue;
            }
            const WORD command = m_rx.m_command;
            m_rx.Restart();
            if (command == kZavConfigSendFile || command == kZavFlashSendFile) {
                Hand(m_rzArgs, command);
            } else if (command == kZavConfigReceiveFile) {
                Hand({"sz", "-q", "given.bin"}, command);
            }
        }
    }
    // The program on the line ended with this status (-1 while it runs or none ran).
    int Status() const { return m_status; }

private:
    // Under m_mutex: the program starts first, so that it hears all that follows the reply. One
    // transfer per device.
    void Hand(const std::vector<std::string>& args, WORD command)
    {
        // A thread that has ended stays joinable until it is joined, so this also turns away a
        // request that comes after the first transfer is over.
        if (m_reader.joinable()) {
            return;
        }
        m_peer = std::make_unique<zmtest::LrzszPeer>();
        if (!m_peer->Start(args, m_folder)) {
            // Without a peer, later bytes are parsed as requests again, and since no reader was
            // started another request may try once more. No reply is sent, so the driver is not
            // told that the request was accepted.
            m_peer.reset();
            return;
        }
        CZavMessage reply(1);
        reply.m_command = command;
        reply.AppendByte(1);
        // The reply goes out before the reader exists, so no output of the program can get onto
        // the line ahead of it. The driver would otherwise meet ZMODEM bytes while it still
        // expects a Zav frame.
        m_link.SendToProgram(reply.BuildFrame(), 7);
        // The loop reads m_peer without the lock. That holds because, once this thread runs, it is
        // the only one to change the pointer: Hand returns early from then on.
        m_reader = std::thread([this] {
            while (!m_stop) {
                const Bytes bytes = m_peer->Read(5);
                if (!bytes.empty()) {
                    m_link.SendToProgram(bytes.data(), static_cast<int>(bytes.size()));
                } else if (m_peer->Wait(0) >= 0) {
                    break;
                }
            }
            // Taken because OnLineBytes may be writing to the peer right now. The status must be
            // read before the reset, which destroys the peer; it stays negative when the device is
            // stopped while the program runs.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_status = m_peer->Wait(0);
            m_peer.reset(); // ends the program if it still runs
        });
    }

    CMemoryLink& m_link;
    std::filesystem::path m_folder;
    std::vector<std::string> m_rzArgs;
    std::mutex m_mutex;
    CZavMessage m_rx{100};
    std::unique_ptr<zmtest::LrzszPeer> m_peer;
    std::thread m_reader;
    // Atomic because the destructor sets it while the reader polls it without the lock. m_status
    // is atomic for the same reason, being read by Status().
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_status{-1};
};

TEST(ZmodemLrzsz, ZavDriverSendsAndReceivesConfigurationsWithLrzsz)
{
    REQUIRE_LRZSZ();
    struct Case
    {
        const char* what;
        bool send;
        std::vector<std::string> rzArgs;
        bool existing; // the device already has the file
        std::string outcome;
    };
    // A receive case leaves rzArgs empty because the device always starts sz with fixed arguments.
    const Case cases[] = {
        {"send to rz", true, {"rz", "-q"}, false, "ConfigSent"},
        {"rz refuses the file it has", true, {"rz", "-q", "-p"}, true, "ConfigSendFailed"},
        {"receive from sz", false, {}, false, "ConfigReceived"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zmtest::TempDir ours, theirs;
        const Bytes content = zmtest::RandomBytes(60000, 5);
        const Bytes kept = zmtest::RandomBytes(10, 6);
        zmtest::WriteFile(c.send ? ours.Path() / "edited.ini" : theirs.Path() / "given.bin",
                          content);
        if (c.existing) {
            // The driver offers edited.ini under this other name, so the file that makes rz refuse
            // has to be placed under it.
            zmtest::WriteFile(theirs.Path() / "Talvenex.ini", kept);
        }
        CMemoryLink link;
        link.SetBaudRate(115200);
        // Declared after the link it is attached to and before the driver, so it is destroyed
        // after the driver and before the link.
        LrzszDevice device(link, theirs.Path(), c.rzArgs);
        zavtest::RecordingUser user;
        {
            // The inner scope ends the driver before the files are checked, and while the user,
            // device and link it points to still exist.
            CZavDriver driver(&link);
            driver.m_pUser = &user;
            if (c.send) {
                driver.ConfigSendFile(ours.File(L"edited.ini").c_str());
            } else {
                driver.ConfigReceiveFile(ours.File(L"received.ini").c_str());
            }
            ASSERT_TRUE(user.WaitFor(c.outcome, 30s));
            // The outcome must be reported once, not repeated, by the time it is first seen.
            EXPECT_EQ(1u, user.Count(c.outcome));
            driver.Unregister();
        }
        if (c.send) {
            // After a refusal the device must still hold its own 10 bytes, and "SendState 1" must
            // not have been reported; a good send reports it once.
            EXPECT_EQ(c.existing ? kept : content,
                      zmtest::ReadFile(theirs.Path() / "Talvenex.ini"));
            EXPECT_EQ(c.existing ? 0u : 1u, user.Count("SendState 1"));
        } else {
            EXPECT_EQ(content, zmtest::ReadFile(ours.Path() / "received.ini"));
        }
    }
}

} // namespace
