/*
 * Relays TCP connections from loopback clients to a server port on the same machine, and freezes a
 * connection once a set number of server bytes has passed, leaving its sockets open so that the
 * client meets silence instead of a disconnect. The constructor opens the listener and starts one
 * thread, on which Run accepts clients and moves the bytes of all links. The destructor wakes that
 * thread through a pipe, joins it, and only then closes the descriptors it was polling.
 */
#include "StallingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

struct TLink {
    int Client = -1;
    int Server = -1;
    std::int64_t FromServer = 0;
    bool Stalled = false;
    // A closed link stays in the vector with its sockets shut down; its descriptors are released
    // when Run ends.
    bool Closed = false;
};

// Sends all of `size` bytes; false when the peer went.
bool SendAll(int socket, const char* data, ssize_t size) {
    while (size > 0) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished peer
        // into an error return instead of a SIGPIPE, which by default ends the process.
        const ssize_t sent = ::send(socket, data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

} // namespace

TStallingProxy::TStallingProxy(int serverPort, std::int64_t serverBytes)
    : FServerPort(serverPort), FServerBytes(serverBytes) {
    FListener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port is still zero here, so bind picks a free one and getsockname reads it back.
    if (FListener < 0 || ::bind(FListener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(FListener, 8) != 0 ||
        ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        ::pipe(FWake) != 0)
        return;
    FPort = ntohs(address.sin_port);
    // Started last: after an early return above, the thread is not joinable and the destructor
    // skips the wake-up.
    FThread = std::thread([this] { Run(); });
}

TStallingProxy::~TStallingProxy() {
    if (FThread.joinable()) {
        const char stop = 0;
        [[maybe_unused]] const ssize_t written = ::write(FWake[1], &stop, 1);
        FThread.join();
    }
    for (const int fd : {FListener, FWake[0], FWake[1]})
        if (fd >= 0)
            ::close(fd);
}

void TStallingProxy::Run() {
    std::vector<TLink> links;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        std::vector<pollfd> waits = {{FWake[0], POLLIN, 0}, {FListener, POLLIN, 0}};
        for (const TLink& link : links) {
            // A stalled link reads nothing more from either side (and a
            // negative descriptor is not watched at all).
            const bool watched = !link.Closed && !link.Stalled;
            waits.push_back({watched ? link.Client : -1, POLLIN, 0});
            waits.push_back({watched ? link.Server : -1, POLLIN, 0});
        }
        if (::poll(waits.data(), waits.size(), -1) < 0)
            continue;
        if (waits[0].revents)
            break;
        if (waits[1].revents & POLLIN) {
            TLink link;
            link.Client = ::accept(FListener, nullptr, nullptr);
            link.Server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in server{};
            server.sin_family = AF_INET;
            server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            server.sin_port = htons(static_cast<std::uint16_t>(FServerPort));
            if (link.Client >= 0 && link.Server >= 0 &&
                ::connect(link.Server, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0) {
                links.push_back(link);
            } else {
                for (const int fd : {link.Client, link.Server})
                    if (fd >= 0)
                        ::close(fd);
            }
            // The new link has no entries in waits yet, so poll again before indexing by link.
            continue;
        }
        for (std::size_t i = 0; i < links.size(); ++i) {
            TLink& link = links[i];
            for (const bool fromServer : {false, true}) {
                // Two fixed entries come first, then a client and server pair per link: link 1 has
                // entries 4 and 5.
                const pollfd& wait = waits[2 + 2 * i + (fromServer ? 1 : 0)];
                if (link.Closed || link.Stalled || !(wait.revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                std::size_t want = buffer.size();
                // Caps the read at what the link may still pass: with a limit of 100000, a full
                // read of 65536 leaves at most 34464 for the next.
                if (fromServer)
                    want = static_cast<std::size_t>(
                        std::min<std::int64_t>(want, FServerBytes - link.FromServer));
                const ssize_t got =
                    ::recv(fromServer ? link.Server : link.Client, buffer.data(), want, 0);
                if (got <= 0 ||
                    !SendAll(fromServer ? link.Client : link.Server, buffer.data(), got)) {
                    link.Closed = true;
                    ::shutdown(link.Client, SHUT_RDWR);
                    ::shutdown(link.Server, SHUT_RDWR);
                    continue;
                }
                if (fromServer) {
                    link.FromServer += got;
                    if (link.FromServer >= FServerBytes) {
                        link.Stalled = true;
                        ++FStalled;
                    }
                }
            }
        }
    }
    for (const TLink& link : links) {
        ::close(link.Client);
        ::close(link.Server);
    }
}
