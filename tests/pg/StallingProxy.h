#pragma once
// A TCP proxy on 127.0.0.1 in front of a server, on a thread of its own:
// it forwards every connection both ways until the server has sent
// `serverBytes` bytes on it; from then on it forwards nothing more on that
// connection and keeps both sockets open, as a proxy or a network path does
// that stops forwarding without closing. Every new connection starts with
// the full allowance again.

#include <atomic>
#include <cstdint>
#include <thread>

class TStallingProxy {
public:
    TStallingProxy(int serverPort, std::int64_t serverBytes);
    ~TStallingProxy();
    TStallingProxy(const TStallingProxy&) = delete;
    TStallingProxy& operator=(const TStallingProxy&) = delete;

    // The port it listens on (0 when it could not listen).
    int Port() const { return FPort; }
    // The connections that reached their allowance.
    int Stalled() const { return FStalled.load(); }

private:
    void Run();

    int FServerPort;
    std::int64_t FServerBytes;
    int FListener = -1;
    int FPort = 0;
    int FWake[2] = {-1, -1};
    std::atomic<int> FStalled{0};
    std::thread FThread;
};
