#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace load {

// Lets each client of a load run reach the service from a loopback address of its own
// (127.1.x.y), as clubs reach it from their own addresses: the service keeps a limited number of
// sessions per address, and its log names the address of every login. Each client gets a port on
// 127.0.0.1; every link accepted there is carried to the service's port from the client's address.
// Bytes pass unchanged (TLS stays end to end); a link that ends on one side is closed on the other.
class AddressRelay
{
public:
    AddressRelay(quint16 servicePort, int clients);
    ~AddressRelay();
    AddressRelay(const AddressRelay &) = delete;
    AddressRelay &operator=(const AddressRelay &) = delete;

    // Empty when every port listens; otherwise why not.
    QString error() const { return m_error; }
    // Where client i connects ("127.0.0.1:PORT") and the address the service sees it from.
    QString listenAddress(int client) const;
    QString clientAddress(int client) const;

private:
    void acceptLoop();
    void carry(int downstream, int client);

    quint16 m_servicePort;
    QVector<int> m_listeners;
    QVector<quint16> m_ports;
    QStringList m_sources;
    QString m_error;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_links; // under m_mutex
};

} // namespace load
