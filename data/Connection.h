#pragma once

#include "data/ConnectionSettings.h"
#include "data/PendingCall.h"
#include "data/ProcCatalogue.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace data {

class Session;
struct CallJob;
class UnitCalls;
struct RemoteToken;

// The call that tells the server who works on a connection: a login lookup with the logged-in
// user's name and password (see Connection::setBinding).
struct Binding
{
    const ProcDef *def = nullptr;
    QVector<QVariant> inputs;

    bool isEmpty() const { return def == nullptr; }
    // An official: registration year, name and full resident number (REGISTED_DIRECTOR_SEL_SEARCH).
    static Binding official(int year, const QString &name, const QString &jumin);
    // A dojang: the head's name and the six-digit password (REGISTED_CENTER_SEL_SEARCH).
    static Binding center(const QString &name, const QString &birth);
    // A member of the association's staff: name and password (the service's own login).
    static Binding staff(const QString &name, const QString &password);
};

// Rows of a result set still on the server (Connection::callHead).
struct PendingRows
{
    quint64 id = 0;
    QString name;
    std::weak_ptr<Session> session;
};

// One attachment to the Firebird database, through the client library's own interface.
//
// Calls run on a thread of the connection's own while the caller waits: the window keeps
// repainting (user input is held back), shows itself busy after half a second, and a call that
// has not answered by the deadline is cancelled and the link reset, so nothing waits forever.
//
// Transactions, chosen for few round trips and no held-back garbage collection:
//  - plain selects run in one long-lived read-only read-committed transaction (Firebird 3 starts
//    it as already committed: it holds back no garbage collection);
//  - writes (and the selects that write, such as the login lookups) run in a read-committed
//    transaction that commits every statement as it succeeds; while open it still holds back the
//    server's garbage collection, so it is closed once the connection has been quiet for a moment
//    and started afresh on a busy connection every few seconds;
//  - a UnitOfWork groups calls into one transaction of its own: all or nothing.
// Writes that meet a concurrent update are retried a few times after a short wait.
//
// A lost or refused connection raises DbError(Kind::Connection) and the next call attaches
// again; after every new attachment the binding call (the caller's login lookup) runs first, so
// the server knows whose data this connection may reach. In Disconnected mode the connection
// detaches after each call.
class Connection : public QObject
{
    Q_OBJECT
public:
    enum class Mode { Persistent, Disconnected };

    struct Rows
    {
        QStringList columns;
        QVector<QVector<QVariant>> rows;
    };

    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    void setSettings(const ConnectionSettings &settings);
    const ConnectionSettings &settings() const { return m_settings; }
    void setMode(Mode mode) { m_mode = mode; }
    Mode mode() const { return m_mode; }

    void open();  // attaches now; nothing happens when already attached
    void close(); // commits pending writes and detaches; an active unit of work is rolled back
    bool isConnected() const;

    // Runs a catalogue procedure with its inputs in catalogue order (an invalid QVariant is
    // sent as null; blobs as QByteArray). Selectable procedures return all their rows.
    Rows call(const ProcDef &def, const QVector<QVariant> &inputs);

    // Like call() for a select, but a long result comes back with only the rows of the first
    // round trip; the rest stays on the server until fetchRest() reads it (one turn per 1,000
    // rows) or dropRest() lets it go. *rest is empty when all rows are there. Inside a unit of
    // work, and when detached between calls, all rows come at once.
    Rows callHead(const ProcDef &def, const QVector<QVariant> &inputs, std::shared_ptr<PendingRows> *rest);
    QVector<QVector<QVariant>> fetchRest(const std::shared_ptr<PendingRows> &rest);
    // Several selects answered together, their rows in the calls' order: one request to the
    // association's service (Firebird takes them one after the other). All rows come at once.
    struct Select
    {
        const ProcDef *def = nullptr;
        QVector<QVariant> inputs;
    };
    QVector<Rows> callSelects(const QVector<Select> &calls);
    // Goes on with from's link and service session (the login window's, once its login found the
    // user): no second handshake and no second login. Only between connections to the same
    // service while neither is in the middle of a call or a unit; false when it could not.
    bool takeOver(Connection &from);
    // From any thread, without waiting; the connection may be gone already.
    static void dropRest(const std::shared_ptr<PendingRows> &rest);
    // Whether a call is waiting for the server (the window may be repainting meanwhile).
    bool isCalling() const { return m_calling > 0; }
    // Runs fn from the event loop once no call of this connection is waiting: work left for
    // after the window has painted must not start inside another call's wait. Nothing runs once
    // context or the connection is gone.
    void afterCalls(QObject *context, std::function<void()> fn, int delayMs = 0);

    // The call that tells the server who is working on this connection; it runs first after
    // every new attachment and must return a row. An empty binding forgets it.
    void setBinding(const Binding &binding);
    bool hasBinding() const { return !m_binding.isEmpty(); }

    // Runs one executable procedure once for every row of inputs, in one statement (one round
    // trip instead of one per row); all or nothing.
    void callMany(const ProcDef &def, const QVector<QVector<QVariant>> &rows);

    // ---- Without waiting: the call goes to the link's thread and its answer comes back to done
    // as a queued call on the event loop (see PendingCall); a failure is in the PendingCall's
    // error() when finished() comes. context owns the PendingCall; once it is gone nothing comes
    // back. Not inside a UnitOfWork.
    PendingCall *callAsync(const ProcDef &def, const QVector<QVariant> &inputs, QObject *context,
                           std::function<void(Rows)> done);
    // Like callHead(): the rest of a long list stays on the server for fetchRestAsync().
    PendingCall *callHeadAsync(const ProcDef &def, const QVector<QVariant> &inputs, QObject *context,
                               std::function<void(Rows, std::shared_ptr<PendingRows>)> done);
    PendingCall *fetchRestAsync(const std::shared_ptr<PendingRows> &rest, QObject *context,
                                std::function<void(QVector<QVector<QVariant>>)> done);
    PendingCall *callSelectsAsync(const QVector<Select> &calls, QObject *context,
                                  std::function<void(QVector<Rows>)> done);
    // A unit of work as one job: body makes its calls on the link's thread, in one transaction
    // that is committed when body returns and rolled back when it throws. After another user's
    // concurrent change the whole unit runs again, so body must be safe to run again; a cancel
    // stops it between calls too.
    PendingCall *workAsync(const QString &what, std::function<void(UnitCalls &)> body, QObject *context,
                           std::function<void()> done);

    // Milliseconds a call may take before it is cancelled (the settings' Timeout by default).
    void setDeadline(int ms) { m_deadlineMs = ms; }
    int deadline() const { return m_deadlineMs; }

    // Commits the pending writes' transaction now instead of after the quiet moment.
    void flush();

    // Told true when a call has been waiting for a while and false when it ends; the
    // application shows a busy cursor. Process-wide.
    static void setBusyHook(std::function<void(bool)> hook);

private:
    friend class UnitOfWork;
    friend class PendingCall;
    void beginWork();
    void endWork(bool commit);

    // A call that takes longer lets the window repaint while it waits; after kBusyAfterMs the
    // application is told to show that it is busy.
    static constexpr int kRepaintAfterMs = 250;
    static constexpr int kBusyAfterMs = 500;
    // At the deadline the server is asked to cancel the call; a server that still works stops it
    // within moments. One that does not answer (frozen, cut off) gets the link closed
    // kCloseAfterMs later, and the call is given up kGiveUpAfterMs after the deadline whatever
    // happens.
    static constexpr int kCloseAfterMs = 500;
    static constexpr int kGiveUpAfterMs = 1500;

    // The selects' inputs checked, their names in *names; throws for one that is no plain select.
    static QVector<Select> checkedSelects(const QVector<Select> &rawCalls, QStringList *names);
    // Throws when no call may start now.
    void checkCanCall() const;
    // Queues job on the link's thread, attaching and binding first when needed.
    std::shared_ptr<CallJob> post(std::function<void(Session &)> job, std::function<void()> notify = {});
    qint64 callDeadlineMs() const;
    DbError timeoutError(const QString &what, bool commits) const;
    // Gives the link up (a unit in progress is then broken).
    void breakLink();
    // Throws the job's failure as the user reads it (or the timeout when it was given up) and
    // renews the link when the failure or a lingering cancel calls for it.
    void conclude(const QString &what, const std::shared_ptr<Session> &s,
                  const std::shared_ptr<CallJob> &task, int phase, bool commits);
    PendingCall *submit(const QString &what, bool commits, QObject *context,
                        std::function<void(Session &, const std::atomic<bool> &cancelled)> job,
                        std::function<void()> deliver);

    // Runs job on the session's thread within the deadline; translates engine errors. commits: the
    // job may make a write lasting (so a timeout leaves the user unsure whether it was saved).
    template <typename Result>
    Result run(const QString &what, std::function<Result(Session &)> job, bool commits = false);
    // The association's service when the settings name one, Firebird otherwise.
    std::shared_ptr<Session> createSession() const;
    std::shared_ptr<Session> session();
    void abandonSession();
    void scheduleFlush();

    std::shared_ptr<Session> m_session;
    // The service's session: kept across links, so one given up after a timeout needs no new login.
    std::shared_ptr<RemoteToken> m_token;
    ConnectionSettings m_settings;
    Mode m_mode = Mode::Persistent;
    int m_deadlineMs = 15000;
    int m_calling = 0;
    int m_pending = 0; // calls made without waiting and not answered yet
    Binding m_binding;
    enum class Work { None, Active, Broken } m_work = Work::None;
    QTimer m_flushTimer;
    // The end of the action under way (CallBudget): its retries share one deadline.
    QDeadlineTimer m_callDeadline{QDeadlineTimer::Forever};
    friend class CallBudget;
};

// The calls of a unit of work submitted as one job (Connection::workAsync), on the link's thread.
class UnitCalls
{
public:
    virtual ~UnitCalls() = default;
    virtual Connection::Rows call(const ProcDef &def, const QVector<QVariant> &inputs) = 0;
    // A procedure of the club's catalogue by its name.
    Connection::Rows call(const QString &procName, const QVector<QVariant> &inputs);
    virtual void callMany(const ProcDef &def, const QVector<QVector<QVariant>> &rows) = 0;
};

// While one lives, the connection's calls share one deadline: an action with its retries (after
// a conflict, on a dead link) ends by it, not each try by a deadline of its own. Nested budgets
// keep the outermost one.
class CallBudget
{
public:
    explicit CallBudget(Connection &connection);
    ~CallBudget();
    // Milliseconds left; the full deadline when no budget is running.
    qint64 remaining() const;

    CallBudget(const CallBudget &) = delete;
    CallBudget &operator=(const CallBudget &) = delete;

private:
    Connection &m_connection;
    bool m_outer = false;
};

// Several calls on one connection as one transaction: commit() makes them durable; leaving the
// scope without commit() rolls all of them back. Units of work do not nest. When the link breaks
// inside a unit, the unit is over: every later call in it fails without running.
class UnitOfWork
{
public:
    explicit UnitOfWork(Connection &connection);
    ~UnitOfWork();
    void commit();

    UnitOfWork(const UnitOfWork &) = delete;
    UnitOfWork &operator=(const UnitOfWork &) = delete;

private:
    Connection &m_connection;
    bool m_done = false;
};

// Runs body inside a unit of work and commits it. When another user's concurrent change gets in
// the way (a lock conflict, an update conflict, a deadlock), the unit is rolled back and body runs
// again after a short, growing wait; after the last attempt DbError(Kind::Conflict) tells the
// user to try again later. body must be safe to run again (it re-reads what it needs).
void runInUnit(Connection &connection, const std::function<void()> &body, int attempts = 5);

// Shuts the database client library down and joins every link's thread before the program exits
// (no call may follow).
void shutdownClientLibrary();
// The program is ending: every link closes at once, a waiting call returns as failed and no new
// call starts. From any thread.
void endAllCalls();
bool allCallsEnded();

} // namespace data
