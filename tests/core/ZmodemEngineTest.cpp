// Tests of the ZMODEM engine: two sessions back to back through a controllable pipe, and single
// sessions against a scripted peer.
#include "Quillon/protocols/ZmodemEngine.h"
#include "Quillon/protocols/ZmodemFraming.h"
#include "core/support/ZmodemPipe.h"
#include "framework/core/WideFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

namespace {

using zmtest::Bytes;
using zmtest::Header;
using zmtest::Headers;
using zmtest::HexHeaderBytes;

// Joins the types with blanks so that a whole exchange compares as one text: ZRQINIT, ZFILE, ZEOF
// becomes "0 4 11".
std::string Types(const std::vector<zmtest::HexHeader>& headers)
{
    std::string text;
    for (const auto& h : headers) {
        text += (text.empty() ? "" : " ") + std::to_string(h.type);
    }
    return text;
}

// Sees hex headers only. ZDATA headers are not among them; the tests read those through
// DataPositions and DataFrameEnds.
size_t CountType(const std::vector<Bytes>& writes, uint8_t type)
{
    size_t n = 0;
    for (const auto& h : zmtest::HexHeaders(writes)) {
        n += h.type == type ? 1 : 0;
    }
    return n;
}

// Looks at one writing at a time, so the cancel sequence has to go out in a single writing to be
// found.
bool HasCancelSequence(const std::vector<Bytes>& writes)
{
    for (const auto& w : writes) {
        if (zmtest::IsCancelSequence(w)) {
            return true;
        }
    }
    return false;
}

// Sender in A, receiver in B, both in one scratch folder.
class ZmodemTransfer : public testing::Test
{
protected:
    // The file is written before the session starts, since ZmdStartSend refuses a path that does
    // not exist. A failed ASSERT in a helper leaves only the helper; the calling test runs on.
    void StartSend(const Bytes& content, const char* remoteName = "remote.bin")
    {
        zmtest::WriteFile(dir.Path() / "out.bin", content);
        ASSERT_EQ(1, ZmdStartSend(&pipe.a.session, dir.File(L"out.bin").c_str(), remoteName));
    }
    // With keepName 1 the file gets the name given here; with 0 it gets the one the peer sends.
    void StartReceive(const std::wstring& name = L"in.bin", int keepName = 1)
    {
        ASSERT_EQ(1,
                  ZmdStartReceive(&pipe.b.session, dir.Prefix().c_str(), name.c_str(), keepName));
    }
    // True means only that the receive is over. An aborted or cancelled one counts as well, so a
    // test that needs success must also check for FILETRANSFER_EVT_RX_FINISHED. The limit is in
    // the pipe's own time, not in real time.
    bool RunUntilReceiverEnds(uint32_t limitMs = 120000)
    {
        return pipe.RunUntil(
            [this] {
                return pipe.b.Has(FILETRANSFER_EVT_RX_FINISHED) ||
                       pipe.b.Has(FILETRANSFER_EVT_RX_ABORTED) ||
                       pipe.b.Has(FILETRANSFER_EVT_RX_CANCELED);
            },
            limitMs);
    }

    zmtest::TempDir dir;
    // Members are destroyed in reverse order, so the sessions go before the folder that holds
    // their files.
    zmtest::ZmodemPipe pipe;
};

TEST_F(ZmodemTransfer, EmptyFileIsOneEmptyZcrcwFrameThenZeofAtZero)
{
    StartSend({});
    StartReceive();
    ASSERT_TRUE(RunUntilReceiverEnds());
    EXPECT_EQ("w", zmtest::DataFrameEnds(pipe.a.writes));
    EXPECT_EQ(std::vector<uint32_t>{0}, zmtest::DataPositions(pipe.a.writes));
    const auto sent = zmtest::HexHeaders(pipe.a.writes);
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ("0 4 11", Types({sent.begin(), sent.begin() + 3}));
    EXPECT_EQ(0u, sent[2].value);
    const auto answered = zmtest::HexHeaders(pipe.b.writes);
    ASSERT_GE(answered.size(), 5u);
    // The second ZRINIT answers the sender's ZRQINIT.
    EXPECT_EQ(Header(ZRINIT, 0x23002800) + Header(ZRINIT, 0x23002800) + Header(ZRPOS, 0) +
                  Header(ZACK, 0) + Header(ZRINIT, 0x23002800),
              Headers({answered.begin(), answered.begin() + 5}));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "in.bin"));
    EXPECT_EQ(0u, std::filesystem::file_size(dir.Path() / "in.bin"));
    EXPECT_TRUE(pipe.a.Has(FILETRANSFER_EVT_TX_FINISHED));
}

TEST_F(ZmodemTransfer, BlocksGoInWindowsOfTenWithTheExpectedFrameEnds)
{
    struct Case
    {
        size_t size;
        std::string ends;
        std::string acks;
    };
    const Case cases[] = {
        {1, "w", Header(ZACK, 1)},
        {3000, "eew", Header(ZACK, 3000)},
        {10240, "eeeeeeeeew", Header(ZACK, 10240)},
        {10241, "eeeeeeeeeww", Header(ZACK, 10240) + Header(ZACK, 10241)},
        {25000, "eeeeeeeeeweeeeeeeeeweeeew",
         Header(ZACK, 10240) + Header(ZACK, 20480) + Header(ZACK, 25000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes");
        zmtest::TempDir scratch;
        zmtest::ZmodemPipe p;
        const Bytes content = zmtest::RandomBytes(c.size, static_cast<uint32_t>(c.size));
        zmtest::WriteFile(scratch.Path() / "out.bin", content);
        ASSERT_EQ(1, ZmdStartSend(&p.a.session, scratch.File(L"out.bin").c_str(), "r.bin"));
        ASSERT_EQ(1, ZmdStartReceive(&p.b.session, scratch.Prefix().c_str(), L"in.bin", 1));
        ASSERT_TRUE(p.RunUntil([&] { return p.b.Has(FILETRANSFER_EVT_RX_FINISHED); }, 60000));
        EXPECT_EQ(c.ends, zmtest::DataFrameEnds(p.a.writes));
        const auto positions = zmtest::DataPositions(p.a.writes);
        for (size_t i = 0; i < positions.size(); ++i) {
            EXPECT_EQ(1024 * i, positions[i]);
        }
        std::string acks;
        for (const auto& h : zmtest::HexHeaders(p.b.writes)) {
            acks += h.type == ZACK ? Header(ZACK, h.value) : "";
        }
        EXPECT_EQ(c.acks, acks);
        // ZEOF follows the last ZACK and carries the size.
        const auto sent = zmtest::HexHeaders(p.a.writes);
        ASSERT_GE(sent.size(), 3u);
        EXPECT_EQ(ZEOF, sent[2].type);
        EXPECT_EQ(c.size, sent[2].value);
        EXPECT_EQ(content, zmtest::ReadFile(scratch.Path() / "in.bin"));
        EXPECT_EQ(p.a.Count(FILETRANSFER_EVT_TX_POS), positions.size());
        EXPECT_EQ(1u, p.a.Count(FILETRANSFER_EVT_TX_STARTED));
    }
}

// The receiver is never started. Its ZRINIT is fed by hand, so the sender stops right after ZFILE
// and its three writings can be examined: ZRQINIT, the ZFILE header and the information subpacket.
TEST_F(ZmodemTransfer, ZfileCarriesNameSizeAndOctalModificationTime)
{
    StartSend(Bytes(10, 'x'));
    pipe.Pump(); // nobody answers yet: ZRQINIT only
    pipe.a.Feed(HexHeaderBytes(ZRINIT, 0x23002800));
    ASSERT_GE(pipe.a.writes.size(), 3u);
    ASSERT_EQ(ZFILE, zmtest::ParseHexHeader(pipe.a.writes[1])->type);
    EXPECT_EQ(0x01080000u, zmtest::ParseHexHeader(pipe.a.writes[1])->value);
    const auto written = std::filesystem::last_write_time(dir.Path() / "out.bin");
    // The file clock may count from another epoch, so the time is moved to the system clock first.
    // The wire carries seconds since 1970 in octal.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::file_clock::to_sys(written).time_since_epoch());
    char time[16];
    std::snprintf(time, sizeof time, "%llo", static_cast<unsigned long long>(seconds.count()));
    // Compared as whole subpackets: a CRC byte may need escaping, so its length varies.
    const std::string info = std::string("remote.bin") + '\0' + "10 " + time;
    EXPECT_EQ(zmtest::SubpacketBytes(Bytes(info.begin(), info.end()), ZCRCW), pipe.a.writes[2]);
    EXPECT_TRUE(pipe.a.Has(FILETRANSFER_EVT_TX_SIZE));
    EXPECT_TRUE(pipe.a.Has(FILETRANSFER_EVT_TX_DATE));
}

// A sender without an answer gives up after ten writings, and the session then stays unusable
// until it is reset.
TEST_F(ZmodemTransfer, UnansweredZrqinitIsWrittenTenTimesThenTimesOut)
{
    StartSend(Bytes(100, 'x'));
    uint64_t timedOutAt = 0;
    size_t writingsAtTimeOut = 0;
    // Time and number of writings are caught inside the event, because Advance runs on far past
    // the timeout.
    pipe.a.onEvent = [&](zmtest::ZmodemEnd& end, int event, int) {
        if (event == FILETRANSFER_EVT_TX_TIMEOUT) {
            timedOutAt = pipe.Now();
            writingsAtTimeOut = end.writes.size();
        }
    };
    pipe.Advance(30000); // B is idle and drops everything
    EXPECT_EQ(10u, CountType(pipe.a.writes, ZRQINIT));
    EXPECT_EQ(10u, pipe.a.writes.size());
    EXPECT_EQ(1u, pipe.a.Count(FILETRANSFER_EVT_TX_TIMEOUT));
    EXPECT_EQ(10u, writingsAtTimeOut);
    // With 100 ms ticks each retry comes 1100 ms after the one before.
    EXPECT_EQ(9u * 1100u, timedOutAt + 100u);
    // A timeout does not free the session by itself: a new start is refused until ZmdReset has
    // been called.
    EXPECT_EQ(0, ZmdStartSend(&pipe.a.session, dir.File(L"out.bin").c_str(), "again.bin"));
    ZmdReset(&pipe.a.session);
    EXPECT_EQ(1, ZmdStartSend(&pipe.a.session, dir.File(L"out.bin").c_str(), "again.bin"));
}

// The sender runs without a pipe, so the only input is what the test feeds, and no time passes. In
// the expected texts "8" is ZFIN. ZACK and ZRPOS both start the data, but only ZRPOS reports the
// started event.
TEST_F(ZmodemTransfer, AnswersToZfile)
{
    struct Case
    {
        const char* what;
        uint8_t answer;
        std::string sentAfter; // hex headers the sender writes after ZFILE
        std::string ends;
        bool started;
    };
    const Case cases[] = {
        {"ZSKIP: no data, ZFIN follows, and the send is no success", ZSKIP, "8", "", false},
        {"ZACK: data from 0 without the started event", ZACK, "", "eeeeeeeeew", false},
        {"ZRPOS 0: data with the started event", ZRPOS, "", "eeeeeeeeew", true},
        {"ZABORT: no data, ZFIN follows, and the send is no success", ZABORT, "8", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zmtest::ZmodemEnd tx;
        // 20000 bytes are more than one window, so the sender stops after ten full blocks and
        // waits. That is why the data cases show exactly one window and no finished event.
        zmtest::WriteFile(dir.Path() / "out.bin", Bytes(20000, 'a'));
        ASSERT_EQ(1, ZmdStartSend(&tx.session, dir.File(L"out.bin").c_str(), "r.bin"));
        tx.Feed(HexHeaderBytes(ZRINIT, 0x23002800));
        tx.writes.erase(tx.writes.begin(), tx.writes.begin() + 3); // ZRQINIT, ZFILE, its subpacket
        tx.Feed(HexHeaderBytes(c.answer, 0));
        EXPECT_EQ(c.sentAfter, Types(zmtest::HexHeaders(tx.writes)));
        EXPECT_EQ(c.ends, zmtest::DataFrameEnds(tx.writes));
        if (!c.ends.empty()) {
            EXPECT_EQ(0u, zmtest::DataPositions(tx.writes).front());
        }
        EXPECT_EQ(c.started, tx.Has(FILETRANSFER_EVT_TX_STARTED));
        // True for the data cases too, since they end in the middle of the file.
        EXPECT_FALSE(tx.Has(FILETRANSFER_EVT_TX_FINISHED));
        EXPECT_EQ(c.answer == ZSKIP || c.answer == ZABORT, tx.Has(FILETRANSFER_EVT_TX_ABORTED));
    }
}

// After a setback the sender goes back to one block per window and waits before it resends. It
// widens the window again only after a run of good answers.
TEST_F(ZmodemTransfer, SetbacksDuringDataResendOneBlockPerFrameUntilTenGoodAnswers)
{
    struct Case
    {
        const char* what;
        Bytes setback;
        uint32_t resendFrom;
    };
    // ZRPOS names the position to resume from. ZNAK names none, so the sender falls back to the
    // last block of the window, the tenth, which starts at 9 * 1024 = 9216.
    const Case cases[] = {
        {"ZRPOS", HexHeaderBytes(ZRPOS, 2048), 2048},
        {"ZNAK: from the last block's start", HexHeaderBytes(ZNAK, 0), 9216},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zmtest::ZmodemEnd tx;
        // 60 blocks leave room for the test: the resend and the eleven answers use up 15 blocks,
        // at most up to block 24, so the end of the file does not cut a window short.
        zmtest::WriteFile(dir.Path() / "out.bin", zmtest::RandomBytes(60 * 1024, 5));
        ASSERT_EQ(1, ZmdStartSend(&tx.session, dir.File(L"out.bin").c_str(), "r.bin"));
        tx.Feed(HexHeaderBytes(ZRINIT, 0x23002800));
        tx.Feed(HexHeaderBytes(ZRPOS, 0));
        ASSERT_EQ("eeeeeeeeew", zmtest::DataFrameEnds(tx.writes));
        tx.writes.clear();

        tx.Feed(c.setback);
        // A wait of exactly 1000 ms is not yet enough; the resend needs more than a second, which
        // the next 100 ms bring.
        ZmdTick(&tx.session, 1000);
        EXPECT_TRUE(tx.writes.empty()); // nothing before the second is over
        ZmdTick(&tx.session, 100);
        EXPECT_EQ("w", zmtest::DataFrameEnds(tx.writes));
        EXPECT_EQ(std::vector<uint32_t>{c.resendFrom}, zmtest::DataPositions(tx.writes));

        // Nine more good answers: still one block per frame; then the window grows by one.
        std::string perAnswer;
        for (int i = 0; i < 11; ++i) {
            tx.writes.clear();
            // The ZACK carries 0 although the data is further on: the sender takes it as a good
            // answer whatever its value.
            tx.Feed(HexHeaderBytes(ZACK, 0));
            perAnswer += zmtest::DataFrameEnds(tx.writes) + "|";
        }
        // The first nine answers each release one block. The tenth widens the window to two blocks
        // and the eleventh to three.
        EXPECT_EQ("w|w|w|w|w|w|w|w|w|ew|eew|", perAnswer);
    }
}

TEST_F(ZmodemTransfer, ReceiverReactionsToHeaders)
{
    struct Case
    {
        const char* what;
        bool inFile; // after ZFILE and 10 bytes of data; else waiting for ZFILE
        Bytes input;
        std::string answers;
        bool finished;
    };
    const Bytes stray = zmtest::SubpacketBytes(Bytes(5, 'z'), ZCRCW);
    const Case cases[] = {
        {"ZDATA elsewhere draws ZRPOS and its data is not read", true,
         zmtest::Concat({zmtest::DataHeaderBytes(5), stray}), Header(ZRPOS, 10), false},
        {"ZEOF elsewhere is ignored", true, HexHeaderBytes(ZEOF, 7), "", false},
        {"ZEOF at the offset ends the file", true, HexHeaderBytes(ZEOF, 10),
         Header(ZRINIT, 0x23002800), true},
        {"ZRQINIT draws nothing", true, HexHeaderBytes(ZRQINIT, 0), "", false},
        {"ZRQINIT before the file draws ZRINIT", false, HexHeaderBytes(ZRQINIT, 0),
         Header(ZRINIT, 0x23002800), false},
        {"ZFILE again within the file draws ZRPOS at the offset", true,
         zmtest::Concat({HexHeaderBytes(ZFILE, 0), zmtest::SubpacketBytes({'f', 0}, ZCRCW)}),
         Header(ZRPOS, 10), false},
        {"ZEOF before a file draws ZRINIT", false, HexHeaderBytes(ZEOF, 0),
         Header(ZRINIT, 0x23002800), false},
        {"ZSINIT draws ZACK at the offset", false,
         zmtest::Concat({HexHeaderBytes(ZSINIT, 0), zmtest::SubpacketBytes({0}, ZCRCW)}),
         Header(ZACK, 0), false},
        {"ZFIN is answered and stops", false, HexHeaderBytes(ZFIN, 0), Header(ZFIN, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zmtest::TempDir scratch;
        zmtest::ZmodemEnd rx;
        ASSERT_EQ(1, ZmdStartReceive(&rx.session, scratch.Prefix().c_str(), L"in.bin", 1));
        if (c.inFile) {
            Bytes info = {'f', 0, '1', '0'};
            rx.Feed(zmtest::Concat({HexHeaderBytes(ZFILE, 0), zmtest::SubpacketBytes(info, ZCRCW),
                                    zmtest::DataHeaderBytes(0),
                                    zmtest::SubpacketBytes(Bytes(10, 'd'), ZCRCW)}));
            ASSERT_EQ(Header(ZRINIT, 0x23002800) + Header(ZRPOS, 0) + Header(ZACK, 10),
                      Headers(zmtest::HexHeaders(rx.writes)));
        }
        rx.writes.clear();
        rx.Feed(c.input);
        EXPECT_EQ(c.answers, Headers(zmtest::HexHeaders(rx.writes)));
        EXPECT_EQ(c.finished, rx.Has(FILETRANSFER_EVT_RX_FINISHED));
        if (c.inFile) {
            EXPECT_EQ(10u, rx.session.offset);
        }
    }
}

// The information subpacket need not end in a NUL, so the reader must stop at its length. Reading
// on into the leftovers could give a size of 98765 for "f" alone, or 78765 where only the 7 was
// sent.
TEST_F(ZmodemTransfer, ZfileInformationIsReadOnlyWithinItsSubpacket)
{
    struct Case
    {
        const char* what;
        Bytes info;
        int size;
    };
    const Case cases[] = {
        {"name and size", {'f', 0, '4', '2', ' ', '1', '7'}, 42},
        {"no size text: the stale bytes behind it are not read", {'f', 0}, 0},
        {"no NUL at all", {'f'}, 0},
        {"size without time", {'f', 0, '7'}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zmtest::TempDir scratch;
        zmtest::ZmodemEnd rx;
        ASSERT_EQ(1, ZmdStartReceive(&rx.session, scratch.Prefix().c_str(), L"in.bin", 1));
        // A ZSINIT's subpacket is read and dropped, and leaves its bytes in the buffer.
        rx.Feed(zmtest::Concat(
            {HexHeaderBytes(ZSINIT, 0),
             zmtest::SubpacketBytes({'x', 0, '9', '8', '7', '6', '5', ' ', '0'}, ZCRCW),
             HexHeaderBytes(ZFILE, 0), zmtest::SubpacketBytes(c.info, ZCRCW)}));
        // Exactly one size event is required first; without one the loop below would compare
        // nothing and still pass.
        ASSERT_EQ(1u, rx.Count(FILETRANSFER_EVT_RX_SIZE));
        for (const auto& e : rx.events) {
            if (e.first == FILETRANSFER_EVT_RX_SIZE) {
                EXPECT_EQ(c.size, e.second);
            }
        }
        EXPECT_TRUE(std::filesystem::exists(scratch.Path() / "in.bin"));
    }
}

TEST_F(ZmodemTransfer, ReceiveFileThatCannotBeCreatedIsSkippedAndReportedAborted)
{
    StartSend(Bytes(5000, 'q'));
    // The folder named here does not exist, so creating the file fails when ZFILE arrives, not
    // when the receive is started.
    ASSERT_EQ(1,
              ZmdStartReceive(&pipe.b.session, (dir.Prefix() + L"missing/").c_str(), L"in.bin", 1));
    ASSERT_TRUE(RunUntilReceiverEnds());
    // Gives the sender time to react to ZSKIP. The counts of one then also show that the skip and
    // the abort are not repeated.
    pipe.Advance(500);
    EXPECT_EQ(1u, CountType(pipe.b.writes, ZSKIP));
    // The started event comes although no file could be opened, so it is no sign that one exists.
    EXPECT_TRUE(pipe.b.Has(FILETRANSFER_EVT_RX_STARTED));
    EXPECT_EQ(1u, pipe.b.Count(FILETRANSFER_EVT_RX_ABORTED));
    EXPECT_FALSE(pipe.b.Has(FILETRANSFER_EVT_RX_FINISHED));
    EXPECT_EQ("", zmtest::DataFrameEnds(pipe.a.writes));
}

TEST_F(ZmodemTransfer, FailedWriteWhileReceivingCancelsAndAborts)
{
    StartSend(zmtest::RandomBytes(30000, 7));
    StartReceive();
    // After the first block is written, the stream is swapped for one that refuses writes.
    pipe.b.onEvent = [this](zmtest::ZmodemEnd& end, int event, int) {
        // The count limits the swap to a single event. The old stream is closed here because the
        // session loses its only pointer to it; the new one is opened for reading, so the next
        // block cannot be written.
        if (event == FILETRANSFER_EVT_RX_POS && end.Count(FILETRANSFER_EVT_RX_POS) == 1) {
            std::fclose(end.session.file);
            end.session.file = WideFopen(dir.File(L"out.bin").c_str(), "rb");
        }
    };
    ASSERT_TRUE(RunUntilReceiverEnds());
    // The receiver is already done at this point. The extra time lets its cancel sequence reach
    // the sender, which reports the cancel in turn.
    pipe.Advance(200);
    EXPECT_TRUE(HasCancelSequence(pipe.b.writes));
    EXPECT_EQ(1u, pipe.b.Count(FILETRANSFER_EVT_RX_ABORTED));
    EXPECT_FALSE(pipe.b.Has(FILETRANSFER_EVT_RX_FINISHED));
    EXPECT_TRUE(pipe.a.Has(FILETRANSFER_EVT_TX_CANCELED));
    // An abort also has to let go of the stream, which here is the one the test put in.
    EXPECT_EQ(nullptr, pipe.b.session.file);
}

TEST_F(ZmodemTransfer, BufferedDataLostAtCloseIsNoSuccess)
{
    // Writes to this device succeed into the stream's buffer and fail when it is flushed.
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "needs /dev/full";
    }
    StartSend(Bytes(100, 'f'));
    // The prefix is empty because prefix and name are simply joined, and the device needs its
    // absolute path.
    ASSERT_EQ(1, ZmdStartReceive(&pipe.b.session, L"", L"/dev/full", 1));
    ASSERT_TRUE(RunUntilReceiverEnds());
    EXPECT_TRUE(HasCancelSequence(pipe.b.writes));
    EXPECT_EQ(1u, pipe.b.Count(FILETRANSFER_EVT_RX_ABORTED));
    // The hundred bytes fit into the stream's buffer, so the writes themselves look fine and the
    // error shows only on flushing. Success may therefore be reported only after the stream has
    // been flushed and closed without error.
    EXPECT_FALSE(pipe.b.Has(FILETRANSFER_EVT_RX_FINISHED));
}

TEST_F(ZmodemTransfer, FileThatShrinksWhileSendingCancelsAndAborts)
{
    StartSend(zmtest::RandomBytes(30000, 8));
    StartReceive();
    pipe.a.onEvent = [this](zmtest::ZmodemEnd&, int event, int value) {
        // 10240 is the end of the first window. With the file cut to 3000 bytes, the next block
        // lies wholly past its end, so the sender finds less data than the size it announced.
        if (event == FILETRANSFER_EVT_TX_POS && value == 10240) {
            std::filesystem::resize_file(dir.Path() / "out.bin", 3000);
        }
    };
    ASSERT_TRUE(RunUntilReceiverEnds());
    pipe.Advance(200);
    EXPECT_TRUE(HasCancelSequence(pipe.a.writes));
    EXPECT_EQ(1u, pipe.a.Count(FILETRANSFER_EVT_TX_ABORTED));
    EXPECT_FALSE(pipe.a.Has(FILETRANSFER_EVT_TX_FINISHED));
    EXPECT_TRUE(pipe.b.Has(FILETRANSFER_EVT_RX_CANCELED));
    // A ZEOF at the receiver's offset would make it take the shortened file for a complete one, so
    // the sender must cancel instead.
    EXPECT_EQ(0u, CountType(pipe.a.writes, ZEOF));
}

// The limit runs from the last byte received, not from the start: a byte at 20000 moves the abort
// to 20000 + 30000 = 50000. It holds both before and within a file.
TEST_F(ZmodemTransfer, SilentPeerEndsAReceiveAfterThirtySeconds)
{
    struct Case
    {
        const char* what;
        bool senderFirst; // a sender starts, then falls silent after ZFILE
        uint32_t noiseAt; // one stray byte at this time (0: none)
        uint64_t abortedAt;
    };
    const Case cases[] = {
        {"waiting for ZFILE", false, 0, 30000},
        {"a byte restarts the count", false, 20000, 50000},
        {"in the middle of a file", true, 0, 30000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zmtest::TempDir scratch;
        zmtest::ZmodemPipe p;
        if (c.senderFirst) {
            zmtest::WriteFile(scratch.Path() / "out.bin", Bytes(50000, 's'));
            ASSERT_EQ(1, ZmdStartSend(&p.a.session, scratch.File(L"out.bin").c_str(), "r.bin"));
            // The sender's data never arrives.
            p.filter[zmtest::ZmodemPipe::AtoB] = [&p](size_t, uint8_t&) {
                return !p.b.Has(FILETRANSFER_EVT_RX_STARTED);
            };
        }
        ASSERT_EQ(1, ZmdStartReceive(&p.b.session, scratch.Prefix().c_str(), L"in.bin", 1));
        uint64_t abortedAt = 0;
        p.b.onEvent = [&](zmtest::ZmodemEnd&, int event, int) {
            if (event == FILETRANSFER_EVT_RX_ABORTED) {
                abortedAt = p.Now();
            }
        };
        if (c.noiseAt != 0) {
            p.Advance(c.noiseAt);
            p.b.Feed({'x'});
        }
        // Every case runs to 90000 in total, well past the latest abort at 50000, so a second
        // abort would be counted too.
        p.Advance(90000 - c.noiseAt);
        EXPECT_EQ(1u, p.b.Count(FILETRANSFER_EVT_RX_ABORTED));
        // The tick that passes the limit is counted before the clock moves on.
        EXPECT_EQ(c.abortedAt, abortedAt + 100);
        EXPECT_EQ(c.senderFirst, p.b.Has(FILETRANSFER_EVT_RX_STARTED));
    }
}

// Slash, backslash and the colon of a drive all count as separators. Without that a peer's name
// could place the file outside the folder chosen by the user.
TEST_F(ZmodemTransfer, PeerNamesKeepOnlyTheirLastComponent)
{
    struct Case
    {
        const char* peerName;
        const char* written;
    };
    const Case cases[] = {
        {"folder\\file.bin", "file.bin"},
        {"a/b/c.txt", "c.txt"},
        {"C:name.ini", "name.ini"},
        {"plain.dat", "plain.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peerName);
        zmtest::TempDir scratch;
        zmtest::ZmodemPipe p;
        const Bytes content = zmtest::RandomBytes(1500, 3);
        zmtest::WriteFile(scratch.Path() / "out.bin", content);
        ASSERT_EQ(1, ZmdStartSend(&p.a.session, scratch.File(L"out.bin").c_str(), c.peerName));
        // With keepName 0 the name given here must go unused, which the check for mine.bin
        // confirms.
        ASSERT_EQ(1, ZmdStartReceive(&p.b.session, scratch.Prefix().c_str(), L"mine.bin", 0));
        ASSERT_TRUE(p.RunUntil([&] { return p.b.Has(FILETRANSFER_EVT_RX_FINISHED); }, 60000));
        EXPECT_EQ(content, zmtest::ReadFile(scratch.Path() / c.written));
        EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "mine.bin"));
        EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "folder"));
    }
}

// The letters repeat every 26 characters, so the first 128 differ from the last 128 and the test
// can tell which end was cut off.
TEST_F(ZmodemTransfer, LongRemoteNameGoesAsItsFirst128Characters)
{
    std::string name;
    for (int i = 0; i < 200; ++i) {
        name += static_cast<char>('a' + i % 26);
    }
    StartSend(Bytes(300, 'n'), name.c_str());
    StartReceive(L"", 0);
    ASSERT_TRUE(RunUntilReceiverEnds());
    EXPECT_EQ(Bytes(300, 'n'), zmtest::ReadFile(dir.Path() / name.substr(0, 128)));
    // Reading the field as a C string also requires a NUL behind the 128 characters.
    EXPECT_EQ(name.substr(0, 128), std::string(pipe.b.session.remoteName));
}

TEST_F(ZmodemTransfer, LocalPathsAboveLatin1AndLongerThan128CharactersWork)
{
    // Cyrillic letters have no Latin-1 form, and the 130 letters x alone take the path over 128
    // characters. The limit on the remote name must not apply to local paths.
    const auto folder =
        zmtest::PathOf(L"\u043a\u0430\u0442\u0430\u043b\u043e\u0433_" + std::wstring(130, L'x'));
    std::filesystem::create_directories(dir.Path() / folder);
    const std::wstring source =
        dir.File(zmtest::WideOf(folder / zmtest::PathOf(L"\u0434\u0430\u043d.bin")));
    const Bytes content = zmtest::RandomBytes(12000, 11);
    zmtest::WriteFile(zmtest::PathOf(source), content);
    ASSERT_GT(source.size(), 128u);

    ASSERT_EQ(1, ZmdStartSend(&pipe.a.session, source.c_str(), "data.bin"));
    // Appending an empty part leaves a separator at the end, which is needed because the receiver
    // joins folder and name as plain text.
    const std::wstring receiveDir = zmtest::WideOf(dir.Path() / folder / "");
    const std::wstring receiveName = L"\u043a\u043e\u043f\u0438\u044f_\u00f8.bin";
    ASSERT_EQ(1, ZmdStartReceive(&pipe.b.session, receiveDir.c_str(), receiveName.c_str(), 1));
    ASSERT_TRUE(RunUntilReceiverEnds());
    EXPECT_TRUE(pipe.b.Has(FILETRANSFER_EVT_RX_FINISHED));
    EXPECT_EQ(content, zmtest::ReadFile(zmtest::PathOf(receiveDir + receiveName)));
    // The sender read the file's time by its wide path too (ZFILE's text ends " <time>ZDLE k").
    const std::string info(pipe.a.writes[2].begin(), pipe.a.writes[2].end());
    const size_t space = info.rfind(' ');
    ASSERT_NE(std::string::npos, space);
    // Octal text of a real time has no leading zero, so a 0 here would mean that the time was not
    // read.
    EXPECT_NE('0', info[space + 1]);
}

TEST_F(ZmodemTransfer, WithoutRemoteNameThePathsOwnTextGoesOnTheWire)
{
    zmtest::WriteFile(dir.Path() / "plain.bin", Bytes(3, 'p'));
    zmtest::WriteFile(zmtest::PathOf(dir.File(L"\u0416.bin")), Bytes(3, 'p'));
    // A path that has no 8-bit form cannot be sent under its own name.
    EXPECT_EQ(0, ZmdStartSend(&pipe.a.session, dir.File(L"\u0416.bin").c_str(), nullptr));
    EXPECT_TRUE(pipe.a.writes.empty());
    EXPECT_EQ(ZMD_IDLE, pipe.a.session.direction);

    const std::wstring path = dir.File(L"plain.bin");
    ASSERT_EQ(1, ZmdStartSend(&pipe.a.session, path.c_str(), nullptr));
    std::string expected(path.begin(), path.end());
    // The whole path is sent, folders included, and is cut at 128 characters like a given name.
    expected.resize(std::min<size_t>(expected.size(), 128));
    EXPECT_EQ(expected, std::string(pipe.a.session.remoteName));
}

// A refused start has no effect. After a missing file the session can still be started, and a busy
// session turns down both directions without writing anything or disturbing the transfer it is in.
TEST_F(ZmodemTransfer, RefusedStarts)
{
    zmtest::WriteFile(dir.Path() / "out.bin", Bytes(3, 'r'));
    EXPECT_EQ(0, ZmdStartSend(&pipe.a.session, dir.File(L"absent.bin").c_str(), "x"));
    EXPECT_TRUE(pipe.a.writes.empty());
    ASSERT_EQ(1, ZmdStartSend(&pipe.a.session, dir.File(L"out.bin").c_str(), "x"));
    EXPECT_EQ(0, ZmdStartSend(&pipe.a.session, dir.File(L"out.bin").c_str(), "x"));
    EXPECT_EQ(0, ZmdStartReceive(&pipe.a.session, dir.Prefix().c_str(), L"in.bin", 1));
    // The one writing is the ZRQINIT of the start that succeeded.
    EXPECT_EQ(1u, pipe.a.writes.size());
    ASSERT_EQ(1, ZmdStartReceive(&pipe.b.session, dir.Prefix().c_str(), L"in.bin", 1));
    EXPECT_EQ(0, ZmdStartReceive(&pipe.b.session, dir.Prefix().c_str(), L"in.bin", 1));
    EXPECT_EQ(0, ZmdStartSend(&pipe.b.session, dir.File(L"out.bin").c_str(), "x"));
}

// Content and damage come from fixed seeds, so a failing run can be repeated exactly.
TEST_F(ZmodemTransfer, RandomDataArrivesIntactThroughOccasionalCorruption)
{
    const Bytes content = zmtest::RandomBytes(300 * 1024, 42);
    StartSend(content);
    StartReceive();
    // One byte in every 2000 to 4000 of the sender's output is damaged, and one in every 200 to
    // 400 of the answers: a damaged ZRINIT or ZRPOS is asked for again.
    std::mt19937 random(99);
    // For each direction, the index of the next byte to damage. Direction 0 is the sender's data
    // and 1 the answers.
    size_t next[2] = {2000 + random() % 2000, 200 + random() % 200};
    size_t damaged[2] = {0, 0};
    for (int d = 0; d < 2; ++d) {
        pipe.filter[d] = [&, d](size_t index, uint8_t& byte) {
            if (index == next[d]) {
                // Flipping a single bit guarantees that the byte really changes; a random
                // replacement could happen to equal the old value.
                byte ^= static_cast<uint8_t>(1u << (random() % 8));
                // The step is 2000 to 3999 bytes for data and 200 to 399 for answers, so the next
                // index lies ahead and is not missed.
                next[d] += (d == 0 ? 2000 : 200) + random() % (d == 0 ? 2000 : 200);
                ++damaged[d];
            }
            return true;
        };
    }
    ASSERT_TRUE(RunUntilReceiverEnds(30 * 60 * 1000));
    EXPECT_TRUE(pipe.b.Has(FILETRANSFER_EVT_RX_FINISHED));
    // Shows that the damage really took place. 307200 bytes with a hit at least every 3999 give 76
    // or more, so 50 leaves a margin.
    EXPECT_GT(damaged[0], 50u);
    EXPECT_GT(damaged[1], 3u);
    EXPECT_EQ(content, zmtest::ReadFile(dir.Path() / "in.bin"));
}

// A receiver in a scratch folder, waiting for ZFILE or, with `inFile`, 10 bytes into a file.
void StartReceiver(zmtest::ZmodemEnd& rx, const zmtest::TempDir& scratch, bool inFile)
{
    ASSERT_EQ(1, ZmdStartReceive(&rx.session, scratch.Prefix().c_str(), L"in.bin", 1));
    if (inFile) {
        rx.Feed(zmtest::Concat(
            {HexHeaderBytes(ZFILE, 0), zmtest::SubpacketBytes({'f', 0, '5', '0'}, ZCRCW),
             zmtest::DataHeaderBytes(0), zmtest::SubpacketBytes(Bytes(10, 'd'), ZCRCW)}));
        ASSERT_EQ(10u, rx.session.offset);
    }
    rx.writes.clear();
}

// Guards against two sides that repeat the same refused exchange without end. The count is tied to
// the header: another header or accepted data starts it again, and data behind the offset is not
// counted, as it is only a late resend.
TEST_F(ZmodemTransfer, TheSameHeaderRefusedTenTimesInARowAbortsTheReceive)
{
    Bytes badHeader = HexHeaderBytes(ZFILE, 0);
    // Two pads, the escape and the format letter fill bytes 0 to 3, the type 4 and 5 and the value
    // 6 to 13, so the CRC digits are 14 to 17.
    badHeader[15] ^= 0x01; // a CRC digit
    Bytes badData = zmtest::SubpacketBytes(Bytes(5, 'e'), ZCRCW);
    badData[0] ^= 0x01;
    const Bytes elsewhere = zmtest::DataHeaderBytes(40);
    // The header is right, so here it is the data that gets refused.
    const Bytes atOffset = zmtest::Concat({zmtest::DataHeaderBytes(10), badData});
    // One good byte at the offset moves it from 10 to 11, which counts as progress. Position 40 is
    // still ahead of it afterwards.
    const Bytes progress =
        zmtest::Concat({zmtest::DataHeaderBytes(10), zmtest::SubpacketBytes({'g'}, ZCRCW)});
    std::vector<Bytes> otherPositions;
    // Ten positions from 20 to 29, all ahead of the offset but no two alike, so none is refused
    // twice.
    for (uint32_t p = 20; p < 30; ++p) {
        otherPositions.push_back(zmtest::DataHeaderBytes(p));
    }
    struct Case
    {
        const char* what;
        bool inFile;
        std::vector<Bytes> inputs;
        bool aborted;
    };
    const Case cases[] = {
        {"a header with a bad CRC", false, std::vector<Bytes>(10, badHeader), true},
        {"nine times only", false, std::vector<Bytes>(9, badHeader), false},
        {"ZDATA ahead of the offset", true, std::vector<Bytes>(10, elsewhere), true},
        {"ZDATA behind the offset: resends that crossed an answer", true,
         std::vector<Bytes>(10, zmtest::DataHeaderBytes(4)), false},
        {"data with a bad CRC at the offset", true, std::vector<Bytes>(10, atOffset), true},
        {"ten different headers", true, otherPositions, false},
        {"progress between refusals starts the count again", true,
         [&] {
             // Eighteen refusals in total, but only nine in a row on either side of the good byte.
             std::vector<Bytes> inputs(9, elsewhere);
             inputs.push_back(progress);
             inputs.insert(inputs.end(), 9, elsewhere);
             return inputs;
         }(),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zmtest::TempDir scratch;
        zmtest::ZmodemEnd rx;
        StartReceiver(rx, scratch, c.inFile);
        for (const Bytes& input : c.inputs) {
            rx.Feed(input);
        }
        // Here an abort and the cancel sequence go together: the peer is told exactly when the
        // receive is given up.
        EXPECT_EQ(c.aborted, rx.Has(FILETRANSFER_EVT_RX_ABORTED));
        EXPECT_EQ(c.aborted, HasCancelSequence(rx.writes));
    }
}

TEST_F(ZmodemTransfer, ZrposAtOrPastTheEndGoesOnToZeofAtTheFilesLength)
{
    struct Case
    {
        const char* what;
        bool inData; // the ZRPOS comes during the data, else as the answer to ZFILE
        uint32_t position;
    };
    const Case cases[] = {
        {"answer to ZFILE, past the end", false, 20000},
        {"answer to ZFILE, at the end", false, 5000},
        {"during the data, past the end", true, 0xFFFFFFF0u},
        {"during the data, at the end", true, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zmtest::ZmodemEnd tx;
        zmtest::WriteFile(dir.Path() / "out.bin", Bytes(5000, 'a'));
        ASSERT_EQ(1, ZmdStartSend(&tx.session, dir.File(L"out.bin").c_str(), "r.bin"));
        tx.Feed(HexHeaderBytes(ZRINIT, 0x23002800));
        if (c.inData) {
            tx.Feed(HexHeaderBytes(ZRPOS, 0));
        }
        tx.writes.clear();
        tx.Feed(HexHeaderBytes(ZRPOS, c.position));
        if (c.inData) {
            ZmdTick(&tx.session, 1100); // the tick sends from the asked position
        }
        // One empty frame at the end; its acknowledgement leads to ZEOF.
        EXPECT_EQ(std::vector<uint32_t>{5000}, zmtest::DataPositions(tx.writes));
        EXPECT_EQ("w", zmtest::DataFrameEnds(tx.writes));
        tx.writes.clear();
        tx.Feed(HexHeaderBytes(ZACK, c.position));
        EXPECT_EQ(Header(ZEOF, 5000), Headers(zmtest::HexHeaders(tx.writes)));
        EXPECT_TRUE(zmtest::DataPositions(tx.writes).empty());
    }
}

TEST_F(ZmodemTransfer, SilentReceiverRepeatsItsLastHeaderTenTimesThenGivesUp)
{
    struct Case
    {
        const char* what;
        bool inFile;
        std::string header;
    };
    const Case cases[] = {
        {"waiting for ZFILE", false, Header(ZRINIT, 0x23002800)},
        {"within a file", true, Header(ZRPOS, 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zmtest::TempDir scratch;
        zmtest::ZmodemEnd rx;
        StartReceiver(rx, scratch, c.inFile);
        std::string repeats;
        uint32_t abortedAt = 0;
        for (uint32_t t = 100; t <= 40000; t += 100) {
            const size_t before = rx.writes.size();
            ZmdTick(&rx.session, 100);
            for (size_t i = before; i < rx.writes.size(); ++i) {
                const auto h = zmtest::ParseHexHeader(rx.writes[i]);
                repeats += std::to_string(t) + (h ? Header(h->type, h->value) : "?") + " ";
            }
            if (abortedAt == 0 && rx.Has(FILETRANSFER_EVT_RX_ABORTED)) {
                abortedAt = t;
            }
        }
        std::string expected;
        for (uint32_t t = 2500; t <= 25000; t += 2500) {
            expected += std::to_string(t) + c.header + " ";
        }
        EXPECT_EQ(expected, repeats);
        EXPECT_EQ(30000u, abortedAt);
        // A byte from the peer starts the silence, and the repeats, again.
        zmtest::TempDir again;
        zmtest::ZmodemEnd rx2;
        StartReceiver(rx2, again, c.inFile);
        for (int i = 0; i < 20; ++i) {
            ZmdTick(&rx2.session, 2000);
            rx2.Feed({'x'});
        }
        EXPECT_TRUE(rx2.writes.empty());
        EXPECT_FALSE(rx2.Has(FILETRANSFER_EVT_RX_ABORTED));
    }
}

// A lost answer must cost only time. The repeats of both sides bring the transfer to its end
// without a timeout.
TEST_F(ZmodemTransfer, LostAnswersAreAskedForAgain)
{
    struct Case
    {
        const char* what;
        uint8_t type; // the receiver's header that is lost,
        size_t first; // from this writing of that type on (counted from 1)
        size_t last;  // up to this one
    };
    // A receiver that starts first writes ZRINIT on its own, then for ZRQINIT, then for ZEOF.
    // Losing 1 and 2 takes away the whole greeting, and losing 3 leaves the sender unsure about
    // the end.
    const Case cases[] = {
        {"ZRINIT at the start and its answer to the first ZRQINIT", ZRINIT, 1, 2},
        {"ZRPOS answering ZFILE", ZRPOS, 1, 1},
        {"ZRINIT answering ZEOF", ZRINIT, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zmtest::TempDir scratch;
        zmtest::ZmodemPipe p;
        const Bytes content = zmtest::RandomBytes(5000, 3);
        zmtest::WriteFile(scratch.Path() / "out.bin", content);
        size_t seenWrites = 0;
        size_t ofType = 0;
        bool dropping = false;
        // The filter is called for single bytes but has to drop whole headers. It decides when the
        // number of writings has changed and keeps to that decision until the next one.
        p.filter[zmtest::ZmodemPipe::BtoA] = [&](size_t, uint8_t&) {
            if (p.b.writes.size() != seenWrites) {
                seenWrites = p.b.writes.size();
                const auto h = zmtest::ParseHexHeader(p.b.writes.back());
                const bool match = h && h->type == c.type;
                ofType += match ? 1 : 0;
                dropping = match && ofType >= c.first && ofType <= c.last;
            }
            return !dropping;
        };
        // The order matters for the counts in the table: the sender's ZRQINIT has to find the
        // receiver already running.
        ASSERT_EQ(1, ZmdStartReceive(&p.b.session, scratch.Prefix().c_str(), L"in.bin", 1));
        ASSERT_EQ(1, ZmdStartSend(&p.a.session, scratch.File(L"out.bin").c_str(), "r.bin"));
        // Waits for the sender, not the receiver: when the last ZRINIT is lost, the receiver has
        // its file while the sender still lacks the answer.
        ASSERT_TRUE(p.RunUntil([&] { return p.a.Has(FILETRANSFER_EVT_TX_STOPPED); }, 20000));
        EXPECT_FALSE(p.a.Has(FILETRANSFER_EVT_TX_TIMEOUT));
        EXPECT_TRUE(p.b.Has(FILETRANSFER_EVT_RX_FINISHED));
        EXPECT_EQ(content, zmtest::ReadFile(scratch.Path() / "in.bin"));
    }
}

TEST_F(ZmodemTransfer, WindowRetryCountsFromWhenTheWindowCanHaveLeftTheLine)
{
    for (const uint32_t rate : {0u, 9600u, 115200u}) {
        SCOPED_TRACE(testing::Message() << rate << " baud");
        zmtest::ZmodemEnd tx;
        tx.session.lineRate = rate;
        tx.session.lineBusyUs = 0;
        zmtest::WriteFile(dir.Path() / "out.bin", zmtest::RandomBytes(20000, 4));
        ASSERT_EQ(1, ZmdStartSend(&tx.session, dir.File(L"out.bin").c_str(), "r.bin"));
        tx.Feed(HexHeaderBytes(ZRINIT, 0x23002800));
        // The ZRPOS answers ZFILE: what was written before it has left the line.
        const size_t before = tx.writes.size();
        tx.Feed(HexHeaderBytes(ZRPOS, 0));
        ASSERT_EQ("eeeeeeeeew", zmtest::DataFrameEnds(tx.writes));
        uint64_t lineUs = 0;
        for (const Bytes& w : std::vector<Bytes>(tx.writes.begin() + before, tx.writes.end())) {
            lineUs += rate == 0 ? 0 : (w.size() * 10'000'000u + rate - 1) / rate;
        }
        tx.writes.clear();
        uint32_t resentAt = 0;
        for (uint32_t t = 100; resentAt == 0 && t < 60000; t += 100) {
            ZmdTick(&tx.session, 100);
            resentAt = tx.writes.empty() ? 0 : t;
        }
        // The first 100 ms tick at which more than a second has passed since the line emptied.
        const uint64_t quietFrom = (lineUs + 999) / 1000;
        EXPECT_GT(resentAt, quietFrom + 1000);
        EXPECT_LE(resentAt, quietFrom + 1000 + 100);
        EXPECT_EQ(std::vector<uint32_t>{9216}, zmtest::DataPositions(tx.writes));
    }
}

} // namespace

// A link faster than its nominal 115200 baud is cut at some point of a 1 MB send: the send times
// out within its ten retries plus the wire time of one window, since whatever the receiver has
// acknowledged has left the line.
TEST(ZmodemCutLink, SendOverAFastLinkTimesOutWithinItsRetriesWhereverTheLinkIsCut)
{
    constexpr uint32_t kRate = 115200;
    constexpr uint32_t kStepMs = 100;
    const Bytes content = zmtest::RandomBytes(1 << 20, 8);
    auto wireMs = [](size_t bytes) { return static_cast<double>(bytes) * 10 * 1000 / kRate; };
    // A window of ten escaped blocks with their headers, and one block.
    const double windowMs = wireMs(10 * (2 * 1024 + 7 + 17));
    const double blockMs = wireMs(2 * 1024 + 7 + 17);
    const double bound = windowMs + 10 * (1000 + kStepMs + blockMs) + kStepMs;
    for (const int percent : {25, 50, 75}) {
        SCOPED_TRACE(testing::Message() << "cut at " << percent << " %");
        zmtest::TempDir scratch;
        zmtest::ZmodemPipe p;
        zmtest::WriteFile(scratch.Path() / "out.bin", content);
        p.a.session.lineRate = kRate;
        bool cut = false;
        uint64_t cutAt = 0;
        p.a.onEvent = [&](zmtest::ZmodemEnd&, int event, int value) {
            if (!cut && event == FILETRANSFER_EVT_TX_POS &&
                static_cast<size_t>(value) >= content.size() * percent / 100) {
                cut = true;
                cutAt = p.Now();
            }
        };
        for (auto& filter : p.filter) {
            filter = [&](size_t, uint8_t&) { return !cut; };
        }
        ASSERT_EQ(1, ZmdStartReceive(&p.b.session, scratch.Prefix().c_str(), L"in.bin", 1));
        ASSERT_EQ(1, ZmdStartSend(&p.a.session, scratch.File(L"out.bin").c_str(), "r.bin"));
        ASSERT_TRUE(
            p.RunUntil([&] { return p.a.Has(FILETRANSFER_EVT_TX_TIMEOUT); }, 120000, kStepMs));
        ASSERT_TRUE(cut);
        EXPECT_LE(static_cast<double>(p.Now() - cutAt), bound);
    }
}
