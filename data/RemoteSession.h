#pragma once

#include "data/Session.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace grpc {
class ClientContext;
class Status;
template <class R> class ClientReader;
} // namespace grpc

namespace vorn::gate::v1 {
class Failure;
class Part;
} // namespace vorn::gate::v1

namespace data {

// The session the association's service issued at a login. Owned by the Connection, so it
// outlives a link abandoned after a timeout: the next link of the same connection goes on with
// it (sessions live in the service's database; a restarted service still knows them).
struct RemoteToken
{
    std::mutex m;
    std::string token;
};

// The server exception a call fails with when the service no longer knows the session: the
// Connection logs in again with its binding and runs the call once more.
inline constexpr char kSessionExpired[] = "VORN_SESSION_EXPIRED";

// The staff's login (Binding::staff): NAME, PASSWORD in, one row with ID when the service
// accepted it, none when it refused. Only the service answers it.
const ProcDef &staffLoginProc();

// A link to the association's service (gRPC over TLS). The catalogue's procedures run there;
// Firebird's transactions stay on the service's side: plain calls commit by themselves, and a
// unit of work is collected here and sent as one request at its commit.
class RemoteSession final : public Session
{
public:
    RemoteSession(ConnectionSettings settings, std::shared_ptr<RemoteToken> token);
    ~RemoteSession() override;

    void cancel(Cancel how) override;
    bool attached() const override;

    void attach() override;
    bool needsBinding() const override;
    bool alive() override;
    // headOnly: a long result returns with its first batch; the rest stays in the service's
    // stream for fetchRest(). Inside a unit an executable call is only collected and returns no
    // rows; a select after collected calls is refused (their writes are not made yet).
    Connection::Rows call(const ProcDef &def, const QVector<QVariant> &inputs, Tra kind,
                          bool headOnly = false, quint64 *tail = nullptr) override;
    void callMany(const ProcDef &def, const QVector<QVector<QVariant>> &rows, Tra kind) override;
    // One unit of selects: one request, committed by the service.
    QVector<Connection::Rows> callSelects(const QVector<Connection::Select> &calls) override;
    QVector<QVector<QVariant>> fetchRest(quint64 id) override;
    void dropRest(quint64 id) override;
    void endTransaction(Tra kind, bool commit) override;
    bool hasTransaction(Tra kind) const override;
    void drop(bool graceful) override;

private:
    struct Link;
    struct Buffered
    {
        ProcDef def;
        QVector<QVariant> inputs;
    };
    class Running;

    Link &link();
    void prepare(grpc::ClientContext &ctx, int ms = 0) const;
    void keepToken(const std::string &token);
    std::string token() const;
    void clearToken();
    // Throws the DbError a failed gRPC status stands for (forgetting a session the service no
    // longer knows).
    [[noreturn]] void raise(const grpc::Status &status);
    // The end of a streamed answer: its status and failure thrown, the session it carries kept.
    void settle(const grpc::Status &status, const std::string &token, const vorn::gate::v1::Failure &failure);
    // tail: set, when the result is longer than one batch, to the rest's number for fetchRest().
    Connection::Rows run(const ProcDef &def, const QVector<QVariant> &inputs, quint64 *tail = nullptr);
    void dropRests();
    Connection::Rows loginStaff(const QVector<QVariant> &inputs);
    // The rows of each call, in order.
    // readOnly: only reads, which may go again once when the link turns out dead.
    std::vector<Connection::Rows> runUnit(const std::vector<Buffered> &calls, bool readOnly = false);
    void connect(int budgetMs);

    const ConnectionSettings m_settings;
    const std::shared_ptr<RemoteToken> m_token;
    std::unique_ptr<Link> m_link; // the session's thread only
    mutable std::mutex m_linkMutex;
    bool m_attached = false; // under m_linkMutex
    std::mutex m_ctxMutex;
    grpc::ClientContext *m_current = nullptr; // the call under way, for cancel()
    bool m_cancelled = false;                 // a cancel came while connecting
    std::vector<Buffered> m_unit;
    // The rests of long results, still in their streams.
    struct Rest
    {
        ProcDef def;
        std::unique_ptr<grpc::ClientContext> ctx;
        std::unique_ptr<grpc::ClientReader<vorn::gate::v1::Part>> reader;
    };
    std::map<quint64, Rest> m_rests;
    quint64 m_lastRest = 0;
};

// gRPC writes its own complaints (a failed handshake, a dropped link) to stderr; this sends them
// to the program's log instead. Once per process is enough; later calls do nothing.
void routeGrpcLog();

// A session on the service the settings name; token carries the login across sessions.
std::shared_ptr<Session> createRemoteSession(const ConnectionSettings &settings,
                                             std::shared_ptr<RemoteToken> token);

} // namespace data
