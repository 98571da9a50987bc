#pragma once
// Helpers of the file-rule tests: a device node to aim at, and a bound on a
// step that could hang (an open() of a FIFO, a read of /dev/zero).

#include <QString>
#include <functional>
#include <string>

// A character device like /dev/zero for a test to aim at: a node of the
// test's own ("zero-device") in `folder` where the system lets it make one
// (then nothing of the system's is at stake, even for a writer gone wrong),
// else /dev/zero itself.
QString DeviceNode(const QString& folder);

// Runs `work` on a thread of its own: one that does not finish within 20 s
// ends the test program with a message naming `what` instead of waiting for
// ever.
void Bounded(const std::string& what, const std::function<void()>& work);
