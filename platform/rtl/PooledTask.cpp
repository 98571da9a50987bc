#include "PooledTask.h"

#include <QRunnable>
#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

// Held by the starting thread while it makes and starts a task, and taken
// first by every task.
std::mutex gHandOver;

} // namespace

struct TPooledTask::TState {
    std::function<void()> Work, AfterEnd;
    std::mutex Lock;
    std::condition_variable Ended;
    QThreadPool* Pool = nullptr;
    // The pool's runnable while it may still be queued: the pool deletes it
    // after it ran, never before it set Started (under Lock).
    TRunnable* Runnable = nullptr;
    bool Started = false;
    bool Done = false;
    bool Refused = false; // TryStart found no free thread
};

class TPooledTask::TRunnable final : public QRunnable {
public:
    explicit TRunnable(std::shared_ptr<TState> state) : FState(std::move(state)) {}

    void run() override {
        { const std::lock_guard<std::mutex> taken(gHandOver); }
        // Once Started is set this object may be deleted by a waiter that
        // took it back: only the local state is used from there on.
        const std::shared_ptr<TState> state = FState;
        {
            const std::lock_guard<std::mutex> lock(state->Lock);
            state->Started = true;
        }
        state->Work();
        const std::function<void()> afterEnd = std::move(state->AfterEnd);
        {
            const std::lock_guard<std::mutex> lock(state->Lock);
            state->Done = true;
        }
        state->Ended.notify_all();
        if (afterEnd)
            afterEnd();
    }

private:
    std::shared_ptr<TState> FState;
};

TPooledTask::TPooledTask(QThreadPool& pool, std::function<void()> work,
                         std::function<void()> afterEnd)
    : TPooledTask(pool, std::move(work), std::move(afterEnd), true) {}

TPooledTask::TPooledTask(QThreadPool& pool, std::function<void()> work,
                         std::function<void()> afterEnd, bool queue)
    : FState(std::make_shared<TState>()) {
    FState->Work = std::move(work);
    FState->AfterEnd = std::move(afterEnd);
    FState->Pool = &pool;
    const std::lock_guard<std::mutex> handOver(gHandOver);
    auto* const runnable = new TRunnable(FState);
    if (queue) {
        FState->Runnable = runnable;
        pool.start(runnable);
    } else if (pool.tryStart(runnable)) {
        // Never taken back: it holds a thread already (see TryStart).
    } else {
        // Not started: the pool left it to us, and there is nothing to wait for.
        delete runnable;
        FState->Refused = true;
        FState->Done = true;
    }
}

std::unique_ptr<TPooledTask> TPooledTask::TryStart(QThreadPool& pool, std::function<void()> work) {
    std::unique_ptr<TPooledTask> task(new TPooledTask(pool, std::move(work), {}, false));
    if (task->FState->Refused)
        return nullptr;
    return task;
}

TPooledTask::~TPooledTask() {
    Wait();
}

void TPooledTask::Wait() {
    std::unique_lock<std::mutex> lock(FState->Lock);
    // While Started is unset (Lock held) the runnable is not deleted, so the
    // pool is asked about a live object, never a reused address.
    if (!FState->Started && FState->Runnable && FState->Pool->tryTake(FState->Runnable)) {
        // Taken out of the queue: it is ours now, whatever its autoDelete.
        const std::unique_ptr<TRunnable> taken(FState->Runnable);
        FState->Runnable = nullptr;
        lock.unlock();
        taken->run();
        return;
    }
    FState->Ended.wait(lock, [this] { return FState->Done; });
}

bool TPooledTask::WaitFor(int milliseconds) {
    std::unique_lock<std::mutex> lock(FState->Lock);
    return FState->Ended.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [this] { return FState->Done; });
}
