#include "load/AddressRelay.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace load {

namespace {

// Converts host-order values to network order; a port of 0 lets the kernel pick the port when the
// socket is bound.
sockaddr_in at(quint32 host, quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(host);
    return a;
}

constexpr quint32 kLoopback = 0x7f000001; // 127.0.0.1

// 127.1.0.1, 127.1.0.2, ...: every address of 127/8 is this machine's own.
quint32 sourceOf(int client)
{
    return 0x7f010000u | (quint32(client / 250) << 8) | quint32(client % 250 + 1);
}

// Loops because send may write only part of the buffer and interrupted calls are retried.
// MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE. Any error or a
// zero-byte send returns false.
bool sendAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, std::size_t(size), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

} // namespace

AddressRelay::AddressRelay(quint16 servicePort, int clients) : m_servicePort(servicePort)
{
    // The pipe only wakes the acceptor's poll from the destructor; on failure no listener is
    // opened, no thread starts, and error() is non-empty.
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("pipe: %1").arg(errno);
        return;
    }
    // Stops at the first client whose listener cannot be set up, so the lists then hold only the
    // earlier clients and no acceptor runs; an index past them gives port 0 and an empty source
    // address.
    for (int i = 0; i < clients; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = at(kLoopback, 0);
        socklen_t len = sizeof a;
        // getsockname reads the kernel-chosen port back into a, which is why a is passed with its
        // length.
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
            m_error = QStringLiteral("cannot listen on 127.0.0.1 for client %1 (errno %2)").arg(i).arg(errno);
            if (fd >= 0)
                ::close(fd);
            return;
        }
        // The three lists stay in step: index i of each belongs to client i, which acceptLoop
        // relies on when it maps a listener back to its client.
        m_listeners << fd;
        m_ports << ntohs(a.sin_port);
        char text[INET_ADDRSTRLEN];
        // sourceOf returns host order, so htonl is needed before inet_ntop.
        const in_addr source{htonl(sourceOf(i))};
        m_sources << QString::fromLatin1(::inet_ntop(AF_INET, &source, text, sizeof text));
    }
    // Started last so the thread sees the complete listener list; it never starts when any setup
    // step failed.
    m_acceptor = std::thread([this] { acceptLoop(); });
}

AddressRelay::~AddressRelay()
{
    // Set before the wake byte so the acceptor sees it once poll returns; link threads notice it
    // within their 200 ms poll timeout.
    m_stop = true;
    if (m_wake[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
    }
    if (m_acceptor.joinable())
        m_acceptor.join();
    // The acceptor is already joined, so no link can be added after the swap; the lock is still
    // taken because the vector was written under it.
    std::vector<std::thread> links;
    {
        std::lock_guard lock(m_mutex);
        links.swap(m_links);
    }
    for (std::thread &t : links)
        t.join();
    // Listeners are closed only after every thread that polled them has ended.
    for (int fd : std::as_const(m_listeners))
        ::close(fd);
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

QString AddressRelay::listenAddress(int client) const
{
    // An unknown client index gives port 0.
    return QStringLiteral("127.0.0.1:%1").arg(m_ports.value(client));
}

QString AddressRelay::clientAddress(int client) const
{
    return m_sources.value(client);
}

void AddressRelay::acceptLoop()
{
    std::vector<pollfd> fds;
    // Slot 0 is the wake pipe, so slot i (for i ≥ 1) is the listener of client i - 1.
    fds.push_back({m_wake[0], POLLIN, 0});
    for (int fd : std::as_const(m_listeners))
        fds.push_back({fd, POLLIN, 0});
    while (!m_stop) {
        // Only an error other than EINTR ends the loop early; after a wake the loop checks m_stop
        // again.
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            return;
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            // A failed accept is skipped so one bad connection does not stop the other listeners.
            const int down = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (down < 0)
                continue;
            const int client = int(i - 1);
            std::lock_guard lock(m_mutex);
            // The link thread owns down and closes it. Threads are joined only in the destructor,
            // so m_links grows by one per accepted connection while the relay lives.
            m_links.emplace_back([this, down, client] { carry(down, client); });
        }
    }
}

// One link: the client's side (down) and the service's (up), until either ends or the run does.
void AddressRelay::carry(int down, int client)
{
    // Binding to the client's loopback address before connecting is what makes the service see
    // this client's address; port 0 lets the kernel pick the local port.
    const int up = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in source = at(sourceOf(client), 0);
    const sockaddr_in service = at(kLoopback, m_servicePort);
    // A service that is down refuses at once, and so does the relay to the client.
    const bool linked = up >= 0 &&
                        ::bind(up, reinterpret_cast<const sockaddr *>(&source), sizeof source) == 0 &&
                        ::connect(up, reinterpret_cast<const sockaddr *>(&service), sizeof service) == 0;
    // If socket, bind or connect failed, down is closed before any byte passes, so the client sees
    // its connection end at once.
    if (linked) {
        const int one = 1;
        ::setsockopt(up, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::setsockopt(down, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Index 0 is the client side and index 1 the service side, so 1 - side is always the other
        // socket.
        pollfd fds[2] = {{down, POLLIN, 0}, {up, POLLIN, 0}};
        char buffer[64 * 1024];
        bool open = true;
        while (open && !m_stop) {
            // The 200 ms timeout bounds how long a link takes to notice m_stop.
            const int ready = ::poll(fds, 2, 200);
            if (ready < 0 && errno != EINTR)
                break;
            for (int side = 0; side < 2 && open && ready > 0; ++side) {
                // Hang-up and error also lead to recv, which then returns 0 or -1 and ends the
                // link.
                if (!(fds[side].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t got = ::recv(fds[side].fd, buffer, sizeof buffer, 0);
                if (got < 0 && errno == EINTR)
                    continue;
                // An orderly close (recv returns 0), a recv error or a failed send to the other
                // side ends the link, and both sockets are closed below.
                open = got > 0 && sendAll(fds[1 - side].fd, buffer, got);
            }
        }
    }
    if (up >= 0)
        ::close(up);
    ::close(down);
}

} // namespace load
