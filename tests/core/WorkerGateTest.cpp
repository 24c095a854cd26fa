// Tests of the worker gate: Start hands over once the worker holds the gate, Stop wakes the worker
// and returns only after it has ended, and a worker is started again only after a Stop.
#include "Quillon/protocols/WorkerGate.h"
#include "core/support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using testsupport::WaitFor;

// Waits for wake-ups while the gate runs, or returns at once when `oneShot` is set.
struct GatedWork
{
    explicit GatedWork(CWorkerGate::Join join) : gate(join) {}

    static UINT Proc(void* param)
    {
        auto* self = static_cast<GatedWork*>(param);
        CWorkerGate::Hold hold(self->gate);
        ++self->runs;
        while (!self->oneShot && self->gate.IsRunning()) {
            self->waiting = true;
            // Far longer than any test waits: only the Stop's wake-up ends it.
            self->woken = self->gate.WaitForWake(60000);
        }
        self->ended = true; // the gate is let go after this, on return
        return 0;
    }

    CWorkerGate gate;
    bool oneShot = false;
    std::atomic<int> runs{0};
    std::atomic<bool> waiting{false};
    std::atomic<bool> woken{false};
    std::atomic<bool> ended{false};
};

const CWorkerGate::Join kJoins[] = {CWorkerGate::Join::Gate, CWorkerGate::Join::GateAndThread};

TEST(WorkerGateTest, StopWakesTheWorkerAndReturnsOnlyOnceItHasEnded)
{
    for (CWorkerGate::Join join : kJoins) {
        SCOPED_TRACE(join == CWorkerGate::Join::Gate ? "gate" : "gate and thread");
        GatedWork work(join);
        EXPECT_FALSE(work.gate.HasWorker());
        EXPECT_FALSE(work.gate.IsRunning());
        // Odd rounds stop at once: Stop still finds the worker holding the gate and waits for it.
        // Even rounds stop a waiting worker, which only the Stop's wake-up ends.
        for (int round = 1; round <= 20; ++round) {
            work.ended = false;
            work.waiting = false;
            work.woken = false;
            ASSERT_TRUE(work.gate.Start(&GatedWork::Proc, &work));
            EXPECT_TRUE(work.gate.HasWorker());
            EXPECT_TRUE(work.gate.IsRunning());
            const bool waited = round % 2 == 0;
            if (waited) {
                ASSERT_TRUE(WaitFor([&] { return work.waiting.load(); }));
            }
            work.gate.Stop();
            EXPECT_TRUE(work.ended) << "round " << round;
            EXPECT_EQ(work.runs, round);
            if (waited) {
                EXPECT_TRUE(work.woken) << "round " << round;
            }
            EXPECT_FALSE(work.gate.HasWorker());
            EXPECT_FALSE(work.gate.IsRunning());
        }
    }
}

TEST(WorkerGateTest, AWorkerThatEndedByItselfHoldsOffTheNextStartUntilAStop)
{
    for (CWorkerGate::Join join : kJoins) {
        GatedWork work(join);
        work.oneShot = true;
        work.gate.Stop(); // nothing without a worker
        ASSERT_TRUE(work.gate.Start(&GatedWork::Proc, &work));
        ASSERT_TRUE(WaitFor([&] { return work.ended.load(); }));
        EXPECT_TRUE(work.gate.HasWorker());
        EXPECT_FALSE(work.gate.Start(&GatedWork::Proc, &work));
        EXPECT_EQ(work.runs, 1);
        work.gate.Stop();
        EXPECT_FALSE(work.gate.HasWorker());
        EXPECT_FALSE(work.gate.WaitForWake(0)) << "a wake-up left for the next worker";
        work.ended = false;
        ASSERT_TRUE(work.gate.Start(&GatedWork::Proc, &work));
        work.gate.Stop();
        EXPECT_TRUE(work.ended);
        EXPECT_EQ(work.runs, 2);
    }
}

TEST(WorkerGateTest, AWakeUpWaitsForOneWaitUnlessCleared)
{
    CWorkerGate gate;
    gate.Wake();
    EXPECT_TRUE(gate.WaitForWake(0));
    EXPECT_FALSE(gate.WaitForWake(0)) << "auto-reset";
    gate.Wake();
    gate.ClearWake();
    EXPECT_FALSE(gate.WaitForWake(0));
}

} // namespace
