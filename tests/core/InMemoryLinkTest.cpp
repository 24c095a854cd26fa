// Tests of the memory link and the virtual device skeleton.
#include "core/support/SlowListener.h"
#include "core/support/WaitFor.h"
#include "core/support/ZmodemPipe.h"
#include "simdevice/EchoPersonality.h"
#include "simdevice/LinkDevice.h"
#include "simdevice/MemoryLink.h"
#include "simdevice/Personalities.h"
#include "simdevice/VirtualDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<BYTE>;

using testsupport::WaitFor;

// Checks an in-memory serial link from both ends: the program's reads, writes, rate changes and
// listener on one side, an attached device on the other. Written bytes are carried to the device
// by a delivery thread of the link, which also notifies the listener, so the helper classes guard
// what they record and the tests poll with WaitFor. Devices and listeners must be detached before
// they are destroyed. The last tests put a virtual device on the link and check which line rates
// it answers at.
Bytes B(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A device that records what reached it, at which rate and on which thread.
class CRecordingDevice : public ILinkDevice
{
public:
    struct Heard
    {
        Bytes bytes;
        int baud;
    };

    // Runs on the link's delivery thread while the test thread polls, hence the lock. The bytes
    // are copied because the test looks at them after the call has returned.
    void OnLineBytes(const BYTE* data, int size, int baud) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_heard.push_back({Bytes(data, data + size), baud});
        m_thread = std::this_thread::get_id();
    }

    // Returns a copy, so the caller can walk through it unlocked while more bytes come in.
    std::vector<Heard> HeardSoFar()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_heard;
    }

    std::thread::id Thread()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_thread;
    }

private:
    std::mutex m_mutex;
    std::vector<Heard> m_heard;
    std::thread::id m_thread;
};

class CCountingUser : public ISerialInterfaceUser
{
public:
    // The thread id is stored before the count goes up, so a test that has seen the count change
    // reads the id that belongs to that call.
    void OnDataAvailable() override
    {
        m_thread = std::this_thread::get_id();
        ++m_calls;
    }
    void OnSpareEvent() override {}

    std::atomic<int> m_calls{0};
    std::atomic<std::thread::id> m_thread{};
};

// Sizes the buffer for the request and then trims it to what was read; a result of zero or less
// leaves it empty. The raw result is returned so that tests can check it too.
int ReadAll(CMemoryLink& link, Bytes& into, int size)
{
    into.assign(static_cast<size_t>(size), 0);
    const int n = link.Read(into.data(), size);
    into.resize(static_cast<size_t>(n > 0 ? n : 0));
    return n;
}

// The rate travels with the bytes: "abc", written at 19200, must still report 19200 although the
// rate changes right after the write. Rates of 0 or below are refused with a result of 0 and leave
// the current rate alone.
TEST(InMemoryLink, ProgramBytesReachTheDeviceInOrderWithTheRateTheyWereWrittenAt)
{
    CMemoryLink link;
    CRecordingDevice device;
    link.AttachDevice(&device);

    EXPECT_EQ(link.LineRate(), 0);
    EXPECT_EQ(link.SetBaudRate(19200), 19200);
    const Bytes first = B("abc");
    EXPECT_EQ(link.Write(first.data(), 3), 3);
    EXPECT_EQ(link.SetBaudRate(115200), 115200);
    EXPECT_EQ(link.SetBaudRate(0), 0);
    EXPECT_EQ(link.SetBaudRate(-9600), 0);
    EXPECT_EQ(link.LineRate(), 115200);
    const Bytes second = B("de");
    EXPECT_EQ(link.Write(second.data(), 2), 2);

    ASSERT_TRUE(WaitFor([&] { return device.HeardSoFar().size() == 2; }));
    const auto heard = device.HeardSoFar();
    EXPECT_EQ(heard[0].bytes, first);
    EXPECT_EQ(heard[0].baud, 19200);
    EXPECT_EQ(heard[1].bytes, second);
    EXPECT_EQ(heard[1].baud, 115200);
    EXPECT_NE(device.Thread(), std::this_thread::get_id());
    // The device is declared after the link and so is destroyed first. Detaching it here keeps the
    // delivery thread from calling a dead object.
    link.AttachDevice(nullptr);
}

TEST(InMemoryLink, ReadsReturnWhenTheBufferIsFullOrAfterTheTimeOut)
{
    CMemoryLink link;
    link.SetReadTimeout(20);
    Bytes got;
    EXPECT_EQ(ReadAll(link, got, 8), 0);

    const Bytes reply = B("hello");
    ASSERT_TRUE(link.SendToProgram(reply.data(), 5));
    EXPECT_EQ(link.BytesAvailable(), 5);
    EXPECT_EQ(ReadAll(link, got, 2), 2);
    EXPECT_EQ(got, B("he"));
    EXPECT_EQ(ReadAll(link, got, 8), 3); // times out with what came
    EXPECT_EQ(got, B("llo"));
    EXPECT_EQ(link.BytesAvailable(), 0);

    // Without a time-out a read waits until the buffer is full, across several arrivals.
    link.SetReadTimeout(-1);
    // Two arrivals of 2 bytes, 5 ms apart, against a read of 4: the read must not return with the
    // first half.
    std::thread sender([&] {
        const Bytes part = B("ab");
        link.SendToProgram(part.data(), 2);
        std::this_thread::sleep_for(5ms);
        link.SendToProgram(part.data(), 2);
    });
    EXPECT_EQ(ReadAll(link, got, 4), 4);
    EXPECT_EQ(got, B("abab"));
    sender.join();
}

// Paced at 115200 baud (11520 bytes a second) with 16 ms latency: 576 bytes take 50 ms on the
// line, and a second write waits for the first.
TEST(InMemoryLink, PacedBytesArriveNoSoonerThanTheLineCarriesThem)
{
    CMemoryLink link;
    CRecordingDevice device;
    link.AttachDevice(&device);
    link.SetBaudRate(115200);
    link.SetPacing(true, 16);
    const Bytes block = zmtest::RandomBytes(576, 3);
    // Taken before the first write, so the measured time can't come out shorter than the time on
    // the line.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(link.Write(block.data(), 576), 576);
    ASSERT_EQ(link.Write(block.data(), 576), 576);
    auto heardBytes = [&] {
        size_t n = 0;
        for (const auto& h : device.HeardSoFar()) {
            n += h.bytes.size();
        }
        return n;
    };
    ASSERT_TRUE(WaitFor([&] { return heardBytes() == 1152; }));
    // Two blocks of 576 bytes at 11520 bytes a second take 2 * 50 = 100 ms, and the latency adds
    // 16 ms once, which makes 116. Only a lower bound is checked, since a busy machine may take
    // longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 116ms);
    Bytes heard;
    for (const auto& h : device.HeardSoFar()) {
        heard.insert(heard.end(), h.bytes.begin(), h.bytes.end());
        EXPECT_EQ(h.baud, 115200);
    }
    EXPECT_GT(device.HeardSoFar().size(), 2u); // in pieces, as they arrive
    Bytes twice = block;
    twice.insert(twice.end(), block.begin(), block.end());
    EXPECT_EQ(heard, twice);

    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(link.SendToProgram(block.data(), 576));
    // Nothing can be readable yet, because even the first byte is held back by the 16 ms latency.
    EXPECT_EQ(link.BytesAvailable(), 0);
    link.SetReadTimeout(-1);
    Bytes got;
    EXPECT_EQ(ReadAll(link, got, 576), 576);
    // One block this time: 50 ms on the line plus 16 ms latency.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 66ms);
    EXPECT_EQ(got, block);
    link.AttachDevice(nullptr);
}

TEST(InMemoryLink, ListenerIsNotifiedOnTheLinksOwnThread)
{
    CMemoryLink link;
    CRecordingDevice device;
    link.AttachDevice(&device);
    CCountingUser user;
    link.m_pUser = &user;

    const BYTE one = 1;
    link.Write(&one, 1); // learns the delivery thread's id through the device
    ASSERT_TRUE(WaitFor([&] { return device.HeardSoFar().size() == 1; }));
    ASSERT_TRUE(link.SendToProgram(&one, 1));
    ASSERT_TRUE(WaitFor([&] { return user.m_calls.load() >= 1; }));
    EXPECT_EQ(user.m_thread.load(), device.Thread());
    EXPECT_NE(user.m_thread.load(), std::this_thread::get_id());

    // Nobody listening: bytes still arrive, nothing is called.
    link.m_pUser = NULL;
    const int calls = user.m_calls.load();
    ASSERT_TRUE(link.SendToProgram(&one, 1));
    // The byte from the first send was never read, so the second one brings the count to 2.
    ASSERT_TRUE(WaitFor([&] { return link.BytesAvailable() == 2; }));
    link.Write(&one, 1); // one more pass of the delivery thread
    ASSERT_TRUE(WaitFor([&] { return device.HeardSoFar().size() == 2; }));
    EXPECT_EQ(user.m_calls.load(), calls);
    link.AttachDevice(nullptr);
}

// Clearing the listener, or detaching the device, returns only once a call into it has ended, so
// the old listener or device can be deleted at once.
TEST(InMemoryLink, DetachingWaitsForACallUnderWay)
{
    struct CSlowDevice : ILinkDevice
    {
        void OnLineBytes(const BYTE*, int, int) override
        {
            m_inside = true;
            std::this_thread::sleep_for(50ms);
            m_returned = true;
        }
        std::atomic<bool> m_inside{false};
        std::atomic<bool> m_returned{false};
    };

    CMemoryLink link;
    testsupport::SlowListener user;
    link.m_pUser = &user;
    const BYTE one = 1;
    link.SendToProgram(&one, 1);
    ASSERT_TRUE(WaitFor([&] { return user.m_inside.load(); }));
    link.m_pUser = NULL;
    EXPECT_TRUE(user.m_returned.load());

    CSlowDevice device;
    link.AttachDevice(&device);
    link.Write(&one, 1);
    ASSERT_TRUE(WaitFor([&] { return device.m_inside.load(); }));
    link.AttachDevice(nullptr);
    EXPECT_TRUE(device.m_returned.load());
}

TEST(InMemoryLink, CutStopsBothDirections)
{
    CMemoryLink link;
    CRecordingDevice device;
    link.AttachDevice(&device);
    CCountingUser user;
    link.m_pUser = &user;
    link.SetBaudRate(19200);
    const Bytes data = B("xyz");
    link.SendToProgram(data.data(), 3);
    // Waiting for the notification makes sure that the three bytes have arrived before the cut, so
    // the later read of 0 proves that the cut discarded them.
    ASSERT_TRUE(WaitFor([&] { return user.m_calls.load() == 1; }));

    // A read waiting without a time-out is released by the cut.
    link.SetReadTimeout(-1);
    // Starts at -1 so that a read which never stored its result can't pass for the expected 0.
    std::atomic<int> blockedRead{-1};
    std::thread reader([&] {
        BYTE buffer[16];
        // Three bytes are buffered and 16 are asked for, so without a time-out this waits. The cut
        // makes it return 0, not the 3 bytes that had come.
        blockedRead = link.Read(buffer, 16);
    });
    // Gives the reader time to block. Should it start late, the result is still 0, because a read
    // on a cut link returns 0 as well.
    std::this_thread::sleep_for(10ms);
    link.Cut();
    reader.join();
    EXPECT_EQ(blockedRead.load(), 0);

    EXPECT_TRUE(link.IsCut());
    Bytes got;
    EXPECT_EQ(ReadAll(link, got, 3), 0); // what was buffered is gone too
    EXPECT_EQ(link.BytesAvailable(), 0);
    EXPECT_EQ(link.Write(data.data(), 3), 0);
    EXPECT_EQ(link.SetBaudRate(115200), 0);
    // A refused rate change reports 0, but the last accepted rate stays readable after the cut.
    EXPECT_EQ(link.LineRate(), 19200);
    EXPECT_FALSE(link.SendToProgram(data.data(), 3));

    // Give the delivery thread a chance to (wrongly) deliver anything.
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(device.HeardSoFar().empty());
    EXPECT_EQ(user.m_calls.load(), 1);
    link.AttachDevice(nullptr);
}

// A personality without a suffix echoes at both rates tried, while one with "@rate" ignores bytes
// sent at another rate. Silence can't be waited for directly, so the cases without an echo send a
// marker at the right rate and check what comes back first.
TEST(VirtualDevice, AnswersOnlyAtTheRateItSpeaks)
{
    struct Case
    {
        const char* personality;
        int lineRate;
        bool echoed;
    };
    const Case cases[] = {
        {"echo", 19200, true},         {"echo", 115200, true},      {"echo@115200", 115200, true},
        {"echo@115200", 19200, false}, {"echo@19200", 9600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.personality) + " at " + std::to_string(c.lineRate));
        CMemoryLink link;
        link.SetReadTimeout(-1);
        auto personality = MakePersonality(c.personality);
        ASSERT_NE(personality, nullptr);
        // Declared after the link, so it is destroyed before the link it refers to.
        CVirtualDevice device(link, std::move(personality));
        link.SetBaudRate(c.lineRate);
        const Bytes probe = B("probe");
        ASSERT_EQ(link.Write(probe.data(), 5), 5);
        if (c.echoed) {
            Bytes got;
            EXPECT_EQ(ReadAll(link, got, 5), 5);
            EXPECT_EQ(got, probe);
        } else {
            // A write afterwards at the device's rate is answered alone: the probe was lost.
            link.SetBaudRate(device.Personality().BaudRate());
            const Bytes marker = B("m");
            link.Write(marker.data(), 1);
            Bytes got;
            // Bytes keep their order, so an echoed probe would deliver its "p" here ahead of the
            // marker. Reading "m" first shows that the probe got no answer.
            EXPECT_EQ(ReadAll(link, got, 1), 1);
            EXPECT_EQ(got, marker);
            link.SetReadTimeout(0);
            EXPECT_EQ(link.BytesAvailable(), 0);
        }
    }
}

// The rate after "@" must be a complete, positive number: missing digits, letters, a minus sign
// and trailing text each give a null pointer.
TEST(VirtualDevice, UnknownPersonalitiesAreRefused)
{
    for (const char* name : {"", "nonesuch", "echo@", "echo@fast", "echo@-1", "echo@19200x"}) {
        EXPECT_EQ(MakePersonality(name), nullptr) << name;
    }
}

} // namespace
