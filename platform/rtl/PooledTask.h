#pragma once
// A piece of work run on a Qt thread pool, and its end. Qt's pool hands a
// task to its thread, and QSemaphore signals, through futexes of their own,
// which ThreadSanitizer does not see; here both the start and the end go
// through std::mutex as well, so that every tool sees what the starting
// thread wrote come before the work, and what the work wrote come before
// the return of Wait.

#include <functional>
#include <memory>

class QThreadPool;

class TPooledTask {
public:
    // Starts `work` on `pool`. `afterEnd`, when given, runs on the pool's
    // thread once the end is signalled (to wake an event loop, say).
    TPooledTask(QThreadPool& pool, std::function<void()> work, std::function<void()> afterEnd = {});
    // Waits for the end: the work may use what the starting thread holds.
    ~TPooledTask();
    TPooledTask(const TPooledTask&) = delete;
    TPooledTask& operator=(const TPooledTask&) = delete;

    // Waits for the end.
    void Wait();
    // Waits at most `milliseconds` (0: looks only); true when the work ended.
    bool WaitFor(int milliseconds);

private:
    struct TState;
    class TRunnable;
    std::shared_ptr<TState> FState;
};
