#pragma once

#include "data/DbError.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace data {

class Connection;
class Session;
struct CallJob;

// A call on its way to the server while the event loop goes on (Connection's ...Async calls).
// Its answer comes back as a queued call, never inside another event's handling: on success the
// caller's function runs first, then finished() is emitted either way. It is a child of the
// caller's context object: once that is gone nothing comes back.
class PendingCall : public QObject
{
    Q_OBJECT
public:
    ~PendingCall() override;

    // What the call is (the procedure's name, or the unit's), for the log.
    const QString &what() const { return m_what; }
    // Whether the call stores something.
    bool commits() const { return m_commits; }
    bool isFinished() const { return m_finished; }
    // Once finished: the failure, empty on success. A cancelled call ends with Kind::Cancelled.
    const std::optional<DbError> &error() const { return m_error; }

    // Asks for the call to stop. One not begun never runs; a running one is stopped on the server
    // and its unit rolled back, so nothing of it is stored. One the server has finished already
    // keeps its answer: what was stored is reported as stored.
    void cancel();
    bool isCancelling() const { return m_cancel->load(); }
    // Waits here for the answer, within the call's deadline, and hands it over at once: for code
    // that cannot go on without it (a getter that needs every row of a list).
    void finishNow();

signals:
    void finished();

private:
    friend class Connection;
    PendingCall(Connection *connection, const QString &what, bool commits, QObject *context);
    void start(std::shared_ptr<Session> session, std::shared_ptr<CallJob> task, qint64 deadlineMs,
               std::function<void()> deliver);
    // Called when the link's thread is done with the job, or when the deadline gave it up.
    void answered();
    void finish(std::optional<DbError> error);

    QPointer<Connection> m_connection;
    QString m_what;
    bool m_commits = false;
    std::shared_ptr<Session> m_session;
    std::shared_ptr<CallJob> m_task;
    std::function<void()> m_deliver;
    // Seen by the job between the calls of a unit.
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    QTimer m_timer;
    qint64 m_deadlineMs = 0;
    int m_phase = 0; // 1: the server asked to stop at the deadline, 2: the link closed, 3: given up
    bool m_finished = false;
    std::optional<DbError> m_error;
};

} // namespace data
