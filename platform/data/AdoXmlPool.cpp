/*
 * Keeps one shared thread pool and an atomic count that overrides its size for readers of
 * ReadThreads, without changing the pool's own maximum.
 */
#include "AdoXmlPool.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>

#include "AdoXml.h"

namespace AdoXml {

namespace {

// The threads set by SetReadThreads; 0: the pool's.
std::atomic<int> gThreads{0};

} // namespace

QThreadPool& DocumentPool() {
    // Created once on first use and never deleted, so exit runs no pool destructor.
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}

void SetReadThreads(int count) {
    gThreads = std::max(0, count);
}

int ReadThreads() {
    const int count = gThreads;
    return count > 0 ? count : DocumentPool().maxThreadCount();
}

} // namespace AdoXml
