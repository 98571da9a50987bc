#include "WorkPool.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>

QThreadPool& WorkPool() {
    // Never destroyed: tasks may still end while static objects go.
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}
