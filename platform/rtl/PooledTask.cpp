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
    bool Done = false;
};

class TPooledTask::TRunnable final : public QRunnable {
public:
    explicit TRunnable(std::shared_ptr<TState> state) : FState(std::move(state)) {}

    void run() override {
        { const std::lock_guard<std::mutex> taken(gHandOver); }
        FState->Work();
        const std::function<void()> afterEnd = std::move(FState->AfterEnd);
        {
            const std::lock_guard<std::mutex> lock(FState->Lock);
            FState->Done = true;
        }
        FState->Ended.notify_all();
        if (afterEnd)
            afterEnd();
    }

private:
    std::shared_ptr<TState> FState;
};

TPooledTask::TPooledTask(QThreadPool& pool, std::function<void()> work,
                         std::function<void()> afterEnd)
    : FState(std::make_shared<TState>()) {
    FState->Work = std::move(work);
    FState->AfterEnd = std::move(afterEnd);
    const std::lock_guard<std::mutex> handOver(gHandOver);
    pool.start(new TRunnable(FState));
}

TPooledTask::~TPooledTask() {
    Wait();
}

void TPooledTask::Wait() {
    std::unique_lock<std::mutex> lock(FState->Lock);
    FState->Ended.wait(lock, [this] { return FState->Done; });
}

bool TPooledTask::WaitFor(int milliseconds) {
    std::unique_lock<std::mutex> lock(FState->Lock);
    return FState->Ended.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [this] { return FState->Done; });
}
