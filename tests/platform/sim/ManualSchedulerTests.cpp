/*
 * Pins down the rules of a scheduler whose clock moves only when a test says so. settle runs work
 * that is ready, including work handed on between queues, until all are idle; advance moves the
 * clock from timer to timer and runs what falls due. The main queue runs on the test's thread
 * inside those calls, while other work may run on other threads, hence the atomics, the mutex and
 * the concurrent log. Waits and run loops follow the same clock.
 */
#include "platform/sim/ManualScheduler.h"

#include "support/ConcurrentLog.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>

using namespace tav;
using tav::sim::ManualScheduler;
using tav::test::ConcurrentLog;

TEST(ManualScheduler, TimersFireInTimeOrderAcrossQueuesWithTiesInSetUpOrder)
{
    ManualScheduler scheduler;
    const double start = scheduler.now();
    auto a = scheduler.makeSerialQueue(QStringLiteral("a"));
    auto b = scheduler.makeSerialQueue(QStringLiteral("b"));
    ConcurrentLog log;
    std::atomic<double> seenAt = 0;
    a->asyncAfter(0.2, log.note(QStringLiteral("a 0.2")));
    b->asyncAfter(0.1, log.note(QStringLiteral("b 0.1")));
    scheduler.mainQueue()->asyncAfter(0.1, log.note(QStringLiteral("main 0.1")));
    a->asyncAfter(0.1, log.note(QStringLiteral("a 0.1")));
    b->asyncAfter(0.3, [&] { seenAt = scheduler.clock().uptime(); });
    // A negative delay counts as due at once, so settle runs it without moving the clock.
    a->asyncAfter(-5, log.note(QStringLiteral("a now")));

    scheduler.settle();
    EXPECT_EQ(log.entries(), QStringList{QStringLiteral("a now")});
    scheduler.advance(0.15);
    // Three timers fall due at 0.1 on three queues and run in the order they were set up: b, main,
    // a. Those for 0.2 and 0.3 stay pending.
    EXPECT_EQ(log.entries(),
        (QStringList{QStringLiteral("a now"), QStringLiteral("b 0.1"), QStringLiteral("main 0.1"),
            QStringLiteral("a 0.1")}));
    EXPECT_DOUBLE_EQ(scheduler.now(), start + 0.15);
    EXPECT_EQ(scheduler.pendingTimerCount(), 2);
    scheduler.advance(0.15); // a timer due exactly at the end fires
    // The 0.3 timer runs later but writes to seenAt and not to the log, so a 0.2 is the last
    // entry.
    EXPECT_EQ(log.entries().last(), QStringLiteral("a 0.2"));
    EXPECT_DOUBLE_EQ(seenAt.load(), start + 0.3);
    EXPECT_EQ(scheduler.pendingTimerCount(), 0);
}

TEST(ManualScheduler, AdvanceStepsThroughTimersSetUpWhileItRuns)
{
    ManualScheduler scheduler;
    const double start = scheduler.now();
    auto queue = scheduler.makeSerialQueue(QStringLiteral("ticker"));
    std::mutex mutex;
    QList<double> ticks;
    // Each run sets up the next, so an advance of 0.35 gives ticks at 0.1, 0.2 and 0.3 and leaves
    // the one for 0.4 pending. The queued copies still refer to this variable, which therefore has
    // to outlive them.
    std::function<void()> tick = [&] {
        {
            std::lock_guard lock(mutex);
            ticks.append(scheduler.now() - start);
        }
        queue->asyncAfter(0.1, tick);
    };
    queue->asyncAfter(0.1, tick);
    scheduler.advance(0.35);
    std::lock_guard lock(mutex);
    ASSERT_EQ(ticks.size(), 3);
    EXPECT_NEAR(ticks[0], 0.1, 1e-9);
    EXPECT_NEAR(ticks[2], 0.3, 1e-9);
    queue.reset(); // ends the chain before `tick` goes away
}

TEST(ManualScheduler, SettleDrainsWorkHandedBetweenQueuesAndRunsTheMainQueueOnTheTestThread)
{
    ManualScheduler scheduler;
    auto a = scheduler.makeSerialQueue(QStringLiteral("a"));
    auto b = scheduler.makeSerialQueue(QStringLiteral("b"));
    auto main = scheduler.mainQueue();
    ConcurrentLog log;
    std::atomic<bool> mainRanOnTestThread = false;
    const auto testThread = std::this_thread::get_id();
    a->async([&] {
        // note returns a callable, so inside a task it has to be called; elsewhere the callable
        // itself is queued.
        log.note(QStringLiteral("a"))();
        EXPECT_TRUE(a->isCurrent());
        EXPECT_FALSE(b->isCurrent());
        b->async([&] {
            log.note(QStringLiteral("b"))();
            main->async([&] {
                log.note(QStringLiteral("main"))();
                mainRanOnTestThread = std::this_thread::get_id() == testThread && main->isCurrent();
                a->async(log.note(QStringLiteral("a again")));
            });
        });
    });
    scheduler.settle();
    EXPECT_EQ(log.entries(),
        (QStringList{
            QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("main"), QStringLiteral("a again")}));
    EXPECT_TRUE(mainRanOnTestThread);

    // Without settle the main queue never runs, even when its work is long ready.
    main->async(log.note(QStringLiteral("late")));
    a.reset();
    b.reset();
    // Still the four entries from the first settle.
    EXPECT_EQ(log.entries().size(), 4);
    scheduler.settle();
    EXPECT_EQ(log.entries().last(), QStringLiteral("late"));
}

TEST(ManualScheduler, WaitsTimeOutOnlyWhenTheClockPassesTheirLimit)
{
    ManualScheduler scheduler;
    auto semaphore = scheduler.makeSemaphore();
    std::atomic<int> answer = -1;
    std::thread waiter([&] { answer = semaphore->wait(2.0) ? 1 : 0; });
    // The wait must have begun before the clock moves. Had it started after the first advance, its
    // limit would lie at 3.999 and the join below would never return.
    scheduler.waitForBlockedWaits(1);
    scheduler.advance(1.999);
    EXPECT_EQ(scheduler.blockedWaitCount(), 1);
    EXPECT_EQ(answer, -1);
    // 1.999 + 0.001 reaches the limit of 2.0 exactly, which is enough to time out.
    scheduler.advance(0.001);
    waiter.join();
    EXPECT_EQ(answer, 0);

    // A signal in time, and one given before the wait, both answer yes; a wait of 0 never blocks.
    std::thread signalled([&] { answer = semaphore->wait(2.0) ? 1 : 0; });
    scheduler.waitForBlockedWaits(1);
    semaphore->signal();
    signalled.join();
    EXPECT_EQ(answer, 1);
    semaphore->signal();
    // The first wait uses up the stored signal, so the second finds none and fails at once.
    EXPECT_TRUE(semaphore->wait(0));
    EXPECT_FALSE(semaphore->wait(0));
}

TEST(ManualScheduler, AQueueWaitingOnASemaphoreCountsAsIdleUntilItsTimeOut)
{
    ManualScheduler scheduler;
    const double start = scheduler.now();
    auto semaphore = scheduler.makeSemaphore();
    auto queue = scheduler.makeSerialQueue(QStringLiteral("waiting"));
    // Starts as true, so that false can only come from the wait timing out.
    std::atomic<bool> signalled = true;
    std::atomic<double> resumedAt = 0;
    queue->async([&] {
        signalled = semaphore->wait(5.0);
        resumedAt = scheduler.now();
    });
    queue->async([] {}); // stuck behind the wait, so the queue stays idle too
    scheduler.settle();
    EXPECT_EQ(scheduler.blockedWaitCount(), 1);
    // advance also waits for the resumed queue to go idle; the values checked below are set by
    // then.
    scheduler.advance(5.0);
    EXPECT_FALSE(signalled);
    EXPECT_DOUBLE_EQ(resumedAt.load(), start + 5.0);
}

TEST(ManualScheduler, ARunLoopStopsAfterItsCurrentTaskAndDropsTheRest)
{
    ManualScheduler scheduler;
    auto loop = scheduler.makeRunLoop();
    ConcurrentLog log;
    auto witness = std::make_shared<int>(0);
    std::weak_ptr<int> dropped = witness;
    loop->async(log.note(QStringLiteral("first")));
    loop->async([&] {
        loop->stop();
        log.note(QStringLiteral("stopping"))();
    });
    // The task takes over the only strong reference, so the weak one expires only if the dropped
    // task is destroyed and not merely skipped.
    loop->async([witness = std::move(witness)] {});
    loop->asyncAfter(1.0, log.note(QStringLiteral("timer")));
    std::thread thread([&] { loop->run(); });
    scheduler.settle();
    thread.join();
    scheduler.advance(1.0);
    EXPECT_EQ(log.entries(), (QStringList{QStringLiteral("first"), QStringLiteral("stopping")}));
    EXPECT_TRUE(dropped.expired());
    // Once stopped, the loop neither keeps new work nor runs again.
    loop->async(log.note(QStringLiteral("after")));
    loop->run(); // returns at once
    EXPECT_EQ(log.entries().size(), 2);
}

TEST(ManualScheduler, ASerialQueueMayBeReleasedByItsOwnTask)
{
    ManualScheduler scheduler;
    auto queue = scheduler.makeSerialQueue(QStringLiteral("self"));
    std::weak_ptr<platform::Queue> weak = queue;
    // The task holds the last reference, so the queue is destroyed from within its own work and
    // must not wait for that work to end. The object is looked up through queue before the
    // argument moves it away.
    queue->async([queue = std::move(queue)]() mutable { queue.reset(); });
    scheduler.settle();
    EXPECT_TRUE(weak.expired());
}
