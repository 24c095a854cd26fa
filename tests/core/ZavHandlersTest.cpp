// Tests of the Zav request handlers: the request frames, match rules, reply decoders, time-outs,
// transfer acceptance and endings, as tables over a recording driver.
#include "Quillon/link/SerialInterface.h"
#include "Quillon/protocols/ZavMessageHandler.h"
#include "core/support/ZavRecordingUser.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;
using zavtest::RecordingUser;
using Factory = std::function<std::unique_ptr<CZavMessageHandler>()>;

// The driver as the handlers see it; the transfer parameters go into the same log as the
// notifications, so that their order shows.
class FakeDriver : public IZavHandlerCallbacks
{
public:
    // The handlers receive pointers to members of this object, so the driver has to outlive each
    // handler call. The tests keep both as locals of the same scope.
    IZavDriverUser* GetUser() override { return &user; }
    ZavDeviceInfo* GetDeviceInfo() override { return &info; }
    void SetSendParameters(const CString& path, const CString& name) override
    {
        // Writing through the user's own log gives one sequence for notifications and parameters.
        // A handler that set the parameters before its notification would therefore fail the
        // comparison of Texts().
        user.Note("SetSend " + RecordingUser::Narrow(path) + " " + RecordingUser::Narrow(name));
    }
    void SetReceiveParameters(const CString& directory, const CString& name, bool keep) override
    {
        // The brackets keep an empty directory visible as "[]", and the flag becomes a word, "
        // keep" for true and " peer" for false. An accepted configuration receive thus reads
        // "SetReceive [] /tmp/in.ini keep".
        user.Note("SetReceive [" + RecordingUser::Narrow(directory) + "] " +
                  RecordingUser::Narrow(name) + (keep ? " keep" : " peer"));
    }

    // Shared log of everything the handlers report; the tests compare its Texts() with the whole
    // expected list, so an extra, lost or reordered entry fails.
    RecordingUser user;
    ZavDeviceInfo info;
};

// Takes every write whole, or only part of it.
class CaptureLink : public ISerialInterface
{
public:
    int IsBluetooth() override { return 0; }
    int Read(BYTE*, int) override { return 0; }
    int BytesAvailable() override { return 0; }
    int Write(const BYTE* buffer, int size) override
    {
        // One entry per call, so the size of this list shows whether a frame went out in a single
        // write. The bytes are copied because the buffer belongs to the caller.
        writes.emplace_back(buffer, buffer + size);
        // The whole buffer is recorded even when the returned count is short. With shortBy 1, an
        // 8-byte frame is stored complete but reported as 7 bytes written.
        return shortBy > 0 ? size - shortBy : size;
    }
    int SetBaudRate(int baud) override { return baud; }

    std::vector<Bytes> writes;
    int shortBy = 0;
};

// A received frame as the parser leaves it: command, payload, cursor 0.
std::unique_ptr<CZavMessage> Frame(uint16_t command, const Bytes& payload)
{
    // The capacity is exactly the payload size, since appending beyond it throws. An empty payload
    // gives a message of capacity 0 and skips the loop.
    auto frame = std::make_unique<CZavMessage>(static_cast<int>(payload.size()));
    frame->m_command = command;
    for (BYTE b : payload) {
        frame->AppendByte(b);
    }
    // Reads start at the cursor, so a decoder given this frame begins with the first payload byte.
    frame->m_cursor = 0;
    return frame;
}

// The tables hold factories instead of handlers, so each case builds a fresh one and no state
// passes from one row to the next.
template <typename T>
Factory Make()
{
    return [] { return std::make_unique<T>(); };
}

// Same as Make for handlers built from a path. The lambda captures the pointer and not the text,
// so the path must live as long as the factory; the string literals used in the tables do.
template <typename T>
Factory MakeFile(const wchar_t* path)
{
    return [path] { return std::make_unique<T>(path); };
}

// Gives upper-case pairs separated by single spaces, so {0xAA, 0x00} becomes "AA 00", the form
// used in the frame table.
std::string Hex(const Bytes& bytes)
{
    std::string text;
    // Room for two digits, the space and the terminating zero that snprintf adds.
    char two[4];
    for (BYTE b : bytes) {
        std::snprintf(two, sizeof two, "%02X ", b);
        text += two;
    }
    // Drops the space after the last pair. The check is needed because pop_back on an empty string
    // is undefined, and an empty vector gives one.
    if (!text.empty()) {
        text.pop_back();
    }
    return text;
}

// Each expected frame is AA, a two-byte payload length, a two-byte command, the payload and a
// checksum that brings the sum of all bytes after AA to 0 modulo 256. For Auth the sum is 02 + 01
// = 03, so the checksum is FD; for Reset it is 02 + 10 + 01 = 13 in hex, so it is ED. The file
// requests carry no payload, only a length of 0, so their paths do not appear on the wire.
TEST(ZavHandlersTest, RequestFramesGoOutWholeInOneWrite)
{
    struct Case
    {
        Factory make;
        const char* name;
        const char* frame;
    };
    const Case cases[] = {
        {Make<CZavHandlerAuth>(), "Auth", "AA 00 02 00 00 00 01 FD"},
        {Make<CZavHandlerSoftwareVersion>(), "SoftwareVersion", "AA 00 02 00 01 00 01 FC"},
        {Make<CZavHandlerCodingVersion>(), "CodingVersion", "AA 00 02 06 80 00 01 77"},
        {Make<CZavHandlerReadSerialNumber>(), "ReadSerialNum", "AA 00 02 00 20 00 01 DD"},
        {Make<CZavHandlerLocalIdRead>(), "LocalIdRead", "AA 00 04 01 00 00 00 00 02 F9"},
        {Make<CZavHandlerReset>(), "Reset", "AA 00 02 00 10 00 01 ED"},
        {MakeFile<CZavHandlerFlashSendFile>(L"a.vup"), "FlashSendFile", "AA 00 00 02 01 FD"},
        {MakeFile<CZavHandlerConfigReceiveFile>(L"c.ini"), "ConfigReceiveFile",
         "AA 00 00 02 82 7C"},
        {MakeFile<CZavHandlerConfigSendFile>(L"c.ini"), "ConfigSendFile", "AA 00 00 02 81 7D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CZavMessageHandler> handler = c.make();
        CaptureLink link;
        EXPECT_TRUE(handler->Send(&link));
        // An ASSERT and not an EXPECT, because the next check reads writes[0], which must exist.
        ASSERT_EQ(link.writes.size(), 1u);
        EXPECT_EQ(Hex(link.writes[0]), c.frame);
        // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
        EXPECT_STREQ(handler->GetName(), c.name);
        EXPECT_EQ(handler->GetTimeout(), 500);
        // Sending again gives the same frame.
        EXPECT_TRUE(handler->Send(&link));
        // The link now holds two writes. Equality shows that building the frame does not append
        // the payload a second time or change the checksum.
        EXPECT_EQ(link.writes.back(), link.writes[0]);
    }
    CZavHandlerAuth auth;
    CaptureLink shortLink;
    // The link will claim 7 of the 8 bytes of the Auth frame. Send has to compare the returned
    // count with the frame size, because a count above zero is not yet success.
    shortLink.shortBy = 1;
    EXPECT_FALSE(auth.Send(&shortLink));
    // A missing link is an ordinary failure: Send answers false and does not dereference the
    // pointer.
    EXPECT_FALSE(auth.Send(nullptr));
}

// A handler recognises its reply by command and payload length alone. The payloads here are filled
// with 1s, so the results do not hang on their content, and a longer payload than the minimum is
// still accepted.
TEST(ZavHandlersTest, MatchRulesDemandTheCommandAndAMinimumPayload)
{
    struct Case
    {
        Factory make;
        uint16_t command;
        int minimum;
    };
    // The minimum covers the fields that the decoder reads without further checks: 6 bytes are one
    // version record, and 8 are the two 32-bit values of LocalIdRead. FlashStatus needs only its
    // two-byte code, as the value after it is optional.
    const Case cases[] = {
        {Make<CZavHandlerAuth>(), 0x0000, 2},
        {Make<CZavHandlerSoftwareVersion>(), 0x0001, 6},
        {Make<CZavHandlerCodingVersion>(), 0x0680, 7},
        {Make<CZavHandlerReadSerialNumber>(), 0x0020, 8},
        {Make<CZavHandlerLocalIdRead>(), 0x0100, 8},
        {Make<CZavHandlerReset>(), 0x0010, 1},
        {MakeFile<CZavHandlerFlashSendFile>(L"a"), 0x0201, 1},
        {MakeFile<CZavHandlerConfigReceiveFile>(L"a"), 0x0282, 1},
        {MakeFile<CZavHandlerConfigSendFile>(L"a"), 0x0281, 1},
        {Make<CZavHandlerFlashStatus>(), 0x0200, 2},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CZavMessageHandler> handler = c.make();
        SCOPED_TRACE(handler->GetName());
        // The temporary frame lives until the end of the full expression, so the reference passed
        // to Matches stays valid during the call.
        EXPECT_TRUE(handler->Matches(*Frame(c.command, Bytes(c.minimum, 1))));
        EXPECT_TRUE(handler->Matches(*Frame(c.command, Bytes(c.minimum + 5, 1))));
        // Guards a future row with minimum 0: minus 1 would convert to a huge vector size.
        if (c.minimum > 0) {
            EXPECT_FALSE(handler->Matches(*Frame(c.command, Bytes(c.minimum - 1, 1))));
        }
        // Another command, even with the payload of this one, is not the reply.
        EXPECT_FALSE(handler->Matches(*Frame(c.command ^ 0x0001, Bytes(c.minimum + 5, 1))));
        // The flip above changes the low command byte and this one the high byte, so comparing
        // only half of the command would fail. Auth's 0x0000 becomes 0x0001, which is the
        // SoftwareVersion command, and then 0x0100, the LocalIdRead command.
        EXPECT_FALSE(handler->Matches(*Frame(c.command ^ 0x0100, Bytes(c.minimum + 5, 1))));
    }
}

// The SoftwareVersion payload: records {type, reserved, major, minor, build}; the first is the
// bootstrap and gives the product type.
TEST(ZavHandlersTest, SoftwareVersionWalksUpToThreeRecordsWithTheType20Rule)
{
    const Bytes r33 = {0x00, 0x21, 0xEE, 1, 2, 3};
    const Bytes r34 = {0x00, 0x22, 0xEE, 4, 5, 6};
    const Bytes r4097 = {0x10, 0x01, 0xEE, 7, 8, 9};
    const Bytes r20 = {0x00, 0x14, 0xEE, 2, 0, 1};
    const Bytes rLast = {0x00, 0x23, 0xEE, 9, 9, 9};
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts) {
            all.insert(all.end(), p.begin(), p.end());
        }
        return all;
    };
    const std::vector<std::string> first33 = {"ProductType 33", "BootstrapVersion 33 1.2.3"};
    const std::vector<std::string> first20 = {"ProductType 20", "BootstrapVersion 20 2.0.1"};
    struct Case
    {
        const char* what;
        Bytes payload;
        std::vector<std::string> texts;
        WORD productType;
    };
    auto plus = [](std::vector<std::string> a, std::initializer_list<std::string> b) {
        a.insert(a.end(), b);
        return a;
    };
    const Case cases[] = {
        {"6 bytes", r33, first33, 33},
        {"7 bytes", join({r33, {0x55}}), first33, 33},
        {"11 bytes", join({r33, {1, 2, 3, 4, 5}}), first33, 33},
        {"12 bytes", join({r33, r34}), plus(first33, {"SoftwareVersion 34 4.5.6"}), 33},
        {"18 bytes", join({r33, r34, r4097}),
         plus(first33, {"SoftwareVersion 34 4.5.6", "SoftwareVersion 4097 7.8.9"}), 33},
        {"24 bytes: the fourth record is not read", join({r33, r34, r4097, rLast}),
         plus(first33, {"SoftwareVersion 34 4.5.6", "SoftwareVersion 4097 7.8.9"}), 33},
        {"12 bytes, type 20 first", join({r20, r34}), first20, 20},
        {"18 bytes, type 20 first: bytes 12 to 17 unread", join({r20, r34, r4097}),
         plus(first20, {"SoftwareVersion 34 4.5.6"}), 20},
        {"24 bytes, type 20 first", join({r20, r34, r4097, rLast}),
         plus(first20, {"SoftwareVersion 34 4.5.6", "SoftwareVersion 4097 7.8.9"}), 20},
        {"18 bytes, type 20 second", join({r33, r20, r4097}),
         plus(first33, {"SoftwareVersion 20 2.0.1"}), 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDriver driver;
        CZavHandlerSoftwareVersion handler;
        auto reply = Frame(0x0001, c.payload);
        ASSERT_TRUE(handler.Matches(*reply));
        EXPECT_EQ(handler.OnReply(*reply, &driver), kZavRequestDone);
        EXPECT_EQ(driver.user.Texts(), c.texts);
        EXPECT_EQ(driver.info.ProductType(), c.productType);
    }
}

// Each row runs one reply through Matches and OnReply and compares the resulting text. Values are
// chosen so that a swapped byte order or a wrong width changes the number.
TEST(ZavHandlersTest, PlainRepliesAreDecodedBigEndianFromThePayloadStart)
{
    struct Case
    {
        Factory make;
        uint16_t command;
        Bytes payload;
        std::vector<std::string> texts;
    };
    // The CodingVersion row splits into fields of 2, 2, 1 and 2 bytes: 0x0021 is 33, 0x0102 is
    // 258, then 3, and 0x0405 is 1029. 0x80000001 has to print as 2147483649, so LocalId values
    // are unsigned. Bytes after the fields are ignored, except for the serial number: 9 bytes
    // still match and end the request, but nothing is reported. For Reset, a first byte other than
    // 0 counts as true, as 0x80 shows.
    const Case cases[] = {
        {Make<CZavHandlerAuth>(), 0x0000, {0x12, 0x34}, {"Authenticated 4660"}},
        {Make<CZavHandlerAuth>(), 0x0000, {0x00, 0x00, 0xFF}, {"Authenticated 0"}},
        {Make<CZavHandlerCodingVersion>(),
         0x0680,
         {0x00, 0x21, 0x01, 0x02, 0x03, 0x04, 0x05},
         {"CodingVersion 33 258 3 1029"}},
        {Make<CZavHandlerReadSerialNumber>(),
         0x0020,
         {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
         {"SerialNumber 0123456789abcdef"}},
        {Make<CZavHandlerReadSerialNumber>(), 0x0020, Bytes(9, 0x11), {}},
        {Make<CZavHandlerLocalIdRead>(),
         0x0100,
         {0x00, 0x00, 0x00, 0x02, 0x80, 0x00, 0x00, 0x01},
         {"LocalId 2 2147483649"}},
        {Make<CZavHandlerReset>(), 0x0010, {0x00}, {"Reset false"}},
        {Make<CZavHandlerReset>(), 0x0010, {0x01}, {"Reset true"}},
        {Make<CZavHandlerReset>(), 0x0010, {0x80, 0x00}, {"Reset true"}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CZavMessageHandler> handler = c.make();
        SCOPED_TRACE(std::string(handler->GetName()) + " " + Hex(c.payload));
        FakeDriver driver;
        auto reply = Frame(c.command, c.payload);
        ASSERT_TRUE(handler->Matches(*reply));
        EXPECT_EQ(handler->OnReply(*reply, &driver), kZavRequestDone);
        EXPECT_EQ(driver.user.Texts(), c.texts);
    }
}

TEST(ZavHandlersTest, FlashStatusCodesMapToSizePositionAndStages)
{
    // Indexed by the status code, so the order matters. Codes 0 to 5 are stages of the same
    // number, 6 and 7 carry a value, and 8 to 12 are stages 6 to 10, which is the code minus 2.
    // The empty last entry stands for code 13, which reports nothing.
    const std::vector<std::string> expected = {"FlashStage 0",  "FlashStage 1",
                                               "FlashStage 2",  "FlashStage 3",
                                               "FlashStage 4",  "FlashStage 5",
                                               "FlashSize ",    "FlashPosition ",
                                               "FlashStage 6",  "FlashStage 7",
                                               "FlashStage 8",  "FlashStage 9",
                                               "FlashStage 10", ""};
    // The upper bound is the last index of the table above; both have to change together.
    for (int code = 0; code <= 13; ++code) {
        for (bool withValue : {false, true}) {
            SCOPED_TRACE("code " + std::to_string(code) + (withValue ? ", 6 bytes" : ", 2 bytes"));
            Bytes payload = {0x00, static_cast<BYTE>(code)};
            if (withValue) {
                payload.insert(payload.end(), {0x00, 0x01, 0x02, 0x03}); // 66051
            }
            FakeDriver driver;
            CZavHandlerFlashStatus handler;
            auto frame = Frame(0x0200, payload);
            ASSERT_TRUE(handler.Matches(*frame));
            EXPECT_EQ(handler.OnReply(*frame, &driver), kZavRequestDone);
            std::vector<std::string> texts;
            std::string text = expected[static_cast<size_t>(code)];
            // Only the size and the position use the value. If the frame ends after the code, they
            // are reported as 0 and the missing bytes do not raise an error; the stage codes
            // ignore the extra bytes.
            if (code == 6 || code == 7) {
                text += withValue ? "66051" : "0";
            }
            // No text means that the log must stay empty, which differs from a log holding one
            // empty entry.
            if (!text.empty()) {
                texts.push_back(text);
            }
            EXPECT_EQ(driver.user.Texts(), texts);
        }
    }
    // A code above 255 is not a stage either.
    FakeDriver driver;
    CZavHandlerFlashStatus handler;
    // 0x0100 is 256. A decoder that looked only at the low byte would see 0 and report stage 0.
    handler.OnReply(*Frame(0x0200, {0x01, 0x00}), &driver);
    EXPECT_TRUE(driver.user.Texts().empty());
}

// A time-out ends the request in each case, with or without a report. The handlers are called
// without a Send before, so the report depends only on what the constructor was given.
TEST(ZavHandlersTest, TimeoutsReportOnlyWhereTheRequestHasAReport)
{
    struct Case
    {
        Factory make;
        std::vector<std::string> texts;
    };
    // The flash request reports its path together with the fixed name update.vup, which does not
    // follow from a.vup. The configuration requests have no time-out text of their own and use the
    // same failure report as a refusal.
    const Case cases[] = {
        {Make<CZavHandlerAuth>(), {"AuthenticateTimeout"}},
        {Make<CZavHandlerSoftwareVersion>(), {"SoftwareVersionTimeout"}},
        {Make<CZavHandlerCodingVersion>(), {}},
        {Make<CZavHandlerReadSerialNumber>(), {}},
        {Make<CZavHandlerLocalIdRead>(), {"LocalIdTimeout"}},
        {Make<CZavHandlerReset>(), {"ResetTimeout"}},
        {MakeFile<CZavHandlerFlashSendFile>(L"/img/a.vup"),
         {"FlashSendFileTimeout /img/a.vup update.vup"}},
        {MakeFile<CZavHandlerConfigReceiveFile>(L"/tmp/in.ini"),
         {"ConfigReceiveFailed /tmp/in.ini"}},
        {MakeFile<CZavHandlerConfigSendFile>(L"/tmp/out.ini"), {"ConfigSendFailed /tmp/out.ini"}},
        {Make<CZavHandlerFlashStatus>(), {}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CZavMessageHandler> handler = c.make();
        SCOPED_TRACE(handler->GetName());
        FakeDriver driver;
        EXPECT_EQ(handler->OnTimeout(&driver), kZavRequestDone);
        EXPECT_EQ(driver.user.Texts(), c.texts);
    }
}

// Acceptance: the notification, then the transfer parameters, then the result that starts the
// transfer. A refusal ends the request with one report.
TEST(ZavHandlersTest, FileRequestsAcceptOrRefuse)
{
    struct Case
    {
        Factory make;
        BYTE status;
        int result;
        std::vector<std::string> texts;
    };
    // Any status other than 0 accepts, which is why the accepting rows use 1, 0xFF and 2. For a
    // send, the parameters pair the local path with a fixed name for the file. For a receive, the
    // directory stays empty and the full path goes in as the name, with the keep flag set.
    const Case cases[] = {
        {MakeFile<CZavHandlerFlashSendFile>(L"/img/a.vup"),
         1,
         kZavStartSend,
         {"FlashSendFileReply true /img/a.vup update.vup", "SetSend /img/a.vup update.vup"}},
        {MakeFile<CZavHandlerFlashSendFile>(L"/img/a.vup"),
         0,
         kZavRequestDone,
         {"FlashSendFileReply false /img/a.vup update.vup"}},
        {MakeFile<CZavHandlerConfigReceiveFile>(L"/tmp/in.ini"),
         0xFF,
         kZavStartReceive,
         {"ConfigReceiveStarted /tmp/in.ini", "SetReceive [] /tmp/in.ini keep"}},
        {MakeFile<CZavHandlerConfigReceiveFile>(L"/tmp/in.ini"),
         0,
         kZavRequestDone,
         {"ConfigReceiveFailed /tmp/in.ini"}},
        {MakeFile<CZavHandlerConfigSendFile>(L"/tmp/out.ini"),
         2,
         kZavStartSend,
         {"ConfigSendStarted /tmp/out.ini", "SetSend /tmp/out.ini Talvenex.ini"}},
        {MakeFile<CZavHandlerConfigSendFile>(L"/tmp/out.ini"),
         0,
         kZavRequestDone,
         {"ConfigSendFailed /tmp/out.ini"}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CZavMessageHandler> handler = c.make();
        SCOPED_TRACE(std::string(handler->GetName()) + " status " + std::to_string(c.status));
        FakeDriver driver;
        // The command comes from the handler itself, so the frame matches by construction. The
        // braces build a payload of one byte holding the status, not a payload of that many bytes.
        auto reply = Frame(handler->m_command, {c.status});
        ASSERT_TRUE(handler->Matches(*reply));
        EXPECT_EQ(handler->OnReply(*reply, &driver), c.result);
        EXPECT_EQ(driver.user.Texts(), c.texts);
    }
}

TEST(ZavHandlersTest, TransferEndingsReportOnlyForTheConfigurationFiles)
{
    using Ending = int (CZavMessageHandler::*)(IZavHandlerCallbacks*);
    // The ending is a pointer to a member of the base class, so one table can run the four endings
    // on different handlers.
    struct Case
    {
        Factory make;
        Ending ending;
        const char* what;
        std::vector<std::string> texts;
    };
    // Each configuration handler is run through all four endings and reports only the two of its
    // own direction; the other two stay silent. The flash request stays silent even for its own
    // send endings, and Auth, which has no transfer, shows the silent result for a request without
    // a file.
    const Case cases[] = {
        {MakeFile<CZavHandlerConfigReceiveFile>(L"/tmp/in.ini"),
         &CZavMessageHandler::OnReceiveFinished,
         "receive finished",
         {"ConfigReceived /tmp/in.ini"}},
        {MakeFile<CZavHandlerConfigReceiveFile>(L"/tmp/in.ini"),
         &CZavMessageHandler::OnReceiveFailed,
         "receive failed",
         {"ConfigReceiveFailed /tmp/in.ini"}},
        {MakeFile<CZavHandlerConfigReceiveFile>(L"/tmp/in.ini"),
         &CZavMessageHandler::OnSendFinished,
         "send finished",
         {}},
        {MakeFile<CZavHandlerConfigReceiveFile>(L"/tmp/in.ini"),
         &CZavMessageHandler::OnSendFailed,
         "send failed",
         {}},
        {MakeFile<CZavHandlerConfigSendFile>(L"/tmp/out.ini"),
         &CZavMessageHandler::OnSendFinished,
         "send finished",
         {"ConfigSent /tmp/out.ini"}},
        {MakeFile<CZavHandlerConfigSendFile>(L"/tmp/out.ini"),
         &CZavMessageHandler::OnSendFailed,
         "send failed",
         {"ConfigSendFailed /tmp/out.ini"}},
        {MakeFile<CZavHandlerConfigSendFile>(L"/tmp/out.ini"),
         &CZavMessageHandler::OnReceiveFinished,
         "receive finished",
         {}},
        {MakeFile<CZavHandlerConfigSendFile>(L"/tmp/out.ini"),
         &CZavMessageHandler::OnReceiveFailed,
         "receive failed",
         {}},
        {MakeFile<CZavHandlerFlashSendFile>(L"/img/a.vup"),
         &CZavMessageHandler::OnSendFinished,
         "send finished",
         {}},
        {MakeFile<CZavHandlerFlashSendFile>(L"/img/a.vup"),
         &CZavMessageHandler::OnSendFailed,
         "send failed",
         {}},
        {Make<CZavHandlerAuth>(), &CZavMessageHandler::OnSendFailed, "send failed", {}},
        {Make<CZavHandlerAuth>(), &CZavMessageHandler::OnReceiveFinished, "receive finished", {}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CZavMessageHandler> handler = c.make();
        SCOPED_TRACE(std::string(handler->GetName()) + " " + c.what);
        FakeDriver driver;
        // The inner parentheses are required because a call binds tighter than .*. The call goes
        // through the base type yet has to reach the version of the concrete handler, or the
        // configuration rows would report nothing.
        EXPECT_EQ(((*handler).*c.ending)(&driver), kZavRequestDone);
        EXPECT_EQ(driver.user.Texts(), c.texts);
    }
}

} // namespace
