/*
 * Checks how an EventThreadOwner orders, refuses and times the work it is given, with a
 * ManualScheduler in place of real time. The tests hand closures over with enqueue or
 * performAsync, then call settle to let queued work run or advance to move the virtual clock.
 * Results come back through a ConcurrentLog or atomics, because the closures run on another
 * thread, and are read once the scheduler has settled.
 */
#include "TAV/engine/EventThreadOwner.h"

#include "platform/ThreadName.h"
#include "platform/sim/ManualScheduler.h"

#include "support/ConcurrentLog.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <cmath>
#include <future>
#include <mutex>

using namespace tav;
using tav::sim::ManualScheduler;
using tav::test::ConcurrentLog;

namespace {

// The public engine calls' way of asking the event thread: hand over the work, then wait at most
// two seconds for it.
bool askWithinTwoSeconds(ManualScheduler& scheduler, EventThreadOwner& owner)
{
    // Captured by value, so the closure shares ownership of what it signals: after a timeout the
    // task may still run, long after this function has returned.
    auto answered = scheduler.makeSemaphore();
    if (!owner.enqueue([answered] { answered->signal(); }))
        return false;
    return answered->wait(2.0);
}

} // namespace

TEST(EventThreadOwner, RunsWorkInOrderOnItsOwnThreadRightAfterCreation)
{
    ManualScheduler scheduler;
    EventThreadOwner owner(scheduler);
    ConcurrentLog log;
    std::atomic<bool> onThread = false;
    std::atomic<bool> named = false;
    ASSERT_TRUE(owner.enqueue(log.note(QStringLiteral("first"))));
    owner.enqueue([&] {
        onThread = owner.isCurrentThread() && owner.runLoop()->isCurrent();
        // Just the first 15 characters are compared, so currentThreadName must give back no more
        // than that of a longer name.
        named = platform::currentThreadName() == QString::fromLatin1(EventThreadOwner::threadName).left(15);
    });
    owner.performAsync(log.note(QStringLiteral("second")));
    scheduler.settle();
    EXPECT_EQ(log.entries(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_TRUE(onThread);
    EXPECT_TRUE(named);
    EXPECT_FALSE(owner.isCurrentThread());
    EXPECT_TRUE(owner.threadMarker().contains(QStringLiteral(".tav.event-thread.")));
}

TEST(EventThreadOwner, PerformAsyncOnItsThreadRunsAfterTheCurrentTaskNeverInside)
{
    ManualScheduler scheduler;
    EventThreadOwner owner(scheduler);
    ConcurrentLog log;
    // Held at a gate, so both tasks below are queued before the first one runs.
    auto gate = scheduler.makeSemaphore();
    owner.enqueue([gate] { gate->wait(INFINITY); });
    // The nested performAsync goes to the back of the queue, behind the task that was already
    // waiting, which gives the order: callback ends, queued before, deferred.
    owner.enqueue([&] {
        owner.performAsync(log.note(QStringLiteral("deferred")));
        // note returns a closure; the trailing call runs it on the spot instead of queueing it.
        log.note(QStringLiteral("callback ends"))();
    });
    owner.enqueue(log.note(QStringLiteral("queued before")));
    gate->signal();
    scheduler.settle();
    EXPECT_EQ(log.entries(),
        (QStringList{
            QStringLiteral("callback ends"), QStringLiteral("queued before"), QStringLiteral("deferred")}));
}

TEST(EventThreadOwner, IsCurrentOnlyOnItsOwnThreadNotOnAnotherOwners)
{
    ManualScheduler scheduler;
    EventThreadOwner first(scheduler);
    EventThreadOwner second(scheduler);
    EXPECT_NE(first.threadMarker(), second.threadMarker());
    std::atomic<int> seen = -1;
    // Packs both answers into one number: 1 means current for second alone, 10 for first alone, 11
    // for both, and -1 that the task never ran.
    second.enqueue([&] { seen = int(first.isCurrentThread()) * 10 + int(second.isCurrentThread()); });
    scheduler.settle();
    EXPECT_EQ(seen, 1);
}

TEST(EventThreadOwner, StopRunsWhatWasHandedOverThenRefusesEverythingOnce)
{
    ManualScheduler scheduler;
    EventThreadOwner owner(scheduler);
    ConcurrentLog log;
    // The single strong reference moves into the closure refused below, so an expired weak pointer
    // proves that the closure was destroyed and not kept in some queue.
    auto witness = std::make_shared<int>(0);
    std::weak_ptr<int> refused = witness;
    owner.enqueue(log.note(QStringLiteral("before stop")));
    owner.enqueue([&] {
        // Stopping from inside a task must not cut that task short: "stopping" is still logged
        // after it.
        owner.stop();
        owner.performAsync(log.note(QStringLiteral("after the stop block"))); // dropped with the loop
        log.note(QStringLiteral("stopping"))();
    });
    scheduler.settle();
    EXPECT_FALSE(owner.enqueue([witness = std::move(witness)] {}));
    EXPECT_TRUE(refused.expired());
    owner.performAsync(log.note(QStringLiteral("refused")));
    owner.stop();
    scheduler.settle();
    EXPECT_EQ(log.entries(), (QStringList{QStringLiteral("before stop"), QStringLiteral("stopping")}));
    // Nothing advances the clock here, so the answer has to come from the refused enqueue and not
    // from a timeout.
    EXPECT_FALSE(askWithinTwoSeconds(scheduler, owner));
}

TEST(EventThreadOwner, TimersOfItsRunLoopFireOnlyAsTheVirtualClockAdvances)
{
    ManualScheduler scheduler;
    EventThreadOwner owner(scheduler);
    ConcurrentLog log;
    owner.runLoop()->asyncAfter(1.0, log.note(QStringLiteral("timeout")));
    scheduler.advance(0.999);
    EXPECT_TRUE(log.entries().isEmpty());
    scheduler.advance(0.001);
    EXPECT_EQ(log.entries(), QStringList{QStringLiteral("timeout")});
}

TEST(EventThreadOwner, ACallerWaitingOnAStalledThreadAnswersOnceTheClockPassesTwoSeconds)
{
    ManualScheduler scheduler;
    EventThreadOwner owner(scheduler);
    // A stall the scheduler knows of: the thread waits on one of its semaphores.
    auto gate = scheduler.makeSemaphore();
    owner.enqueue([gate] { gate->wait(INFINITY); });
    auto answer = std::async(std::launch::async, [&] { return askWithinTwoSeconds(scheduler, owner); });
    // The two waits are the event thread at the gate and the caller in its two-second wait. If the
    // clock moved before the caller had begun to wait, its deadline would fall later than 1.9 +
    // 0.1.
    scheduler.waitForBlockedWaits(2);
    scheduler.advance(1.9);
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    scheduler.advance(0.1);
    EXPECT_FALSE(answer.get());
    gate->signal();
    scheduler.settle();
    EXPECT_TRUE(askWithinTwoSeconds(scheduler, owner));
}

TEST(EventThreadOwner, MayBeDestroyedOnItsOwnThread)
{
    ManualScheduler scheduler;
    auto owner = std::make_unique<EventThreadOwner>(scheduler);
    ConcurrentLog log;
    EventThreadOwner* raw = owner.get();
    // A shared_ptr keeps the closure copyable, which a captured unique_ptr would not. The closure
    // holds the last reference, so the reset destroys the owner in the middle of its own task.
    raw->enqueue([owner = std::shared_ptr<EventThreadOwner>(std::move(owner)), &log]() mutable {
        owner.reset();
        log.note(QStringLiteral("still running after the owner is gone"))();
    });
    scheduler.settle();
    EXPECT_EQ(log.entries().size(), 1);
}
