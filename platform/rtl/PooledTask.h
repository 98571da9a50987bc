#pragma once
// A piece of work run on a Qt thread pool, and its end. Qt's pool hands a
// task to its thread, and QSemaphore signals, through futexes of their own,
// which ThreadSanitizer does not see; here both the start and the end go
// through std::mutex as well, so that every tool sees what the starting
// thread wrote come before the work, and what the work wrote come before
// the return of Wait.
//
// Wait never depends on a free thread: work still queued in the pool is
// taken back and run on the waiting thread. So a task may itself wait for
// others on the same pool, whatever its size.

#include <functional>
#include <memory>

class QThreadPool;

class TPooledTask {
public:
    // Starts `work` on `pool` (queued while every thread is busy).
    // `afterEnd`, when given, runs once the end is signalled, on the thread
    // that ran the work (to wake an event loop, say).
    TPooledTask(QThreadPool& pool, std::function<void()> work, std::function<void()> afterEnd = {});
    // Starts `work` on a thread of `pool` that is free now; none (and no
    // work run): null. For work that waits on its starter, which must never
    // sit queued behind other work nor be taken back.
    static std::unique_ptr<TPooledTask> TryStart(QThreadPool& pool, std::function<void()> work);
    // Waits for the end: the work may use what the starting thread holds.
    ~TPooledTask();
    TPooledTask(const TPooledTask&) = delete;
    TPooledTask& operator=(const TPooledTask&) = delete;

    // Waits for the end; work not yet started runs here and now.
    void Wait();
    // Waits at most `milliseconds` (0: looks only) for the work to end on
    // the pool; true when it ended.
    bool WaitFor(int milliseconds);

private:
    struct TState;
    class TRunnable;
    TPooledTask(QThreadPool& pool, std::function<void()> work, std::function<void()> afterEnd,
                bool queue);
    std::shared_ptr<TState> FState;
};
