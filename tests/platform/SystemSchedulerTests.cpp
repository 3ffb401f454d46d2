/*
 * Runs the real scheduler with real threads: jobs handed to a serial queue report back through
 * shared variables, and a semaphore tells the test thread when to look at them. Waits for a job
 * are bounded at 30, so a lost job fails the test instead of hanging it.
 */
#include "platform/SystemScheduler.h"
#include "platform/ThreadName.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

#include <atomic>
#include <mutex>

using namespace tav::platform;

TEST(SystemScheduler, SerialQueuesRunInOrderOnANamedThreadOfTheirOwn)
{
    SystemScheduler scheduler;
    // Linux keeps at most 15 characters of a thread name, so this one of 17 is seen below as "TAV
    // emitter que".
    auto queue = scheduler.makeSerialQueue(QStringLiteral("TAV emitter queue"));
    auto done = scheduler.makeSemaphore();
    std::mutex mutex;
    QStringList seen;
    const auto note = [&](const QString& entry) {
        std::lock_guard lock(mutex);
        seen.append(entry);
    };
    // The later timer is set up first; the queue keeps time order, then hand-over order.
    queue->asyncAfter(0.002, [&] {
        note(QStringLiteral("timer"));
        done->signal();
    });
    queue->async([&] { note(QStringLiteral("first ") + currentThreadName()); });
    queue->async([&] { note(QStringLiteral("current %1").arg(queue->isCurrent())); });
    ASSERT_TRUE(done->wait(30));
    // The list is read without the lock: the timer job appends last and signals afterwards, so
    // nothing writes to it any more.
    EXPECT_EQ(seen,
        (QStringList{
            QStringLiteral("first TAV emitter que"), QStringLiteral("current 1"), QStringLiteral("timer")}));
    EXPECT_FALSE(queue->isCurrent());
    // The earlier wait used up the single signal, so a wait of zero returns false at once.
    EXPECT_FALSE(done->wait(0));
    EXPECT_GT(scheduler.clock().uptime(), 0.0);
}

TEST(SystemScheduler, TheMainQueueIsTheQtEventLoop)
{
    SystemScheduler scheduler;
    auto main = scheduler.mainQueue();
    std::atomic<bool> ran = false;
    std::atomic<bool> offMain = true;
    auto queue = scheduler.makeSerialQueue(QStringLiteral("worker"));
    auto handedOver = scheduler.makeSemaphore();
    queue->async([&] {
        offMain = !main->isCurrent();
        // This is posted before the signal, so the job is already pending when the test thread
        // wakes.
        main->async([&] { ran = main->isCurrent(); });
        handedOver->signal();
    });
    ASSERT_TRUE(handedOver->wait(30));
    EXPECT_TRUE(offMain);
    // The test thread has not yet returned to the event loop, so the job must still be waiting;
    // processEvents then runs it on this thread.
    EXPECT_FALSE(ran);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}
