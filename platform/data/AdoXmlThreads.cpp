// How many threads of the work pool (rtl/WorkPool.h) one document reads and
// writes its rows on at once: the pool's, one a core, unless SetReadThreads
// (AdoXml.h) chose another count.
#include <QThreadPool>
#include <algorithm>
#include <atomic>

#include "AdoXml.h"
#include "rtl/WorkPool.h"

namespace AdoXml {

namespace {

// The threads set by SetReadThreads; 0: the pool's.
std::atomic<int> gThreads{0};

} // namespace

void SetReadThreads(int count) {
    gThreads = std::max(0, count);
}

int ReadThreads() {
    const int count = gThreads;
    return count > 0 ? count : WorkPool().maxThreadCount();
}

} // namespace AdoXml
