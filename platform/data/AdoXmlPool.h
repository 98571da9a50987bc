#pragma once
// AdoXmlPool: the one pool of threads that read the slices of a large
// document (AdoXmlStream) and write the rows of a large one (AdoXmlWriter),
// and how many of its threads one document uses at once: the pool's, one a
// core (QThread::idealThreadCount(), at least 1), unless SetReadThreads
// (AdoXml.h) chose another count.

class QThreadPool;

namespace AdoXml {

QThreadPool& DocumentPool();

} // namespace AdoXml
