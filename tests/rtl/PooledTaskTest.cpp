// TPooledTask: the work runs on the pool's thread, its end is seen by
// WaitFor/Wait only once the work and everything it wrote are done, the
// after-end call runs once the end is signalled, and the destructor waits.
// A wait takes back work still queued, so a task waiting for another on a
// pool whose threads are all busy ends; TryStart starts only on a free
// thread.
#include <gtest/gtest.h>

#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/PooledTask.h"

namespace {

TEST(PooledTask, TheEndIsSeenOnlyAfterTheWorkAndWhatItWrote) {
    QThreadPool pool;
    std::atomic<bool> release{false};
    std::vector<int> written; // plain data, handed back through the end
    QThread* ranOn = nullptr;
    std::atomic<bool> endSeenBeforeAfterEnd{false};
    std::unique_ptr<TPooledTask> task;
    task = std::make_unique<TPooledTask>(
        pool,
        [&] {
            ranOn = QThread::currentThread();
            while (!release.load())
                QThread::yieldCurrentThread();
            written.assign(1000, 7);
        },
        [&] { endSeenBeforeAfterEnd = task->WaitFor(0); });
    EXPECT_FALSE(task->WaitFor(0));
    EXPECT_FALSE(task->WaitFor(20));
    release = true;
    EXPECT_TRUE(task->WaitFor(60000));
    EXPECT_NE(ranOn, QThread::currentThread());
    ASSERT_EQ(written.size(), 1000u);
    EXPECT_EQ(written.back(), 7);
    pool.waitForDone();
    EXPECT_TRUE(endSeenBeforeAfterEnd.load());
}

TEST(PooledTask, TheDestructorWaitsForTheWork) {
    QThreadPool pool;
    std::atomic<int> done{0};
    // Work long enough that a destructor not waiting would see it unfinished.
    const auto work = [&] {
        volatile std::uint64_t sum = 0;
        for (std::uint64_t i = 0; i < 20000000; ++i)
            sum = sum + i;
        ++done;
    };
    { const TPooledTask first(pool, work), second(pool, work); }
    EXPECT_EQ(done.load(), 2);
}

TEST(PooledTask, AWaitTakesBackWorkNoThreadIsFreeFor) {
    // One thread, busy with a task that waits for a second one queued behind it.
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QThread* outerOn = nullptr;
    QThread* innerOn = nullptr;
    std::vector<int> written; // plain data, written by the inner work
    std::atomic<bool> afterEnd{false};
    TPooledTask outer(pool, [&] {
        outerOn = QThread::currentThread();
        TPooledTask inner(
            pool,
            [&] {
                innerOn = QThread::currentThread();
                written.assign(1000, 3);
            },
            [&] { afterEnd = true; });
        inner.Wait();
        EXPECT_TRUE(afterEnd.load());
        ASSERT_EQ(written.size(), 1000u);
        EXPECT_EQ(written.back(), 3);
    });
    const bool ended = outer.WaitFor(60000);
    if (!ended)
        pool.setMaxThreadCount(2); // lets the queued work start: the test ends
    EXPECT_TRUE(ended);
    outer.Wait();
    EXPECT_EQ(innerOn, outerOn);
}

TEST(PooledTask, TryStartRunsOnlyOnAFreeThread) {
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    std::atomic<bool> release{false};
    const TPooledTask busy(pool, [&] {
        while (!release.load())
            QThread::yieldCurrentThread();
    });
    std::atomic<int> ran{0};
    // The one thread is busy: refused, and the work never runs.
    EXPECT_EQ(TPooledTask::TryStart(pool, [&] { ++ran; }), nullptr);
    release = true;
    EXPECT_TRUE(pool.waitForDone(60000));
    EXPECT_EQ(ran.load(), 0);
    QThread* ranOn = nullptr;
    const std::unique_ptr<TPooledTask> started =
        TPooledTask::TryStart(pool, [&] { ranOn = QThread::currentThread(), ++ran; });
    ASSERT_NE(started, nullptr);
    started->Wait();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_NE(ranOn, QThread::currentThread());
}

} // namespace
