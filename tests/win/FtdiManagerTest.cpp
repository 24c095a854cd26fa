// Tests of the FTDI cable manager and cable link, against our stand-in ftd2xx.dll.
#include "Quillon/link/win32/FtdiManager.h"
#include "Quillon/link/win32/FtdiSerialInterface.h"
#include "core/support/SlowListener.h"
#include "core/support/WaitFor.h"
#include "win/support/StandInCableTest.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::wstring>;

using testsupport::WaitFor;

// Counts notifications and keeps the id of the thread that delivered the latest one. Both fields
// are atomic because the manager's event thread writes them while the test thread polls.
class CSignalUser : public ISerialInterfaceUser
{
public:
    void OnDataAvailable() override
    {
        // The thread id is stored before the count goes up, so a test that has seen m_calls above
        // zero also reads a valid m_thread.
        m_thread = GetCurrentThreadId();
        ++m_calls;
    }
    void OnSpareEvent() override {}

    std::atomic<int> m_calls{0};
    std::atomic<DWORD> m_thread{0};
};

class FtdiManagerTest : public CStandInCableTest
{
protected:
    static std::string Text(const BYTE* data, int size)
    {
        return std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    }

    int WriteText(ISerialInterface& link, const std::string& text)
    {
        return link.Write(reinterpret_cast<const BYTE*>(text.data()),
                          static_cast<int>(text.size()));
    }

    // Trims the buffer to the count that Read returns: a read of 16 that delivers 5 bytes gives a
    // string of 5, and a read that delivers nothing gives "".
    std::string ReadText(ISerialInterface& link, int size)
    {
        std::vector<BYTE> buffer(static_cast<size_t>(size));
        return Text(buffer.data(), link.Read(buffer.data(), size));
    }
};

TEST_F(FtdiManagerTest, NoCableListsNothing)
{
    CFtdiManager& manager = Manager("");
    EXPECT_EQ(manager.ListDevices(), 0);
    EXPECT_TRUE(manager.m_descriptions.empty());
    EXPECT_TRUE(manager.m_serialNumbers.empty());
    EXPECT_EQ(manager.m_openIndex, -1);
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(FtdiManagerTest, ListingNamesUnreadableTextsAndKeepsWithinTheBuffer)
{
    const std::string longDescription(70, 'D');
    const std::string fullSerial(64, 'S'); // fills the buffer with no room for an ending
    // The first cable is ordinary; the others lack a description, lack a serial number, or
    // overfill the buffers. The comma after \xE9 matters: a hex escape runs on over any hex digit
    // that follows.
    const std::string settings = "cable=Talvenex USB,TX0001,echo\n"
                                 "cable=Hidden,TX0002,none,no-description\n"
                                 "cable=Caf\xE9,TX0003,none,no-serial\n"
                                 "cable=" +
                                 longDescription + "," + fullSerial + ",none";
    CFtdiManager& manager = Manager(settings.c_str());
    EXPECT_EQ(manager.ListDevices(), 4);
    const Texts descriptions(manager.m_descriptions.begin(), manager.m_descriptions.end());
    const Texts serials(manager.m_serialNumbers.begin(), manager.m_serialNumbers.end());
    EXPECT_EQ(descriptions,
              (Texts{L"Talvenex USB", L"Unknown", L"Caf\u00E9", std::wstring(64, L'D')}));
    // An unreadable serial number becomes an empty text, unlike an unreadable description, which
    // becomes "Unknown". The 64-character serial must come through whole although no terminator
    // fits.
    EXPECT_EQ(serials, (Texts{L"TX0001", L"TX0002", L"", std::wstring(64, L'S')}));
    EXPECT_EQ(std::wstring(manager.GetDeviceDescription(0)), L"Talvenex USB");
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(FtdiManagerTest, OpenRunsTheSequenceAndASecondOpenKeepsTheFirstCable)
{
    CFtdiManager& manager = Manager("cable=A,1,echo;cable=B,2,echo");
    ASSERT_TRUE(manager.Open(0));
    EXPECT_EQ(manager.m_openIndex, 0);
    for (const char* step :
         {"FT_Open", "FT_ResetDevice", "FT_SetDataCharacteristics", "FT_SetFlowControl", "FT_Purge",
          "FT_SetTimeouts", "FT_SetEventNotification"}) {
        EXPECT_EQ(m_stub.Calls(step), 1u) << step;
    }
    EXPECT_EQ(m_stub.Calls("FT_SetBaudRate"), 2u); // in the sequence and once more by Open

    // True here means that a cable is open, not that cable 1 is: the index stays 0 and the library
    // gets no second FT_Open.
    EXPECT_TRUE(manager.OpenDevice(1));
    EXPECT_EQ(manager.m_openIndex, 0);
    EXPECT_EQ(m_stub.Calls("FT_Open"), 1u);
    EXPECT_EQ(m_stub.Calls("FT_OpenEx"), 0u);
    EXPECT_EQ(m_stub.Calls("FT_SetBreakOff"), 0u);
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(FtdiManagerTest, FailedOpenLeavesTheManagerClosedAndTheNextOpenStartsAgain)
{
    struct Case
    {
        const char* fault;
        const char* failingCall;
        unsigned closes; // per attempt
    };
    // Each fault hits one step of the opening sequence. Only a failed FT_Open leaves no handle to
    // close; after a later failure the attempt has to end with one FT_Close.
    const Case cases[] = {
        {"open-fails", "FT_Open", 0},
        {"fail=FT_ResetDevice", "FT_ResetDevice", 1},
        {"fail=FT_SetBaudRate", "FT_SetBaudRate", 1},
        {"fail=FT_SetDataCharacteristics", "FT_SetDataCharacteristics", 1},
        {"fail=FT_SetFlowControl", "FT_SetFlowControl", 1},
        {"fail=FT_Purge", "FT_Purge", 1},
        {"fail=FT_SetTimeouts", "FT_SetTimeouts", 1},
        {"fail=FT_SetEventNotification", "FT_SetEventNotification", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const std::string settings = std::string("cable=A,1,echo,") + c.fault;
        CFtdiManager& manager = Manager(settings.c_str());
        EXPECT_FALSE(manager.Open(0));
        EXPECT_EQ(manager.m_openIndex, -1);
        EXPECT_FALSE(manager.Open(0));
        EXPECT_EQ(manager.m_openIndex, -1);
        // Both attempts began at FT_Open and got as far: the first one released the cable.
        EXPECT_EQ(m_stub.Calls("FT_Open"), 2u);
        // For FT_SetBaudRate the total of 2 also shows that a failure ends the attempt at once: a
        // successful open calls it twice, so one call per attempt means the second was never
        // reached.
        EXPECT_EQ(m_stub.Calls(c.failingCall), 2u);
        EXPECT_EQ(m_stub.Calls("FT_Close"), 2 * c.closes);
        EXPECT_TRUE(TakeMessages().empty());
    }
}

TEST_F(FtdiManagerTest, SetBaudRateCallsTheLibraryOnlyForAnOpenCableAndAPositiveRate)
{
    CFtdiManager& manager = Manager("cable=A,1,echo@115200");
    ASSERT_TRUE(manager.Open(0));
    CFtdiSerialInterface link(&manager);
    const unsigned before = m_stub.Calls("FT_SetBaudRate");
    EXPECT_EQ(link.SetBaudRate(0), 0);
    EXPECT_EQ(link.SetBaudRate(-115200), 0);
    EXPECT_EQ(m_stub.Calls("FT_SetBaudRate"), before);
    EXPECT_EQ(link.SetBaudRate(115200), 115200);
    EXPECT_EQ(m_stub.Calls("FT_SetBaudRate"), before + 1);

    // The link outlives the close and keeps its manager, so the same positive rate that worked
    // above must now give 0 without reaching the library.
    manager.Close();
    EXPECT_EQ(link.SetBaudRate(115200), 0);
    EXPECT_EQ(m_stub.Calls("FT_SetBaudRate"), before + 1);
}

TEST_F(FtdiManagerTest, BytesComeBackWithANotificationOnTheEventThread)
{
    CFtdiManager& manager = Manager("cable=A,1,echo@115200");
    ASSERT_TRUE(manager.Open(0));
    CFtdiSerialInterface link(&manager);
    EXPECT_EQ(link.IsBluetooth(), 0);
    CSignalUser user;
    link.m_pUser = &user;

    // At 19200 the device hears noise and says nothing: the read ends at its time-out.
    EXPECT_EQ(WriteText(link, "lost"), 4);
    EXPECT_EQ(ReadText(link, 4), "");

    ASSERT_EQ(link.SetBaudRate(115200), 115200);
    EXPECT_EQ(WriteText(link, "hello"), 5);
    // The first notification may arrive before all five bytes are queued, so the count is awaited
    // separately below before anything is read.
    ASSERT_TRUE(WaitFor([&] { return user.m_calls.load() > 0; }));
    EXPECT_NE(user.m_thread.load(), GetCurrentThreadId());
    ASSERT_TRUE(WaitFor([&] { return link.BytesAvailable() == 5; }));
    EXPECT_EQ(ReadText(link, 16), "hello"); // returns at the time-out with what came
    EXPECT_EQ(link.BytesAvailable(), 0);
    // Locals are destroyed in reverse order, so user goes before link while the cable is still
    // open. Without this line the event thread could call a dead listener.
    link.m_pUser = NULL;
}

TEST_F(FtdiManagerTest, WriteThatTheLibraryTakesInTwoCallsReturnsTheFullSize)
{
    // With at most 64 bytes per call, 100 bytes go out as 64 and 36. The digits repeat every ten,
    // so the second call must continue with '4', the digit at offset 64.
    CFtdiManager& manager = Manager("cable=A,1,echo,write-limit=64");
    ASSERT_TRUE(manager.Open(0));
    CFtdiSerialInterface link(&manager);
    std::string data;
    for (int i = 0; i < 100; ++i) {
        data += static_cast<char>('0' + i % 10);
    }
    EXPECT_EQ(WriteText(link, data), 100);
    EXPECT_EQ(m_stub.Calls("FT_Write"), 2u);
    EXPECT_EQ(ReadText(link, 100), data);
}

TEST_F(FtdiManagerTest, WriteGivesUpAfterThreeCallsWithoutProgress)
{
    struct Case
    {
        const char* fault;
        int written;
        unsigned calls;
    };
    const Case cases[] = {
        {"pull-after=40", 40, 1 + 3}, // 40 bytes, then three failing calls
        {"write-limit=0", 0, 3},      // three calls that take nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const std::string settings = std::string("cable=A,1,none,") + c.fault;
        CFtdiManager& manager = Manager(settings.c_str());
        ASSERT_TRUE(manager.Open(0));
        CFtdiSerialInterface link(&manager);
        // The result is the number of bytes that went out, so a cable pulled midway gives 40 of
        // 100 and not 0 or an error value.
        EXPECT_EQ(WriteText(link, std::string(100, 'x')), c.written);
        EXPECT_EQ(m_stub.Calls("FT_Write"), c.calls);
    }

    // A pulled cable reads nothing and raises no notification of its own.
    CFtdiManager& manager = Manager("cable=A,1,echo,pull-after=4");
    ASSERT_TRUE(manager.Open(0));
    CFtdiSerialInterface link(&manager);
    EXPECT_EQ(WriteText(link, "pulled"), 4);
    EXPECT_EQ(ReadText(link, 4), "");
    EXPECT_EQ(link.BytesAvailable(), 0);
    EXPECT_EQ(link.SetBaudRate(115200), 0);
}

TEST_F(FtdiManagerTest, MissingEntryPointIsReportedOnceAtLoadAndOnEachLaterUse)
{
    struct Case
    {
        const char* missing;
        std::function<void(CFtdiManager&)> use;
        Texts shown;
    };
    // Loading resolves the entry points in a fixed order and stops at the first gap, leaving it
    // and the later ones unusable. FT_Purge lies behind FT_ListDevices and FT_Open, so listing
    // still works and opening fails at the purge; FT_Write lies ahead of both, so listing and
    // opening fail as well. Each use of an unusable one adds its own message.
    const Case cases[] = {
        {"FT_Purge",
         [](CFtdiManager& manager) {
             EXPECT_EQ(manager.ListDevices(), 1); // resolved before the gap
             EXPECT_FALSE(manager.Open(0));
             EXPECT_EQ(manager.m_openIndex, -1);
             CFtdiSerialInterface link(&manager);
             EXPECT_EQ(link.BytesAvailable(), 0); // resolved after the gap
         },
         {L"FT_Purge is not valid!", L"FT_GetQueueStatus is not valid!"}},
        {"FT_Write",
         [](CFtdiManager& manager) {
             EXPECT_EQ(manager.ListDevices(), 0);
             EXPECT_FALSE(manager.Open(0));
             CFtdiSerialInterface link(&manager);
             const BYTE data[3] = {1, 2, 3};
             EXPECT_EQ(link.Write(data, 3), 0);
         },
         {L"FT_ListDevices is not valid!", L"FT_Open is not valid!", L"FT_Write is not valid!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        const std::string settings = std::string("cable=A,1,echo;missing=") + c.missing;
        m_manager.reset();
        ASSERT_TRUE(m_stub.Configure(settings.c_str()));
        m_manager = std::make_unique<CFtdiManager>(m_ftdiPrompts);
        const std::string missing = c.missing;
        EXPECT_EQ(TakeMessages(),
                  Texts{L"Error: Can't Find " + std::wstring(missing.begin(), missing.end())});
        c.use(*m_manager);
        EXPECT_EQ(TakeMessages(), c.shown);
        // With FT_Purge missing, the open sequence gets past FT_Open before it stops; with
        // FT_Write missing, FT_Open itself is unresolved and the call never reaches the library.
        EXPECT_EQ(m_stub.Calls("FT_Open"), missing == "FT_Purge" ? 1u : 0u);
    }
}

TEST_F(FtdiManagerTest, BothEventBitsCallModemStatusBeforeRxChar)
{
    // Keeps the order of the calls, which a counter could not. Add runs on the event thread and
    // Calls on the test thread, so both take the mutex, and Calls returns a copy that stays valid
    // after the lock is released.
    class CRecorder : public IFtdiUser
    {
    public:
        void OnRxChar() override { Add("rx"); }
        void OnModemStatus() override { Add("modem"); }
        std::vector<std::string> Calls()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_calls;
        }

    private:
        void Add(const char* call)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.emplace_back(call);
        }
        std::mutex m_mutex;
        std::vector<std::string> m_calls;
    };

    CFtdiManager& manager = Manager("cable=A,1,echo,modem-events");
    ASSERT_TRUE(manager.Open(0));
    CFtdiSerialInterface link(&manager);
    CRecorder recorder;
    // Takes the place of the link, which registered itself as the manager's user when it was
    // built; from here the link only serves for writing.
    manager.m_pUser = &recorder;
    EXPECT_EQ(WriteText(link, "x"), 1);
    ASSERT_TRUE(WaitFor([&] { return recorder.Calls().size() >= 2; }));
    const auto calls = recorder.Calls();
    EXPECT_EQ(calls[0], "modem");
    EXPECT_EQ(calls[1], "rx");
    // The recorder is destroyed before the link and the manager, so the event thread must lose its
    // pointer first.
    manager.m_pUser = nullptr;
}

TEST_F(FtdiManagerTest, DeletingALinkLeavesAnotherUserInPlace)
{
    CFtdiManager& manager = Manager("cable=A,1,echo");
    auto first = std::make_unique<CFtdiSerialInterface>(&manager);
    EXPECT_EQ(manager.m_pUser, static_cast<IFtdiUser*>(first.get()));
    auto second = std::make_unique<CFtdiSerialInterface>(&manager);
    IFtdiUser* current = second.get();
    // The manager knows one user, here the latest link. The older link's destructor may clear that
    // pointer only if it still points to itself.
    first.reset();
    EXPECT_EQ(manager.m_pUser, current);
    second.reset();
    EXPECT_EQ(manager.m_pUser, nullptr);
}

// Clearing the link's listener, or deleting the link, returns only once a notification under way
// on the event thread has returned: the listener (or link) may be deleted right after.
TEST_F(FtdiManagerTest, DetachingWaitsForANotificationUnderWay)
{
    CFtdiManager& manager = Manager("cable=A,1,echo");
    ASSERT_TRUE(manager.Open(0));
    auto link = std::make_unique<CFtdiSerialInterface>(&manager);

    testsupport::SlowListener first;
    link->m_pUser = &first;
    WriteText(*link, "a");
    ASSERT_TRUE(WaitFor([&] { return first.m_inside.load(); }));
    // The assignment itself has to wait for the callback, so m_pUser must not become a plain
    // pointer. The check that follows does not poll, since polling would pass even if the
    // assignment returned too early.
    link->m_pUser = NULL;
    EXPECT_TRUE(first.m_returned.load());

    testsupport::SlowListener second;
    link->m_pUser = &second;
    WriteText(*link, "b");
    ASSERT_TRUE(WaitFor([&] { return second.m_inside.load(); }));
    link.reset();
    EXPECT_TRUE(second.m_returned.load());
    EXPECT_EQ(manager.m_pUser, nullptr);
}

// Closing (by Close or by the destructor) while the event thread is inside an FT_GetStatus that
// takes longer than any wait the manager could have set: the thread ends before the handle is
// closed, so no call is under way when closing returns and none meets the closed handle.
TEST_F(FtdiManagerTest, ClosingWaitsForTheEventThreadBeforeClosingTheHandle)
{
    class CIdleUser : public IFtdiUser
    {
    public:
        void OnRxChar() override {}
        void OnModemStatus() override {}
    };
    // Both functions look up m_manager when they run, so they act on the manager that the loop has
    // just built.
    const struct
    {
        const char* how;
        std::function<void()> close;
    } cases[] = {
        {"Close", [this] { m_manager->Close(); }},
        {"destructor", [this] { m_manager.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        CFtdiManager& manager = Manager("cable=A,1,echo,status-delay=1200");
        ASSERT_TRUE(manager.Open(0));
        CIdleUser user; // with a user, every wake of the thread asks for the status
        manager.m_pUser = &user;
        BYTE byte = 'x';
        DWORD written = 0;
        // Written through the library function directly, because a CFtdiSerialInterface would
        // register itself as the manager's user. The echoed byte wakes the event thread and sends
        // it into the slow FT_GetStatus.
        ASSERT_EQ(manager.m_pWrite(manager.m_hDevice, &byte, 1, &written), FT_OK);
        ASSERT_TRUE(WaitFor([&] { return m_stub.Calls("FT_GetStatus") > 0; }));
        // Without this the case could pass for the wrong reason: a status call that had already
        // ended would leave nothing for closing to wait for.
        ASSERT_EQ(m_stub.Calls("FT_GetStatus@done"), 0u) << "the call must still be under way";

        c.close();
        EXPECT_EQ(m_stub.Calls("FT_Close"), 1u);
        EXPECT_EQ(m_stub.Calls("FT_GetStatus@done"), m_stub.Calls("FT_GetStatus"));
        EXPECT_EQ(m_stub.Calls("FT_GetStatus@closed"), 0u);
        if (m_manager) {
            m_manager->m_pUser = nullptr;
        }
    }
}

TEST_F(FtdiManagerTest, ClosedCableRejectsTheLinkAndAReopenWatchesAgain)
{
    CFtdiManager& manager = Manager("cable=A,1,echo");
    ASSERT_TRUE(manager.Open(0));
    CFtdiSerialInterface link(&manager);
    CSignalUser user;
    // Stays set across the close and the reopen, so the notification at the end shows that the
    // reopened cable finds the same link and listener.
    link.m_pUser = &user;

    manager.Close();
    EXPECT_EQ(manager.m_openIndex, -1);
    EXPECT_EQ(m_stub.Calls("FT_Close"), 1u);
    manager.Close(); // nothing open: nothing happens
    EXPECT_EQ(m_stub.Calls("FT_Close"), 1u);
    EXPECT_EQ(WriteText(link, "abc"), 0);
    EXPECT_EQ(ReadText(link, 3), "");
    EXPECT_EQ(link.BytesAvailable(), 0);

    ASSERT_EQ(manager.ListDevices(), 1);
    ASSERT_TRUE(manager.Open(0));
    EXPECT_EQ(WriteText(link, "abc"), 3);
    // This proves that the reopen started watching again; the read alone would not show it.
    ASSERT_TRUE(WaitFor([&] { return user.m_calls.load() > 0; }));
    EXPECT_EQ(ReadText(link, 3), "abc");
    link.m_pUser = NULL;
    EXPECT_TRUE(TakeMessages().empty());
}

} // namespace
