#pragma once
// WorkPool: the process's one pool of threads, one a core
// (QThread::idealThreadCount(), at least 1). Every piece of work run off its
// caller's thread runs here, as a TPooledTask (PooledTask.h), so that a
// waiting thread can take back what has not started and no wait depends on
// a free thread.

class QThreadPool;

QThreadPool& WorkPool();
