#include "TerminationSignals.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> Signals{SIGTERM, SIGINT, SIGHUP};

// The write end for the handler; -1 while no object is installed.
volatile std::sig_atomic_t WriteEnd = -1;
int Pair[2] = {-1, -1};

extern "C" void OnTerminationSignal(int) {
    const int saved = errno;
    const char byte = 1;
    if (WriteEnd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(WriteEnd, &byte, 1);
    }
    errno = saved;
}

} // namespace

TTerminationSignals::TTerminationSignals(std::function<void()> onSignal)
    : FOnSignal(std::move(onSignal)) {
    // Without a socket pair the signals keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, Pair) != 0)
        return;
    WriteEnd = Pair[1];
    FNotifier = new QSocketNotifier(Pair[0], QSocketNotifier::Read, this);
    FNotifier->setEnabled(false);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] { Drain(); });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : Signals) {
        ::sigaction(signal, &action, nullptr);
        sigaddset(&set, signal);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

TTerminationSignals::~TTerminationSignals() {
    if (!FNotifier)
        return;
    // The handlers stay: a signal from now on finds no write end and is
    // dropped, since the window it would close is gone and the process is
    // ending (a desktop that repeats its SIGTERM does not cut the exit).
    WriteEnd = -1;
    delete FNotifier;
    ::close(Pair[0]);
    ::close(Pair[1]);
    Pair[0] = Pair[1] = -1;
}

void TTerminationSignals::Listen() {
    if (FNotifier)
        FNotifier->setEnabled(true);
}

void TTerminationSignals::Drain() {
    char bytes[64];
    while (::read(Pair[0], bytes, sizeof bytes) > 0) {
    }
    if (FOnSignal)
        FOnSignal();
}
