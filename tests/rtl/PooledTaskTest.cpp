// TPooledTask: the work runs on the pool's thread, its end is seen by
// WaitFor/Wait only once the work and everything it wrote are done, the
// after-end call runs once the end is signalled, and the destructor waits.
#include <gtest/gtest.h>

#include <QThread>
#include <QThreadPool>
#include <atomic>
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

} // namespace
