/*
 * Gives tests a character device to open and runs steps that might block under a time limit.
 */
#include "FileKinds.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>

QString DeviceNode(const QString& folder) {
    const QString node = QDir(folder).filePath(QStringLiteral("zero-device"));
    const QByteArray name = QFile::encodeName(node);
    struct stat st {};
    // Device 1,5 is Linux's zero device. Creating a node usually needs privileges; the stat branch
    // also accepts a character device already there from an earlier call.
    if (::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 5)) == 0 ||
        (::stat(name.constData(), &st) == 0 && S_ISCHR(st.st_mode)))
        return node;
    return QStringLiteral("/dev/zero");
}

void Bounded(const std::string& what, const std::function<void()>& work) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread worker([&] {
        work();
        done.set_value();
    });
    if (finished.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        std::fprintf(stderr, "%s did not finish: it hangs\n", what.c_str());
        // A stuck thread cannot be joined, and leaving the function with it unjoined would call
        // std::terminate, so the process ends here without running destructors.
        std::_Exit(1);
    }
    worker.join();
}
