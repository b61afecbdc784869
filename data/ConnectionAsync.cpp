// The calls a window makes without waiting: each goes to the link's thread as one job and its
// answer comes back as a queued call on the event loop.

#include "common/Log.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/InputCheck.h"
#include "data/Session.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThread>

#include <mutex>

namespace data {

namespace {

// Outside a unit a conflicting statement was undone by the server, so it may simply run again.
template <typename F> auto retryingConflicts(Session &s, F f, int attempts)
{
    // Attempts are counted from 1. With attempts = 4, as callAsync passes, f runs at most four
    // times and the fourth conflict is thrown. Any other kind of error is thrown on its first
    // occurrence.
    for (int attempt = 1;; ++attempt) {
        try {
            return f();
        } catch (...) {
            // Inside catch (...) the session turns whatever was thrown into a DbError, so its kind
            // can be tested whatever the exception's type.
            const DbError e = s.caught();
            if (e.kind() != DbError::Kind::Conflict || attempt >= attempts)
                throw e;
            // The wait grows with each attempt and has a random part, so two clients that collided
            // do not retry in step. Attempt 1 waits 50–149 ms and attempt 3 waits 150–249 ms.
            QThread::msleep(50 * attempt + QRandomGenerator::global()->bounded(100));
        }
    }
}

// The UnitCalls a workAsync body receives. Every call runs on the link's thread inside the
// session's Unit transaction, after a cancel check and input validation. It holds references only,
// so it lives just inside the job that creates it.
class SessionUnitCalls : public UnitCalls
{
public:
    SessionUnitCalls(Session &s, const std::atomic<bool> &cancelled) : m_session(s), m_cancelled(cancelled) {}

    Connection::Rows call(const ProcDef &def, const QVector<QVariant> &inputs) override
    {
        // Checked before every call, so a unit the user cancelled stops at its next statement
        // instead of running to its end.
        checkCancel();
        // Inputs are validated here, on the link's thread, because the body runs there. A refused
        // value throws before anything reaches the server.
        const QVector<QVariant> checked = checkedInputs(def, inputs);
        try {
            return m_session.call(def, checked, Session::Tra::Unit);
        } catch (...) {
            // The body sees what the user would read, to decide on it (a key taken, a conflict).
            DbError e = m_session.caught();
            // The procedure's name travels with the error. workAsync's conflict warning logs it
            // through e.call().
            e.setCall(QLatin1String(def.name));
            throw e;
        }
    }
    void callMany(const ProcDef &def, const QVector<QVector<QVariant>> &rows) override
    {
        // Every row is validated before any chunk is sent, so a bad value in the last row stops
        // the batch before its first chunk reaches the server.
        checkCancel();
        QVector<QVector<QVariant>> checked;
        checked.reserve(rows.size());
        for (const QVector<QVariant> &r : rows)
            checked << checkedInputs(def, r);
        // With 250 rows the server gets three statements of 100, 100 and 50 rows. The Firebird
        // session caches a prepared statement per name and row count, so chunking also limits how
        // many sizes are prepared.
        constexpr int kChunk = 100; // each statement's message well inside the engine's limits
        for (int from = 0; from < checked.size(); from += kChunk) {
            try {
                // mid() stops at the end of the vector, so the last chunk may be shorter.
                m_session.callMany(def, checked.mid(from, kChunk), Session::Tra::Unit);
            } catch (...) {
                DbError e = m_session.caught();
                e.setCall(QLatin1String(def.name));
                throw e;
            }
        }
    }

private:
    void checkCancel() const
    {
        if (m_cancelled)
            throw Session::cancelledError(true);
    }
    Session &m_session;
    // A reference to the PendingCall's shared flag, which the job's lambda keeps alive while this
    // object exists.
    const std::atomic<bool> &m_cancelled;
};

// Where the links' threads post their answers: an object of the event loop's thread that tells
// them, under a lock, when it is gone (the program ending before its links).
class Mailbox : public QObject
{
public:
    // The lock keeps the destructor from running between the instance check and the posting. Once
    // the mailbox is gone, fn is dropped and the answer is never delivered.
    static void post(std::function<void()> fn)
    {
        std::lock_guard lock(mutex());
        if (instance())
            QMetaObject::invokeMethod(instance(), std::move(fn), Qt::QueuedConnection);
    }
    // On the event loop's thread, before the first call.
    static void ensure()
    {
        // Created as a child of the application object, so it is destroyed with it and clears
        // instance(). Without an application object nothing is created and every post is dropped.
        std::lock_guard lock(mutex());
        if (!instance() && QCoreApplication::instance())
            instance() = new Mailbox(QCoreApplication::instance());
    }
    ~Mailbox() override
    {
        // Under the same lock as post(), so no thread posts to a half-destroyed object.
        std::lock_guard lock(mutex());
        instance() = nullptr;
    }

private:
    using QObject::QObject;
    // Function-local statics are initialised once on first use, even when several threads get
    // there together.
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    // Returned by reference so that ensure() and the destructor can set the pointer itself.
    static Mailbox *&instance()
    {
        static Mailbox *box = nullptr;
        return box;
    }
};

} // namespace

Connection::Rows UnitCalls::call(const QString &procName, const QVector<QVariant> &inputs)
{
    const ProcDef *def = findProc(procName);
    // An unknown name is refused as an Input error before anything runs on the server.
    if (!def)
        throw DbError(QStringLiteral("알 수 없는 서버 프로시저입니다: %1").arg(procName),
                      DbError::Kind::Input);
    return call(*def, inputs);
}

// ---------------------------------------------------------------------------------------------

PendingCall::PendingCall(Connection *connection, const QString &what, bool commits, QObject *context)
    : QObject(context), m_connection(connection), m_what(what), m_commits(commits)
{
    // Single-shot and restarted for each phase, so one timer drives the whole escalation after the
    // deadline.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // At the deadline the server is asked to stop; one that does not react gets its link
        // closed, and the call is given up whatever happens.
        if (m_finished || !m_session)
            return;
        // Phases: 0 running, 1 stop asked, 2 link closed, 3 given up. From the deadline, the abort
        // comes after kCloseAfterMs, and answered() is called kGiveUpAfterMs after the deadline.
        ++m_phase;
        if (m_phase == 1) {
            m_session->cancel(Session::Cancel::Raise);
            m_timer.start(Connection::kCloseAfterMs);
        } else if (m_phase == 2) {
            m_session->cancel(Session::Cancel::Abort);
            m_timer.start(Connection::kGiveUpAfterMs - Connection::kCloseAfterMs);
        } else {
            // Phase 3: the job has not reported back, and conclude() is told so through m_phase.
            answered();
        }
    });
}

PendingCall::~PendingCall()
{
    // A read nobody waits for any more need not run; a save goes on, as the user left it.
    if (m_task && !m_finished && !m_commits)
        m_task->skip = true;
}

void PendingCall::start(std::shared_ptr<Session> session, std::shared_ptr<CallJob> task, qint64 deadlineMs,
                        std::function<void()> deliver)
{
    m_session = std::move(session);
    m_task = std::move(task);
    m_deliver = std::move(deliver);
    m_deadlineMs = deadlineMs;
    // QTimer takes an int of milliseconds. A larger deadline is cut to the int maximum, about 24.8
    // days.
    m_timer.start(int(std::min<qint64>(deadlineMs, std::numeric_limits<int>::max())));
}

void PendingCall::cancel()
{
    // exchange makes only the first cancel act. A second one, or one after the answer, returns
    // here.
    if (m_finished || m_cancel->exchange(true))
        return;
    Log::info(QStringLiteral("%1: cancel asked").arg(m_what));
    // A job still queued behind others is not run at all.
    if (m_task)
        m_task->skip = true;
    // Only before the deadline escalation has begun. Once the timer is in phase 1 or 2, it goes on
    // as it is.
    if (m_session && m_phase == 0) {
        m_phase = 1; // counted as a cancel for the link's renewal
        m_session->cancel(Session::Cancel::Raise);
        // Replaces the deadline with the close delay, so the link is aborted if the server ignores
        // the request to stop.
        m_timer.start(Connection::kCloseAfterMs);
    }
}

void PendingCall::finishNow()
{
    if (m_finished || !m_task)
        return;
    const qint64 limit = m_deadlineMs + Connection::kGiveUpAfterMs;
    // Blocks the calling thread until the job ends, at most the deadline plus the give-up time.
    // When the wait runs out, the link is aborted and phase 3 makes conclude() treat the call as
    // given up.
    if (!m_task->wait(int(std::min<qint64>(limit, std::numeric_limits<int>::max())))) {
        m_session->cancel(Session::Cancel::Abort);
        m_phase = 3;
    }
    answered();
}

void PendingCall::answered()
{
    // Both the timer's last phase and the answer posted by the link's thread can arrive here. The
    // first one settles the call, and the other returns.
    if (m_finished)
        return;
    m_timer.stop();
    if (!m_connection) {
        // With the connection gone there is nothing to conclude against, so the call ends with the
        // session's ending error.
        finish(Session::endingError());
        return;
    }
    try {
        // Throws a DbError when the job failed, timed out or was given up, judged from the phase
        // and whether it commits.
        m_connection->conclude(m_what, m_session, m_task, m_phase, m_commits);
    } catch (const DbError &e) {
        // A cancel the server honoured is the user's, not a timeout.
        if (m_cancel->load() && e.kind() == DbError::Kind::Timeout && m_task->wait(0))
            finish(Session::cancelledError(m_commits));
        else
            finish(e);
        return;
    }
    // The job ended despite a cancel. A read's rows are dropped as cancelled, but a write was
    // stored and is still delivered.
    if (m_cancel->load() && !m_commits) {
        finish(Session::cancelledError(false)); // an answer nobody wants now
        return;
    }
    try {
        // The caller's handler runs here on the event loop's thread. A DbError it throws, such as
        // callHeadAsync's refusal, becomes the call's error.
        m_deliver();
    } catch (const DbError &e) {
        finish(e);
        return;
    } catch (const std::exception &e) {
        Log::error(
            QStringLiteral("%1: the answer's handling failed: %2").arg(m_what, QString::fromUtf8(e.what())));
        // The engine's or handler's text goes only to the log. The user sees a generic error of
        // kind Server.
        finish(DbError(QStringLiteral("받은 자료를 처리하지 못했습니다."), DbError::Kind::Server));
        return;
    }
    finish(std::nullopt);
}

void PendingCall::finish(std::optional<DbError> error)
{
    m_finished = true;
    m_error = std::move(error);
    // Releases the handler and the session reference as soon as the call has ended, together with
    // the rows the handler captured.
    m_deliver = nullptr;
    m_session.reset();
    if (m_connection) {
        --m_connection->m_pending;
        // Only a successful write schedules the connection's flush.
        if (!m_error && m_commits)
            m_connection->scheduleFlush();
        // A connection already asked to disconnect closes once its last pending call ends and no
        // synchronous work is under way.
        if (m_connection->m_mode == Connection::Mode::Disconnected && m_connection->m_pending == 0 &&
            m_connection->m_work == Connection::Work::None)
            m_connection->close();
    }
    // Emitted last, so slots connected to finished see the connection's pending count already
    // lowered.
    emit finished();
}

// ---------------------------------------------------------------------------------------------

PendingCall *Connection::submit(const QString &what, bool commits, QObject *context,
                                std::function<void(Session &, const std::atomic<bool> &)> job,
                                std::function<void()> deliver)
{
    // Refused while a synchronous work holds the connection.
    if (m_work != Work::None)
        throw DbError(QStringLiteral("진행 중인 작업 안에서는 기다리지 않는 호출을 할 수 없습니다."),
                      DbError::Kind::Input);
    auto *pending = new PendingCall(this, what, commits, context);
    // Counted before the check, so that the queued finish() below can lower the count again.
    ++m_pending;
    try {
        checkCanCall();
    } catch (const DbError &e) {
        // Told the same way as any answer: later, never inside the caller.
        QMetaObject::invokeMethod(
            pending, [pending, e] { pending->finish(e); }, Qt::QueuedConnection);
        return pending;
    }
    std::shared_ptr<Session> s = session();
    // The PendingCall may be deleted with its context before the answer arrives. The answer is
    // then ignored.
    const QPointer<PendingCall> back(pending);
    // The job keeps its own share of the cancel flag, which outlives a deleted PendingCall.
    const std::shared_ptr<std::atomic<bool>> cancelled = pending->m_cancel;
    // Called here on the event loop's thread, before any answer can be posted.
    Mailbox::ensure();
    // The job runs on the link's thread. The second lambda is called from there when the job ends
    // and hands the answer over to the event loop.
    auto task = post([job = std::move(job), cancelled](Session &self) { job(self, *cancelled); },
                     [back] {
                         Mailbox::post([back] {
                             if (back)
                                 back->answered();
                         });
                     });
    // The deadline counts from here, so time spent waiting behind other jobs on the link counts
    // toward it.
    pending->start(std::move(s), std::move(task), m_deadlineMs, std::move(deliver));
    return pending;
}

PendingCall *Connection::callAsync(const ProcDef &def, const QVector<QVariant> &rawInputs, QObject *context,
                                   std::function<void(Rows)> done)
{
    // Validated before submit, so a refused input throws out of callAsync itself and no
    // PendingCall is made.
    const QVector<QVariant> inputs = checkedInputs(def, rawInputs);
    // An Execute procedure or one flagged Writes runs in the Write transaction and counts as a
    // commit. Such a call is not skipped when its window closes, and it schedules a flush.
    const bool writes = def.kind == ProcKind::Execute || (def.flags & ProcDef::Writes);
    const Session::Tra kind = writes ? Session::Tra::Write : Session::Tra::Read;
    // Shared between the job, which fills it on the link's thread, and the handler, which reads it
    // after the posted answer.
    auto rows = std::make_shared<Rows>();
    return submit(
        QLatin1String(def.name), writes, context,
        [def, inputs, kind, rows](Session &s, const std::atomic<bool> &) {
            *rows = retryingConflicts(
                s, [&] { return s.call(def, inputs, kind); }, 4);
        },
        [rows, done = std::move(done)] { done(std::move(*rows)); });
}

// Reads a list's first rows and returns them at once. When rows remain on the server, the handler
// also gets a PendingRows for fetchRestAsync.
PendingCall *Connection::callHeadAsync(const ProcDef &def, const QVector<QVariant> &rawInputs,
                                       QObject *context,
                                       std::function<void(Rows, std::shared_ptr<PendingRows>)> done)
{
    // Only a plain multi-row read on a Persistent link may leave rows on the server. Anything else
    // runs whole through callAsync, and its handler gets a null rest.
    if (def.kind != ProcKind::Select || (def.flags & (ProcDef::SingleRow | ProcDef::Writes)) ||
        m_mode != Mode::Persistent)
        return callAsync(def, rawInputs, context,
                         [done = std::move(done)](Rows rows) { done(std::move(rows), nullptr); });
    const QVector<QVariant> inputs = checkedInputs(def, rawInputs);
    auto rows = std::make_shared<Rows>();
    // Stays 0 when every row came with the head. The handler then gets no rest.
    auto id = std::make_shared<quint64>(0);
    return submit(
        QLatin1String(def.name), false, context,
        [def, inputs, rows, id](Session &s, const std::atomic<bool> &) {
            *rows = s.call(def, inputs, Session::Tra::Read, true, id.get());
        },
        [this, rows, id, name = QLatin1String(def.name), done = std::move(done)] {
            std::shared_ptr<PendingRows> rest;
            // A nonzero id means the session keeps an open cursor under that number.
            if (*id) {
                // A link given up meanwhile took the unread rest with it: the head alone would
                // pass for the whole list.
                if (!m_session)
                    throw DbError(
                        QStringLiteral("목록의 나머지를 서버에서 받지 못했습니다. 목록을 다시 여세요."),
                        DbError::Kind::Refused);
                rest = std::make_shared<PendingRows>();
                rest->id = *id;
                rest->name = name;
                // Remembered so fetchRestAsync can tell whether the link has been renewed since.
                rest->session = m_session;
            }
            done(std::move(*rows), std::move(rest));
        });
}

PendingCall *Connection::fetchRestAsync(const std::shared_ptr<PendingRows> &rest, QObject *context,
                                        std::function<void(QVector<QVector<QVariant>>)> done)
{
    // A rest belongs to the link that read its head. After the link has been renewed or dropped,
    // the call fails with a Connection error, delivered later as any answer is.
    if (rest->session.lock() != m_session || !m_session) {
        auto *pending = new PendingCall(this, rest->name, false, context);
        // Counted so the queued finish() can lower the count again.
        ++m_pending;
        const DbError e(
            QStringLiteral("데이터베이스 연결이 다시 맺어져 목록의 나머지를 받지 못했습니다. 목록을 "
                           "다시 여세요."),
            DbError::Kind::Connection);
        QMetaObject::invokeMethod(
            pending, [pending, e] { pending->finish(e); }, Qt::QueuedConnection);
        return pending;
    }
    const quint64 id = rest->id;
    auto rows = std::make_shared<QVector<QVector<QVariant>>>();
    return submit(
        rest->name, false, context,
        [id, rows](Session &s, const std::atomic<bool> &) { *rows = s.fetchRest(id); },
        [rows, done = std::move(done)] { done(std::move(*rows)); });
}

PendingCall *Connection::callSelectsAsync(const QVector<Select> &rawCalls, QObject *context,
                                          std::function<void(QVector<Rows>)> done)
{
    QStringList names;
    // Collects the procedures' names, which are joined with '+' to label the call, for example
    // "A+B".
    const QVector<Select> calls = checkedSelects(rawCalls, &names);
    auto out = std::make_shared<QVector<Rows>>();
    return submit(
        names.join(u'+'), false, context,
        [calls, out](Session &s, const std::atomic<bool> &) {
            // With no selects, nothing goes to the server and the handler gets an empty vector.
            if (!calls.isEmpty())
                *out = s.callSelects(calls);
        },
        [out, done = std::move(done)] { done(std::move(*out)); });
}

PendingCall *Connection::workAsync(const QString &what, std::function<void(UnitCalls &)> body,
                                   QObject *context, std::function<void()> done)
{
    // Counts as a commit, so the destructor never skips it and success schedules a flush.
    return submit(
        what, true, context,
        [body = std::move(body)](Session &s, const std::atomic<bool> &cancelled) {
            // A conflict reruns the whole body from its start, so the body must give the same
            // effect when run again.
            constexpr int kAttempts = 5;
            for (int attempt = 1;; ++attempt) {
                try {
                    // A fresh SessionUnitCalls each attempt.
                    SessionUnitCalls calls(s, cancelled);
                    body(calls);
                    // A cancel noticed after the body but before the commit takes the rollback
                    // path below. It is not a conflict, so it is thrown.
                    if (cancelled)
                        throw Session::cancelledError(true);
                    s.endTransaction(Session::Tra::Unit, true);
                    return;
                } catch (...) {
                    const DbError e = s.caught();
                    try {
                        // Rolled back only when the unit transaction is still open. A failure here
                        // means the link is gone and is ignored, so the first error is the one
                        // reported.
                        if (s.hasTransaction(Session::Tra::Unit))
                            s.endTransaction(Session::Tra::Unit, false);
                    } catch (...) {
                        // the link is gone, and the transaction with it
                    }
                    if (e.kind() != DbError::Kind::Conflict)
                        throw e;
                    Log::warning(QStringLiteral("%1: conflict, attempt %2 of %3")
                                     .arg(e.call())
                                     .arg(attempt)
                                     .arg(kAttempts));
                    // After the fifth conflict the user gets a Conflict error that keeps the
                    // server's codes and detail for the log.
                    if (attempt >= kAttempts)
                        throw DbError(
                            QStringLiteral("다른 사용자가 같은 자료를 고치고 있습니다. 잠시 후 다시 하세요."),
                            DbError::Kind::Conflict, e.codes(), e.detail());
                    // Waits grow with the square of the attempt plus up to 119 ms at random.
                    // Attempt 1 waits 40–159 ms, and attempt 4 waits 640–759 ms.
                    QThread::msleep(40 * attempt * attempt + QRandomGenerator::global()->bounded(120));
                }
            }
        },
        std::move(done));
}

} // namespace data
