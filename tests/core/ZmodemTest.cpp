// Tests of CZmodem: the event mapping to its user, the names it converts for the wire, re-entry
// from events, the tick under the mutex from another thread, and the destructor.
#include "Quillon/protocols/Zmodem.h"
#include "Quillon/protocols/ZmodemEngine.h"
#include "core/support/ZmodemPipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using zmtest::Bytes;

// Records what a session tells its owner and queues its output for a peer.
class RecordingUser : public IZmodemUser
{
public:
    // Keeps every call twice: as an entry of its own in writes, so that a test can pick out one
    // write by index, and appended to outbox for the peer. Returning length reports the whole
    // block as taken.
    int ZmodemWrite(CZmodem*, const BYTE* data, int length) override
    {
        // Needed when a ticking thread makes a session write while the main thread drains the
        // outbox. The event lists are outside this lock.
        std::lock_guard<std::mutex> lock(guard);
        writes.emplace_back(data, data + length);
        outbox.insert(outbox.end(), data, data + length);
        return length;
    }
    void OnZmodemReceiveEvent(CZmodem* session, int event, int value) override
    {
        // Recorded before the callback runs, so events raised by what the callback does are listed
        // after the one that caused them.
        received.emplace_back(event, value);
        if (onReceive) {
            onReceive(session, event);
        }
    }
    void OnZmodemSendEvent(CZmodem* session, int event, int value) override
    {
        sent.emplace_back(event, value);
        if (onSend) {
            onSend(session, event);
        }
    }
    // Hands each byte over once: the swap leaves outbox empty for the writes that follow, while
    // writes keeps its full record.
    Bytes TakeOutbox()
    {
        std::lock_guard<std::mutex> lock(guard);
        Bytes out;
        out.swap(outbox);
        return out;
    }
    bool SentEvent(int event) const
    {
        for (const auto& e : sent) {
            if (e.first == event) {
                return true;
            }
        }
        return false;
    }
    bool ReceivedEvent(int event) const
    {
        for (const auto& e : received) {
            if (e.first == event) {
                return true;
            }
        }
        return false;
    }

    std::mutex guard;
    std::vector<Bytes> writes;
    Bytes outbox;
    std::vector<std::pair<int, int>> received;
    std::vector<std::pair<int, int>> sent;
    std::function<void(CZmodem*, int)> onReceive;
    std::function<void(CZmodem*, int)> onSend;
};

// Moves output between two sessions until both are quiet, ticking 100 ms per round.
void Exchange(CZmodem& a, RecordingUser& ua, CZmodem& b, RecordingUser& ub,
              const std::function<bool()>& done, int rounds = 2000)
{
    // The condition is tested only between rounds. With the default of 2000 rounds a stuck
    // transfer ends after 200 seconds of simulated time, and the caller's checks then report it.
    for (int i = 0; i < rounds && !done(); ++i) {
        // Repeats until a pass finds both outboxes empty. Ticking inside this loop would let
        // protocol timeouts run while bytes are still on their way.
        for (bool moved = true; moved;) {
            // Both outboxes are taken before either session is fed, so an answer produced by Input
            // waits for the next pass.
            const Bytes toB = ua.TakeOutbox();
            const Bytes toA = ub.TakeOutbox();
            b.Input(toB.data(), static_cast<int>(toB.size()));
            a.Input(toA.data(), static_cast<int>(toA.size()));
            moved = !toA.empty() || !toB.empty();
        }
        a.Tick(100);
        b.Tick(100);
    }
}

// Calls the mapping directly, with no transfer running. A fresh session and user per row keep the
// count of one event meaningful.
TEST(CZmodem, EngineEventsReachTheUserOnTheirSide)
{
    struct Case
    {
        int engineEvent;
        bool send;
        int userEvent;
    };
    const Case cases[] = {
        {FILETRANSFER_EVT_TX_STARTED, true, kZmodemSendStarted},
        {FILETRANSFER_EVT_TX_FINISHED, true, kZmodemSendFinished},
        {FILETRANSFER_EVT_TX_ABORTED, true, kZmodemSendAborted},
        {FILETRANSFER_EVT_TX_CANCELED, true, kZmodemSendCancelled},
        {FILETRANSFER_EVT_TX_STOPPED, true, kZmodemSendStopped},
        {FILETRANSFER_EVT_TX_TIMEOUT, true, kZmodemSendTimeout},
        {FILETRANSFER_EVT_TX_SIZE, true, kZmodemSendSize},
        {FILETRANSFER_EVT_TX_DATE, true, kZmodemSendDate},
        {FILETRANSFER_EVT_TX_POS, true, kZmodemSendPosition},
        {FILETRANSFER_EVT_RX_STARTED, false, kZmodemReceiveStarted},
        {FILETRANSFER_EVT_RX_FINISHED, false, kZmodemReceiveFinished},
        {FILETRANSFER_EVT_RX_ABORTED, false, kZmodemReceiveAborted},
        {FILETRANSFER_EVT_RX_CANCELED, false, kZmodemReceiveCancelled},
        {FILETRANSFER_EVT_RX_STOPPED, false, kZmodemReceiveStopped},
        {FILETRANSFER_EVT_RX_SIZE, false, kZmodemReceiveSize},
        {FILETRANSFER_EVT_RX_POS, false, kZmodemReceivePosition},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engineEvent);
        CZmodem z;
        RecordingUser user;
        z.m_pUser = &user;
        // The second argument is the wrapper itself, passed as the context from which the static
        // function finds the user. The value 1234 has to come out unchanged.
        CZmodem::OnEngineEvent(z.m_pSession.get(), &z, c.engineEvent, 1234);
        const auto& side = c.send ? user.sent : user.received;
        ASSERT_EQ(1u, side.size());
        EXPECT_EQ(c.userEvent, side[0].first);
        EXPECT_EQ(1234, side[0].second);
        // The opposite list must stay empty, so a receive code that also reached the send callback
        // would fail here.
        EXPECT_EQ(0u, (c.send ? user.received : user.sent).size());
    }
    CZmodem z;
    RecordingUser user;
    z.m_pUser = &user;
    // Neither code may reach a callback, not even as a raw number passed through.
    CZmodem::OnEngineEvent(z.m_pSession.get(), &z, 17, 0);
    CZmodem::OnEngineEvent(z.m_pSession.get(), &z, -1, 0);
    EXPECT_TRUE(user.sent.empty());
    EXPECT_TRUE(user.received.empty());
}

// m_pUser is left unset throughout. The state check at the end shows that the session still moved
// on to the file step, although nobody took its output.
TEST(CZmodem, WithoutUserOutputAndEventsAreDropped)
{
    zmtest::TempDir dir;
    zmtest::WriteFile(dir.Path() / "out.bin", Bytes(10, 'x'));
    CZmodem z;
    EXPECT_TRUE(z.SendFile(dir.File(L"out.bin").c_str(), L"r.bin"));
    z.Tick(5000);
    const Bytes rinit = zmtest::HexHeaderBytes(ZRINIT, 0x23002800);
    z.Input(rinit.data(), static_cast<int>(rinit.size()));
    EXPECT_EQ(ZMD_TX_FILE, z.m_pSession->state);
}

// Each accepted name is read back from the bytes the sender writes, not from a field of the
// session.
TEST(CZmodem, NamesForTheWire)
{
    struct Case
    {
        const char* what;
        std::wstring remote;
        bool accepted;
        std::string onTheWire;
    };
    const Case cases[] = {
        {"plain", L"update.vup", true, "update.vup"},
        {"Latin-1 goes as its byte", L"caf\u00e9.ini", true, "caf\xe9.ini"},
        {"above U+00FF is refused", L"\u0416.ini", false, ""},
        {"999 characters fit, 128 go", std::wstring(999, L'n'), true, std::string(128, 'n')},
        {"1000 characters are refused", std::wstring(1000, L'n'), false, ""},
    };
    zmtest::TempDir dir;
    zmtest::WriteFile(dir.Path() / "out.bin", Bytes(10, 'x'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CZmodem z;
        RecordingUser user;
        z.m_pUser = &user;
        EXPECT_EQ(c.accepted, z.SendFile(dir.File(L"out.bin").c_str(), c.remote.c_str()));
        if (!c.accepted) {
            // A refused name must leave no trace: nothing written and no direction set, so the
            // session is still free.
            EXPECT_TRUE(user.writes.empty());
            EXPECT_EQ(ZMD_IDLE, z.m_pSession->direction);
            continue;
        }
        // Plays the receiver's answer. Without it the sender would not go on to the file header
        // and the file information checked below.
        const Bytes rinit = zmtest::HexHeaderBytes(ZRINIT, 0x23002800);
        z.Input(rinit.data(), static_cast<int>(rinit.size()));
        // Stops the test before writes[2] is read if fewer than three writes were made.
        ASSERT_GE(user.writes.size(), 3u);
        const Bytes& info = user.writes[2]; // after ZRQINIT and the ZFILE header
        EXPECT_EQ(c.onTheWire, std::string(info.begin(), info.begin() + c.onTheWire.size()));
        // The zero byte marks where the name ends. For the 999-character row, bytes 0 to 127 are
        // 'n' and byte 128 must be 0, which proves the cut; comparing the prefix alone would also
        // accept a longer name.
        EXPECT_EQ(0, info[c.onTheWire.size()]);
    }
}

// Both local names are Cyrillic while the name sent is plain ASCII. The receiver stores under the
// name given to ReceiveFile, so journal.bin is not the file read back.
TEST(CZmodem, LocalPathsAreNotLimitedToEightBits)
{
    zmtest::TempDir dir;
    const std::wstring source = dir.File(L"\u0416\u0443\u0440\u043d\u0430\u043b.bin");
    const Bytes content = zmtest::RandomBytes(5000, 21);
    zmtest::WriteFile(zmtest::PathOf(source), content);
    CZmodem tx, rx;
    RecordingUser utx, urx;
    tx.m_pUser = &utx;
    rx.m_pUser = &urx;
    ASSERT_TRUE(tx.SendFile(source.c_str(), L"journal.bin"));
    ASSERT_TRUE(rx.ReceiveFile(dir.Prefix().c_str(), L"\u041a\u043e\u043f\u0438\u044f.bin", true));
    Exchange(tx, utx, rx, urx, [&] { return urx.ReceivedEvent(kZmodemReceiveFinished); });
    EXPECT_TRUE(urx.ReceivedEvent(kZmodemReceiveFinished));
    EXPECT_EQ(content,
              zmtest::ReadFile(zmtest::PathOf(dir.File(L"\u041a\u043e\u043f\u0438\u044f.bin"))));
}

TEST(CZmodem, OwnerMayResetAndRestartFromInsideEvents)
{
    // The sender's owner resets at finished, as the Zav driver does, and starts the next send
    // at once; the receiver's owner restarts when the peer's ZFIN stops it, so the rest of that
    // input goes to the new receive.
    zmtest::TempDir dir;
    const Bytes first = zmtest::RandomBytes(3000, 1);
    const Bytes second = zmtest::RandomBytes(4000, 2);
    zmtest::WriteFile(dir.Path() / "one.bin", first);
    zmtest::WriteFile(dir.Path() / "two.bin", second);
    CZmodem tx, rx;
    RecordingUser utx, urx;
    tx.m_pUser = &utx;
    rx.m_pUser = &urx;
    int sendsFinished = 0;
    utx.onSend = [&](CZmodem* z, int event) {
        if (event == kZmodemSendFinished) {
            z->Reset();
            // Only the first finish starts another send. The second one resets and leaves the
            // counter at 2, which lets Exchange end.
            if (++sendsFinished == 1) {
                EXPECT_TRUE(z->SendFile(dir.File(L"two.bin").c_str(), L"two.bin"));
            }
        }
    };
    int receivesFinished = 0;
    urx.onReceive = [&](CZmodem* z, int event) {
        if (event == kZmodemReceiveFinished) {
            ++receivesFinished;
        } else if (event == kZmodemReceiveStopped && receivesFinished == 1) {
            z->Reset();
            EXPECT_TRUE(z->ReceiveFile(dir.Prefix().c_str(), L"got2.bin", true));
        }
    };
    ASSERT_TRUE(tx.SendFile(dir.File(L"one.bin").c_str(), L"one.bin"));
    ASSERT_TRUE(rx.ReceiveFile(dir.Prefix().c_str(), L"got1.bin", true));
    // Waits for both sides, since the two finished events need not come in the same round.
    Exchange(tx, utx, rx, urx, [&] { return receivesFinished == 2 && sendsFinished == 2; });
    EXPECT_EQ(2, sendsFinished);
    EXPECT_EQ(2, receivesFinished);
    EXPECT_EQ(first, zmtest::ReadFile(dir.Path() / "got1.bin"));
    EXPECT_EQ(second, zmtest::ReadFile(dir.Path() / "got2.bin"));
    EXPECT_EQ(ZMD_IDLE, tx.m_pSession->direction);
}

// No peer answers here, so only ticks move the session.
TEST(CZmodem, TimedOutSendIsRefusedUntilReset)
{
    zmtest::TempDir dir;
    zmtest::WriteFile(dir.Path() / "out.bin", Bytes(10, 'x'));
    CZmodem z;
    RecordingUser user;
    z.m_pUser = &user;
    ASSERT_TRUE(z.SendFile(dir.File(L"out.bin").c_str(), L"r.bin"));
    // At most 200 ticks of 100 ms, or 20 simulated seconds; the loop ends early once the timeout
    // is reported.
    for (int i = 0; i < 200 && !user.SentEvent(kZmodemSendTimeout); ++i) {
        z.Tick(100);
    }
    EXPECT_TRUE(user.SentEvent(kZmodemSendTimeout));
    // Pins the number of writes an unanswered sender makes up to and including its timeout.
    EXPECT_EQ(10u, user.writes.size());
    // The same call succeeded before the timeout and succeeds again after Reset, so the refusal
    // comes from the session's state and not from the file or the name.
    EXPECT_FALSE(z.SendFile(dir.File(L"out.bin").c_str(), L"r.bin"));
    z.Reset();
    EXPECT_TRUE(z.SendFile(dir.File(L"out.bin").c_str(), L"r.bin"));
}

TEST(CZmodem, TickFromAnotherThreadWhileInputArrives)
{
    // The owner's worker ticks under the mutex while another thread feeds input.
    zmtest::TempDir dir;
    const Bytes content = zmtest::RandomBytes(200000, 9);
    zmtest::WriteFile(dir.Path() / "out.bin", content);
    CZmodem tx, rx;
    RecordingUser utx, urx;
    tx.m_pUser = &utx;
    rx.m_pUser = &urx;
    std::atomic<bool> done{false};
    // Runs on whichever thread called into rx, the ticker or the main one, so done has to be
    // atomic.
    urx.onReceive = [&](CZmodem*, int event) {
        if (event == kZmodemReceiveFinished) {
            done = true;
        }
    };
    // Both ASSERTs come before the thread is created: returning past a std::thread that is still
    // joinable would terminate the program.
    ASSERT_TRUE(tx.SendFile(dir.File(L"out.bin").c_str(), L"r.bin"));
    ASSERT_TRUE(rx.ReceiveFile(dir.Prefix().c_str(), L"in.bin", true));
    // Ticks carry the time that really passed, as the owner's do: a loaded machine that holds
    // up the input must not make seconds of protocol time go by.
    std::thread ticker([&] {
        auto last = std::chrono::steady_clock::now();
        while (!done) {
            const auto now = std::chrono::steady_clock::now();
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last);
            // Advances by the whole milliseconds counted, not to now, so the remainder carries
            // over. Passes 0.4 ms apart give 0, 0, then 1 with 0.2 ms left; setting last to now
            // would give 0 each time and time would stand still.
            last += ms;
            tx.Tick(static_cast<DWORD>(ms.count()));
            rx.Tick(static_cast<DWORD>(ms.count()));
            std::this_thread::yield();
        }
    });
    // A limit in real time, so a stalled transfer fails the checks below instead of hanging the
    // run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        const Bytes toB = utx.TakeOutbox();
        const Bytes toA = urx.TakeOutbox();
        rx.Input(toB.data(), static_cast<int>(toB.size()));
        tx.Input(toA.data(), static_cast<int>(toA.size()));
        if (toA.empty() && toB.empty()) {
            std::this_thread::yield();
        }
    }
    // Also needed when the deadline ended the loop: the ticker leaves only when done is set, and
    // join would otherwise wait forever.
    done = true;
    // The event list and the file are read only after the join, when no other thread can still be
    // changing them.
    ticker.join();
    EXPECT_TRUE(urx.ReceivedEvent(kZmodemReceiveFinished));
    EXPECT_EQ(content, zmtest::ReadFile(dir.Path() / "in.bin"));
}

TEST(CZmodem, DestructorClosesAnOpenTransferFile)
{
    zmtest::TempDir dir;
    const Bytes data = zmtest::RandomBytes(700, 4);
    {
        CZmodem rx;
        ASSERT_TRUE(rx.ReceiveFile(dir.Prefix().c_str(), L"partial.bin", true));
        // File information as a sender gives it: the name "p", a zero byte, then the size in
        // decimal digits, 700, equal to the length of data.
        Bytes info = {'p', 0, '7', '0', '0'};
        // The input stops after the data, with no end-of-file header, so the transfer is still
        // open when the block ends.
        const Bytes input =
            zmtest::Concat({zmtest::HexHeaderBytes(ZFILE, 0), zmtest::SubpacketBytes(info, ZCRCW),
                            zmtest::DataHeaderBytes(0), zmtest::SubpacketBytes(data, ZCRCW)});
        rx.Input(input.data(), static_cast<int>(input.size()));
        // Makes sure there is an open file for the destructor to close; otherwise the final
        // comparison would prove nothing about it.
        ASSERT_NE(nullptr, rx.m_pSession->file);
    }
    // Closing flushed what the stream still buffered.
    EXPECT_EQ(data, zmtest::ReadFile(dir.Path() / "partial.bin"));
}

} // namespace
