// Events, re-entrant locks, the workers' thread gate, CWinThread and the counter.
#include "framework/core/Sync.h"
#include "framework/core/Thread.h"

#if defined(_WIN32)
#include <windows.h> // after the core headers here and before them in StringTest: both orders build
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Polls `condition` until it holds or a generous deadline passes.
template <typename Condition>
bool Eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Whether another thread can take `lock` at once (and gives it back if so).
bool OtherThreadCanTake(CSyncObject& lock)
{
    bool taken = false;
    std::thread other([&] {
        taken = lock.Lock(0);
        if (taken) {
            lock.Unlock();
        }
    });
    other.join();
    return taken;
}

} // namespace

TEST(CEventTest, AutoResetReleasesOneWaitPerSet)
{
    CEvent event;
    std::atomic<int> released{0};
    auto waiter = [&] {
        if (event.Lock(10000)) {
            ++released;
        }
    };
    std::jthread a(waiter), b(waiter); // joined even when an assertion ends the test

    event.SetEvent();
    ASSERT_TRUE(Eventually([&] { return released == 1; }));
    EXPECT_FALSE(event.Lock(0)); // that release used the set up
    event.SetEvent();
    ASSERT_TRUE(Eventually([&] { return released == 2; }));

    // A set with nobody waiting is kept for the next wait, and for that one only.
    event.SetEvent();
    EXPECT_TRUE(event.Lock(0));
    EXPECT_FALSE(event.Lock(0));
    CEvent initiallySet(true);
    EXPECT_TRUE(initiallySet.Lock(0));
    EXPECT_FALSE(initiallySet.Lock(0));
}

TEST(CEventTest, AWaitTimesOutNoEarlierThanAsked)
{
    CEvent event;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.Lock(60));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

TEST(CEventTest, ManualResetReleasesEveryWaitUntilReset)
{
    CEvent event(false, true);
    std::atomic<int> released{0};
    std::vector<std::jthread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            if (event.Lock(10000)) {
                ++released;
            }
        });
    }
    event.SetEvent();
    ASSERT_TRUE(Eventually([&] { return released == 4; }));
    EXPECT_TRUE(event.Lock(0));
    EXPECT_TRUE(event.Lock(0));
    event.ResetEvent();
    EXPECT_FALSE(event.Lock(0));
}

template <typename Lock>
class ReentrantLockTest : public ::testing::Test
{};
using ReentrantLockTypes = ::testing::Types<CMutex, CCriticalSection>;
TYPED_TEST_SUITE(ReentrantLockTest, ReentrantLockTypes);

TYPED_TEST(ReentrantLockTest, TheOwnerTakesItAgainAndOthersWaitForTheLastRelease)
{
    TypeParam lock;
    ASSERT_TRUE(lock.Lock());
    {
        CSingleLock again(&lock);
        EXPECT_TRUE(again.Lock(1000));
        EXPECT_TRUE(again.IsLocked());
        EXPECT_FALSE(OtherThreadCanTake(lock));
    }
    EXPECT_FALSE(OtherThreadCanTake(lock)); // one release of two

    // Only the owner may release it.
    bool releasedByOther = true;
    std::thread other([&] { releasedByOther = lock.Unlock(); });
    other.join();
    EXPECT_FALSE(releasedByOther);
    EXPECT_FALSE(OtherThreadCanTake(lock));

    EXPECT_TRUE(lock.Unlock());
    EXPECT_TRUE(OtherThreadCanTake(lock));
    EXPECT_FALSE(lock.Unlock());
}

TEST(CMutexTest, OwnedAtCreationOnlyWhenAsked)
{
    CMutex unowned;
    EXPECT_TRUE(OtherThreadCanTake(unowned));
    CMutex owned(true);
    EXPECT_FALSE(OtherThreadCanTake(owned));
    EXPECT_TRUE(owned.Unlock());
}

namespace {

// A worker as the drivers have it: running flag, auto-reset wake event, thread gate.
struct GatedWorker
{
    CCriticalSection gate;
    CEvent wake;
    CEvent started;
    std::atomic<bool> running{false};
    std::atomic<bool> ended{false};

    static UINT Proc(void* param)
    {
        auto* self = static_cast<GatedWorker*>(param);
        CSingleLock hold(&self->gate, true);
        self->started.SetEvent();
        while (self->running) {
            self->wake.Lock(100);
        }
        self->ended = true; // the gate is released after this, on return
        return 0;
    }
};

} // namespace

TEST(ThreadGateTest, TheOwnerGetsTheGateBackOnlyAfterTheWorkerHasEnded)
{
    GatedWorker worker;
    ASSERT_TRUE(worker.gate.Lock()); // the owner holds the gate from construction

    // Start: release the gate just before starting the worker, which takes it for its life.
    worker.running = true;
    ASSERT_TRUE(worker.gate.Unlock());
    ASSERT_NE(nullptr, AfxBeginThread(&GatedWorker::Proc, &worker));
    ASSERT_TRUE(worker.started.Lock(10000));
    EXPECT_FALSE(worker.gate.Lock(0));

    // Stop: clear the flag, wake the worker, take the gate: a join.
    worker.running = false;
    worker.wake.SetEvent();
    ASSERT_TRUE(worker.gate.Lock(20000));
    EXPECT_TRUE(worker.ended);
    // The gate stays held by the owner; destroying it held is allowed.
}

TEST(CWinThreadTest, ASuspendedThreadCanBeAwaitedAndDeletedByItsOwner)
{
    std::atomic<bool> ran{false};
    CWinThread* thread = AfxBeginThread(
        [](void* flag) -> UINT {
            static_cast<std::atomic<bool>*>(flag)->store(true);
            return 42;
        },
        &ran, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(nullptr, thread);
    thread->m_bAutoDelete = false;

    UINT code = 0;
    EXPECT_FALSE(thread->Wait(20));
    EXPECT_FALSE(ran);
    EXPECT_FALSE(thread->GetExitCode(code));

    EXPECT_EQ(1u, thread->ResumeThread());
    ASSERT_TRUE(thread->Wait(20000));
    EXPECT_TRUE(ran);
    ASSERT_TRUE(thread->GetExitCode(code));
    EXPECT_EQ(42u, code);
    EXPECT_EQ(0u, thread->ResumeThread());
    delete thread;
}

TEST(CounterTest, FrequencyMatchesTheCounter)
{
    const std::int64_t frequency = QueryPerfFrequency();
    ASSERT_GT(frequency, 0);
    const std::int64_t before = QueryPerfCounter();
    Sleep(0);
    Sleep(20);
    const std::int64_t elapsedMs = (QueryPerfCounter() - before) * 1000 / frequency;
    EXPECT_GE(elapsedMs, 15);
    EXPECT_LT(elapsedMs, 60000);
}
