#pragma once
// A person's window closes on SIGTERM, SIGINT and SIGHUP as it does on its
// close box: the session that ends or a Ctrl+C in the terminal lets the
// window run its close and keep what the person chose, instead of the
// process dying with it.
//
// The handlers only write a byte to a socket pair (the one thing a signal
// handler may safely do); a QSocketNotifier on the other end runs `onSignal`
// in the event loop once Listen was called; a signal that arrives before
// waits in the socket until then. The signals are unblocked when the handlers
// are in place, so one that was pending (blocked by the parent) arrives
// then. When the object goes the handlers stay and drop what comes: the
// process is ending by then. Where no socket pair can be made, the signals
// keep their default action.

#include <QObject>
#include <functional>

class QSocketNotifier;

class TTerminationSignals : public QObject {
public:
    explicit TTerminationSignals(std::function<void()> onSignal);
    ~TTerminationSignals() override;
    // From now on the event loop runs `onSignal` for each signal, and at once
    // for those that came before.
    void Listen();
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

private:
    void Drain();

    std::function<void()> FOnSignal;
    QSocketNotifier* FNotifier = nullptr;
};
