// Tests of the ZMODEM input parser: which inputs are accepted and what answer each draws.
#include "Quillon/protocols/ZmodemEngine.h"
#include "Quillon/protocols/ZmodemFraming.h"
#include "core/support/ZmodemPipe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using zmtest::Bytes;
using zmtest::Concat;
using zmtest::Header;
using zmtest::Headers;
using zmtest::HexHeaderBytes;

// The result has no terminating zero, so a caller that needs one, such as the ZFILE info in
// EnterData, must append it itself.
Bytes Ascii(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A hex ZFIN (type 08, P all zero, CRC 022d) with the given digits and line end.
Bytes HexZfin(const std::string& digits, Bytes lineEnd)
{
    // An empty `digits` and `lineEnd` give just the four start bytes, which one case uses to put
    // noise in front of a header. Nothing here checks the digits, so a caller can pass a wrong CRC
    // or wrong letter case on purpose.
    return Concat({{'*', '*', 0x18, 'B'}, Ascii(digits), lineEnd});
}

// A binary ZFIN in the given format; its CRC 02 2d needs no escaping.
Bytes BinZfin(uint8_t format)
{
    // Laid out as pad, ZDLE, format, type, four position bytes and a two-byte CRC. Format 'C'
    // calls for a four-byte CRC, so BinZfin('C') ends two bytes short and the parser is still
    // waiting when the input runs out.
    return {'*', 0x18, format, 0x08, 0, 0, 0, 0, 0x02, 0x2D};
}

// A receiving session in a scratch folder; writes made while starting are forgotten.
struct Receiver
{
    explicit Receiver(const zmtest::TempDir& dir)
    {
        // An EXPECT is used because gtest's ASSERT macros return from the function, which does not
        // compile in a constructor. A failed start is reported, but the test runs on.
        EXPECT_EQ(1, ZmdStartReceive(&end.session, dir.Prefix().c_str(), L"in.bin", 1));
        end.writes.clear();
    }
    // Takes a ZFILE so that the session receives data at offset 0.
    void EnterData()
    {
        Bytes info = Ascii("in.bin");
        // The zero ends the file name, and the length and date follow it as text. The two texts
        // are built apart because a std::string made from one literal would stop at the zero. The
        // length of 100 does not limit the tests: a case below has 10240 bytes accepted after it.
        info.push_back(0);
        const Bytes rest = Ascii("100 0");
        info.insert(info.end(), rest.begin(), rest.end());
        end.Feed(Concat({HexHeaderBytes(ZFILE, 0x01080000), zmtest::SubpacketBytes(info, ZCRCW)}));
        // A failed ASSERT leaves only this helper, not the calling test. The clear that follows
        // keeps this ZRPOS out of what Answers() returns later.
        ASSERT_EQ(Header(ZRPOS, 0), Headers(zmtest::HexHeaders(end.writes)));
        end.writes.clear();
    }
    // Covers all headers written since the last clear, in order, so a case that expects two
    // answers joins their Header() texts with +.
    std::string Answers() const { return Headers(zmtest::HexHeaders(end.writes)); }

    zmtest::ZmodemEnd end;
};

TEST(ZmodemParser, HeaderFormsAndTheAnswersTheyDraw)
{
    struct Case
    {
        const char* what;
        Bytes input;
        std::string answers; // a receiver answers an accepted ZFIN with its own ZFIN
    };
    // Each input differs from an accepted ZFIN in one respect, so the answer shows whether that
    // form is taken: ZFIN if accepted, ZNAK if refused, nothing if incomplete or ignored. The
    // value of the digits is not enough: 022D is the same CRC as 022d, yet it is refused.
    const Case cases[] = {
        {"hex, CR 0x8A", HexZfin("0800000000022d", {0x0D, 0x8A}), Header(ZFIN)},
        {"hex, 0x8D 0x8A", HexZfin("0800000000022d", {0x8D, 0x8A}), Header(ZFIN)},
        {"hex, CR 0x0A", HexZfin("0800000000022d", {0x0D, 0x0A}), Header(ZNAK)},
        {"hex, no line end", HexZfin("0800000000022d", {'x'}), Header(ZNAK)},
        {"hex, upper-case digits", HexZfin("0800000000022D", {0x0D, 0x8A}), Header(ZNAK)},
        {"hex, bad CRC", HexZfin("0800000000022e", {0x0D, 0x8A}), Header(ZNAK)},
        {"hex, XON and XOFF inside",
         Concat({{'*', '*', 0x18, 'B', '0', 0x11, '8'},
                 Ascii("00000000"),
                 {0x93},
                 Ascii("022d"),
                 {0x0D, 0x8A}}),
         Header(ZFIN)},
        {"hex, after noise and extra pads",
         Concat({Ascii("noise***"), HexZfin("", {}), Ascii("0800000000022d"), {0x0D, 0x8A}}),
         Header(ZFIN)},
        {"binary format A", BinZfin('A'), Header(ZFIN)},
        {"binary format D", BinZfin('D'), Header(ZFIN)},
        {"binary format C with CRC-32", zmtest::Bin32HeaderBytes(ZFIN, 0), Header(ZFIN)},
        {"binary format C, bad CRC-32",
         [] {
             Bytes b = zmtest::Bin32HeaderBytes(ZFIN, 0);
             b.back() ^= 0x01;
             return b;
         }(),
         Header(ZNAK)},
        {"binary format C with CRC-16 only: the header is not over yet", BinZfin('C'), ""},
        {"unknown format E", BinZfin('E'), Header(ZNAK)},
        {"binary, bad CRC", {'*', 0x18, 'A', 0x08, 0, 0, 0, 0, 0x02, 0x2E}, Header(ZNAK)},
        {"binary, bad escape",
         {'*', 0x18, 'A', 0x08, 0x18, 0x01, 0, 0, 0, 0x02, 0x2D},
         Header(ZNAK)},
        {"no ZDLE after the pad", Ascii("*B0800000000022d"), Header(ZNAK)},
        {"frame type 19 is passed on and ignored", HexHeaderBytes(19, 0), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh session for each case, since some inputs leave a header half read or end the
        // session. The folder is declared first so that it outlives the session that uses it.
        zmtest::TempDir dir;
        Receiver rx(dir);
        rx.end.Feed(c.input);
        EXPECT_EQ(c.answers, rx.Answers());
    }
}

TEST(ZmodemParser, DataSubpacketsWhileReceiving)
{
    const Bytes kilo = zmtest::RandomBytes(1024, 1);
    const Bytes full = zmtest::RandomBytes(ZMD_RX_BUFFER, 2);
    // One byte more than the receiver's buffer holds, the smallest subpacket that must be refused.
    Bytes tooLong = full;
    tooLong.push_back(0x55);
    // The damage is done after encoding, so the subpacket keeps its framing and only the check
    // fails.
    Bytes badCrc32 = zmtest::Subpacket32Bytes(kilo, ZCRCW);
    badCrc32[badCrc32.size() - 2] ^= 0x01; // the CRC's last byte (XON follows it)
    Bytes badCrc = zmtest::SubpacketBytes(kilo, ZCRCW);
    badCrc[badCrc.size() - 2] ^= 0x01; // the CRC's low byte (XON follows it)
    const Bytes small = Ascii("0123456789");

    struct Case
    {
        const char* what;
        Bytes input;
        std::string answers;
    };
    // The offset in a ZACK is the count of decoded data bytes taken so far: ten bytes under ZCRCG
    // draw nothing, and ten more under ZCRCW draw ZACK 20. An escaped byte counts once. A refused
    // first subpacket leaves the offset at 0, hence ZRPOS 0. In the long CRC-32 frame, ZCRCQ draws
    // 10240 + 10 = 10250, ZCRCE adds ten silently, and ZEOF must then name 10260.
    const Case cases[] = {
        {"1024 bytes are accepted",
         Concat({zmtest::DataHeaderBytes(0), zmtest::SubpacketBytes(kilo, ZCRCW)}),
         Header(ZACK, 1024)},
        {"the advertised 10240 bytes are accepted",
         Concat({zmtest::DataHeaderBytes(0), zmtest::SubpacketBytes(full, ZCRCW)}),
         Header(ZACK, ZMD_RX_BUFFER)},
        {"a 10241st byte draws ZRPOS",
         Concat({zmtest::DataHeaderBytes(0), zmtest::SubpacketBytes(tooLong, ZCRCW)}),
         Header(ZRPOS, 0)},
        {"a bad data CRC draws ZRPOS", Concat({zmtest::DataHeaderBytes(0), badCrc}),
         Header(ZRPOS, 0)},
        {"ZCRCE asks no answer",
         Concat({zmtest::DataHeaderBytes(0), zmtest::SubpacketBytes(small, ZCRCE)}), ""},
        {"ZCRCG then ZCRCW: one answer at the end",
         Concat({zmtest::DataHeaderBytes(0), zmtest::SubpacketBytes(small, ZCRCG),
                 zmtest::SubpacketBytes(small, ZCRCW)}),
         Header(ZACK, 20)},
        {"ZCRCQ then ZCRCW: an answer to each",
         Concat({zmtest::DataHeaderBytes(0), zmtest::SubpacketBytes(small, ZCRCQ),
                 zmtest::SubpacketBytes(small, ZCRCW)}),
         Header(ZACK, 10) + Header(ZACK, 20)},
        {"an empty subpacket",
         Concat({zmtest::DataHeaderBytes(0), zmtest::SubpacketBytes({}, ZCRCW)}), Header(ZACK, 0)},
        {"data that starts with an escaped byte",
         Concat({zmtest::DataHeaderBytes(0), zmtest::SubpacketBytes({0x18, 'a'}, ZCRCW)}),
         Header(ZACK, 2)},
        {"a second subpacket that starts with an escaped byte",
         Concat({zmtest::DataHeaderBytes(0), zmtest::SubpacketBytes(small, ZCRCG),
                 zmtest::SubpacketBytes({0x11, 'b'}, ZCRCW)}),
         Header(ZACK, 12)},
        {"CRC-32 header and data",
         Concat({zmtest::Bin32HeaderBytes(ZDATA, 0), zmtest::Subpacket32Bytes(kilo, ZCRCW)}),
         Header(ZACK, 1024)},
        {"CRC-32 frame of ZCRCG, ZCRCQ and ZCRCE subpackets",
         Concat({zmtest::Bin32HeaderBytes(ZDATA, 0), zmtest::Subpacket32Bytes(full, ZCRCG),
                 zmtest::Subpacket32Bytes(small, ZCRCQ), zmtest::Subpacket32Bytes(small, ZCRCE),
                 HexHeaderBytes(ZEOF, ZMD_RX_BUFFER + 20)}),
         Header(ZACK, ZMD_RX_BUFFER + 10) + Header(ZRINIT, 0x23002800)},
        {"a bad CRC-32 draws ZRPOS", Concat({zmtest::Bin32HeaderBytes(ZDATA, 0), badCrc32}),
         Header(ZRPOS, 0)},
        {"a CRC-16 subpacket after a CRC-32 header draws ZRPOS",
         Concat({zmtest::Bin32HeaderBytes(ZDATA, 0), zmtest::SubpacketBytes(small, ZCRCW),
                 HexHeaderBytes(ZFIN, 0)}),
         Header(ZRPOS, 0) + Header(ZFIN)},
        {"escaped header with escape control",
         Concat({zmtest::DataHeaderBytes(0, true), zmtest::SubpacketBytes(kilo, ZCRCW, true)}),
         Header(ZACK, 1024)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zmtest::TempDir dir;
        Receiver rx(dir);
        // Must come before the input: the data headers below all start at offset 0 of a file
        // already accepted.
        rx.EnterData();
        rx.end.Feed(c.input);
        EXPECT_EQ(c.answers, rx.Answers());
    }
}

TEST(ZmodemParser, FlowControlBytesAreDroppedFromBinaryData)
{
    zmtest::TempDir dir;
    Receiver rx(dir);
    rx.EnterData();
    const Bytes data = Ascii("payload bytes");
    Bytes sub = zmtest::SubpacketBytes(data, ZCRCW);
    // Unescaped XON and XOFF, in both parities, between data bytes and inside the CRC.
    sub.insert(sub.begin() + 3, {0x11, 0x13});
    // Index 8 counts the two bytes just inserted, so this pair lands after the sixth data byte,
    // and the first pair after the third.
    sub.insert(sub.begin() + 8, {0x91, 0x93});
    sub.insert(sub.end() - 2, 0x11);
    // ZEOF names 13, the length of the text alone. Were the four inserted bytes counted as data,
    // the offset would be 17 and the CRC would fail.
    rx.end.Feed(Concat({zmtest::DataHeaderBytes(0), sub, HexHeaderBytes(ZEOF, 13)}));
    EXPECT_EQ(Header(ZACK, 13) + Header(ZRINIT, 0x23002800), rx.Answers());
    // The session still exists here, so the data must have reached the file by the time ZEOF is
    // answered.
    EXPECT_EQ(data, zmtest::ReadFile(dir.Path() / "in.bin"));
}

TEST(ZmodemParser, RunsOfCanReportCancels)
{
    struct Case
    {
        const char* what;
        int direction;
        size_t cans;
        bool resetAtFirst;
        size_t cancels;
    };
    // Every CAN from the fifth of a run on reports a cancel, so ten give 10 - 4 = 6. With four,
    // the header fed after the run holds another 0x18, but its pads come between and must break
    // the run.
    const Case cases[] = {
        {"four CAN: nothing", ZMD_RECEIVING, 4, false, 0},
        {"five CAN", ZMD_RECEIVING, 5, false, 1},
        {"ten CAN: the fifth to the tenth", ZMD_RECEIVING, 10, false, 6},
        {"ten CAN, reset at the first report", ZMD_RECEIVING, 10, true, 1},
        {"five CAN while sending", ZMD_SENDING, 5, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zmtest::TempDir dir;
        zmtest::ZmodemEnd end;
        if (c.direction == ZMD_RECEIVING) {
            ASSERT_EQ(1, ZmdStartReceive(&end.session, dir.Prefix().c_str(), L"in.bin", 1));
        } else {
            zmtest::WriteFile(dir.Path() / "out.bin", Ascii("x"));
            ASSERT_EQ(1, ZmdStartSend(&end.session, dir.File(L"out.bin").c_str(), "out.bin"));
        }
        if (c.resetAtFirst) {
            // The reset happens inside the event callback, while Feed is still passing input. The
            // other five CANs and the ZFIN then reach an idle session, so one cancel is counted
            // and nothing is written.
            end.onEvent = [](zmtest::ZmodemEnd& e, int, int) { ZmdReset(&e.session); };
        }
        // Drops what starting the session wrote, so that the empty check below sees only answers
        // to the fed bytes.
        end.writes.clear();
        // A valid header after the run shows whether input was still taken.
        end.Feed(Concat({Bytes(c.cans, 0x18), HexHeaderBytes(ZFIN, 0)}));
        const int cancel = c.direction == ZMD_SENDING ? FILETRANSFER_EVT_TX_CANCELED
                                                      : FILETRANSFER_EVT_RX_CANCELED;
        EXPECT_EQ(c.cancels, end.Count(cancel));
        if (c.resetAtFirst) {
            EXPECT_TRUE(end.writes.empty());
        }
    }
}

TEST(ZmodemParser, InputWhileIdleIsDroppedWithoutAnswer)
{
    // No transfer is started, so the session is idle. The input holds two valid headers, a hex
    // header with bad digits and a run of CANs long enough to report cancels during a transfer.
    zmtest::ZmodemEnd end;
    end.Feed(Concat({HexHeaderBytes(ZRQINIT, 0), HexHeaderBytes(ZFIN, 0),
                     Bytes{'*', '*', 0x18, 'B', 'z', 'z'}, Bytes(10, 0x18)}));
    EXPECT_TRUE(end.writes.empty());
    EXPECT_TRUE(end.events.empty());
}

} // namespace
