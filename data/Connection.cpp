#include "data/Connection.h"

#include "common/Log.h"
#include "data/DbError.h"
#include "data/InputCheck.h"
#include "data/RemoteSession.h"
#include "data/Session.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QPointer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <thread>

namespace data {

namespace {

// How long the connection stays quiet before the writes' transaction is closed.
constexpr int kFlushDelayMs = 1000;

// Tests run the windows once more with every call this much slower, as over a slow link
// (VORN_TEST_CALL_DELAY_MS).
int testCallDelayMs()
{
    static const int ms = std::clamp(qEnvironmentVariableIntValue("VORN_TEST_CALL_DELAY_MS"), 0, 5000);
    return ms;
}

std::function<void(bool)> &busyHook()
{
    static std::function<void(bool)> hook;
    return hook;
}

} // namespace

std::shared_ptr<Session> Connection::createSession() const
{
    if (m_settings.remote())
        return createRemoteSession(m_settings, m_token);
    return createFbSession(m_settings);
}

// ---------------------------------------------------------------------------------------------

Connection::Connection(QObject *parent) : QObject(parent), m_token(std::make_shared<RemoteToken>())
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushDelayMs);
    connect(&m_flushTimer, &QTimer::timeout, this, [this] {
        // Closing the writes' transaction is nobody's wait: queue it and go on.
        if (m_session && m_work == Work::None) {
            std::weak_ptr<Session> weak = m_session;
            m_session->post([weak] {
                if (auto s = weak.lock(); s && s->hasTransaction(Session::Tra::Write))
                    s->endTransaction(Session::Tra::Write, true);
            });
        }
    });
}

Connection::~Connection()
{
    close();
}

void Connection::setSettings(const ConnectionSettings &settings)
{
    if (m_session)
        close();
    m_settings = settings;
    // A session of another service, or of an earlier deployment, means nothing here. A link
    // given up earlier may still write to the old token; it no longer reaches this connection.
    m_token = std::make_shared<RemoteToken>();
    m_deadlineMs = std::max(1, settings.timeoutSeconds) * 1000;
}

void Connection::setBusyHook(std::function<void(bool)> hook)
{
    busyHook() = std::move(hook);
}

Binding Binding::official(int year, const QString &name, const QString &jumin)
{
    return {findProc(QStringLiteral("REGISTED_DIRECTOR_SEL_SEARCH")), {year, name, jumin}};
}

Binding Binding::center(const QString &name, const QString &birth)
{
    return {findProc(QStringLiteral("REGISTED_CENTER_SEL_SEARCH")), {name, birth}};
}

Binding Binding::staff(const QString &name, const QString &password)
{
    return {&staffLoginProc(), {name, password}};
}

void Connection::setBinding(const Binding &binding)
{
    m_binding = binding;
    if (binding.def)
        m_binding.inputs = checkedInputs(*binding.def, binding.inputs);
}

bool Connection::isConnected() const
{
    return m_session && m_session->attached();
}

std::shared_ptr<Session> Connection::session()
{
    if (!m_session)
        m_session = createSession();
    return m_session;
}

void Connection::abandonSession()
{
    m_flushTimer.stop();
    if (!m_session)
        return;
    // The thread may still be stuck in the network; it ends by itself when the call returns.
    m_session->cancel(Session::Cancel::Abort);
    m_session->stop(false);
    m_session.reset();
}

void Connection::checkCanCall() const
{
    // Checked here too: a link started now would be told to end before its call is queued.
    if (Session::ending())
        throw Session::endingError();
    if (m_work == Work::Broken)
        throw DbError(
            QStringLiteral("작업 도중 데이터베이스 연결이 끊어져 이 작업은 저장되지 않았습니다. 처음부터 "
                           "다시 하세요."),
            DbError::Kind::Connection);
    if (const QString missing = m_settings.missingSetting(); !missing.isEmpty())
        throw DbError(missing, DbError::Kind::Connection);
}

std::shared_ptr<Session::Job> Connection::post(std::function<void(Session &)> job,
                                               std::function<void()> notify)
{
    std::shared_ptr<Session> s = session();
    const Binding binding = m_binding;
    std::weak_ptr<Session> weak = s;
    return s->post(
        [weak, job = std::move(job), binding] {
            auto self = weak.lock();
            if (!self)
                return;
            const auto bind = [&] {
                const Connection::Rows rows = self->call(*binding.def, binding.inputs, Session::Tra::Write);
                if (rows.rows.isEmpty())
                    throw DbError(QStringLiteral("로그인한 사용자의 자료를 서버에서 다시 찾을 수 없습니다. "
                                                 "프로그램을 다시 시작하여 로그인하세요."),
                                  DbError::Kind::Refused);
            };
            if (!self->attached()) {
                self->attach();
                if (binding.def && self->needsBinding())
                    bind();
            }
            if (const int delay = testCallDelayMs())
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            try {
                job(*self);
            } catch (const DbError &e) {
                // The service forgot the session (expired, or ended elsewhere) and refused the call
                // before running it: log in again and run it once more.
                if (e.serverException() != QLatin1String(kSessionExpired) || !binding.def)
                    throw;
                Log::info(QStringLiteral("session expired; logging in again"));
                bind();
                job(*self);
            }
        },
        std::move(notify));
}

qint64 Connection::callDeadlineMs() const
{
    // Within an action's budget the call has what is left of it.
    return m_callDeadline.isForever() ? qint64(m_deadlineMs)
                                      : std::max<qint64>(1, m_callDeadline.remainingTime());
}

DbError Connection::timeoutError(const QString &what, bool commits) const
{
    // Only a call that commits may have saved something the user cannot see yet.
    const QString next = commits ? QStringLiteral("방금 한 작업이 저장되었는지 목록에서 확인하세요.")
                                 : QStringLiteral("잠시 후 다시 해 보세요.");
    DbError e(
        (m_settings.remote()
             ? QStringLiteral("협회 서버(%1)가 %2초 안에 응답하지 않아 연결을 다시 맺습니다. %3")
             : QStringLiteral("데이터베이스 서버(%1)가 %2초 안에 응답하지 않아 연결을 다시 맺습니다. %3"))
            .arg(m_settings.displayAddress())
            .arg(m_deadlineMs / 1000)
            .arg(next),
        DbError::Kind::Timeout);
    e.setCall(what);
    return e;
}

void Connection::breakLink()
{
    abandonSession();
    if (m_work == Work::Active)
        m_work = Work::Broken;
}

void Connection::conclude(const QString &what, const std::shared_ptr<Session> &s,
                          const std::shared_ptr<Session::Job> &task, int phase, bool commits)
{
    if (!task->wait(0)) {
        // Given up: the link may still be stuck in the network.
        if (m_session == s)
            breakLink();
        Log::error(QStringLiteral("%1: no answer within %2 ms; link abandoned").arg(what).arg(m_deadlineMs));
        throw timeoutError(what, commits);
    }
    if (task->error) {
        try {
            std::rethrow_exception(task->error);
        } catch (DbError &e) {
            if (e.call().isEmpty()) // a unit names the call in it that failed
                e.setCall(what);
            if (e.kind() == DbError::Kind::Cancelled) {
                Log::info(QStringLiteral("%1: cancelled by the user").arg(what));
                if (phase > 0 && s->cancelLingers() && m_session == s)
                    breakLink();
                throw Session::cancelledError(commits);
            }
            if (phase > 0 || e.kind() == DbError::Kind::Timeout) {
                Log::error(QStringLiteral("%1: cancelled at the deadline: %2").arg(what, e.detail()));
                if (m_session == s)
                    breakLink();
                throw timeoutError(what, commits);
            }
            if (e.kind() != DbError::Kind::Input) {
                QStringList codes;
                for (qint64 c : e.codes())
                    codes << QString::number(c);
                Log::error(QStringLiteral("%1: %2 [%3]")
                               .arg(what, e.detail().isEmpty() ? e.message() : e.detail(), codes.join(u',')));
            }
            if (e.kind() == DbError::Kind::Connection && m_session == s)
                breakLink();
            throw;
        }
    }
    if (phase > 0 && s->cancelLingers() && m_session == s) {
        // Answered despite the cancel, so the answer is the truth; but a cancel that reached the
        // server after the call ended stays pending there and would stop the next call instead.
        Log::warning(QStringLiteral("%1: answered after its cancel; link renewed").arg(what));
        breakLink();
    }
}

template <typename Result>
Result Connection::run(const QString &what, std::function<Result(Session &)> job, bool commits)
{
    checkCanCall();
    std::shared_ptr<Session> s = session();
    ++m_calling;
    const auto leave = qScopeGuard([this] { --m_calling; });
    auto result = std::make_shared<Result>();
    auto task = post([result, job](Session &self) { *result = job(self); });

    const qint64 deadlineMs = callDeadlineMs();
    QElapsedTimer clock;
    clock.start();
    const bool onGuiThread =
        QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    bool busy = false;
    int phase = 0; // 1: cancel asked, 2: link closed
    while (!task->wait(onGuiThread ? 15 : 50)) {
        // Keep painting while a slow call waits; the user's clicks wait for the answer. A quick
        // call never lets another event in, so windows are not re-entered in the middle of work.
        if (onGuiThread && clock.elapsed() >= kRepaintAfterMs)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        const qint64 elapsed = clock.elapsed();
        if (!busy && elapsed >= kBusyAfterMs) {
            busy = true;
            if (busyHook())
                busyHook()(true);
        }
        if (phase == 0 && elapsed >= deadlineMs) {
            s->cancel(Session::Cancel::Raise);
            phase = 1;
        } else if (phase == 1 && elapsed >= deadlineMs + kCloseAfterMs) {
            s->cancel(Session::Cancel::Abort);
            phase = 2;
        } else if (phase == 2 && elapsed >= deadlineMs + kGiveUpAfterMs) {
            break;
        }
    }
    if (busy && busyHook())
        busyHook()(false);
    conclude(what, s, task, phase, commits);
    return *result;
}

void Connection::open()
{
    run<bool>(QStringLiteral("attach"), [](Session &) { return true; });
}

void Connection::close()
{
    m_flushTimer.stop();
    m_work = Work::None;
    if (!m_session)
        return;
    std::shared_ptr<Session> s = std::move(m_session);
    // A program asked to end says no goodbye: its links are being closed already.
    s->stop(!Session::ending());
    // A detach normally takes a round trip; never hang the program on a dead link.
    if (!s->waitFinished(std::max(2000, m_deadlineMs / 3))) {
        Log::warning(QStringLiteral("detach did not finish in time; link closed"));
        s->cancel(Session::Cancel::Abort);
    }
}

void Connection::flush()
{
    m_flushTimer.stop();
    if (!m_session || m_work != Work::None)
        return;
    run<bool>(
        QStringLiteral("commit"),
        [](Session &s) {
            s.endTransaction(Session::Tra::Write, true);
            return true;
        },
        true);
}

void Connection::scheduleFlush()
{
    if (m_work == Work::None && m_session)
        m_flushTimer.start();
}

Connection::Rows Connection::call(const ProcDef &def, const QVector<QVariant> &rawInputs)
{
    const QVector<QVariant> inputs = checkedInputs(def, rawInputs);
    const bool writes = def.kind == ProcKind::Execute || (def.flags & ProcDef::Writes);
    const Session::Tra kind = m_work == Work::Active ? Session::Tra::Unit
                              : writes               ? Session::Tra::Write
                                                     : Session::Tra::Read;
    const QString name = QLatin1String(def.name);
    // Outside a unit a conflicting statement was undone by the server, so it may simply run again,
    // within the call's one deadline.
    const int attempts = kind == Session::Tra::Unit ? 1 : 4;
    const CallBudget budget(*this);
    for (int attempt = 1;; ++attempt) {
        try {
            Rows rows = run<Rows>(
                name, [def, inputs, kind](Session &s) { return s.call(def, inputs, kind); },
                writes && kind != Session::Tra::Unit);
            if (writes && kind != Session::Tra::Unit)
                scheduleFlush();
            if (m_mode == Mode::Disconnected && m_work == Work::None)
                close();
            return rows;
        } catch (const DbError &e) {
            const int wait = 50 * attempt + QRandomGenerator::global()->bounded(100);
            if (e.kind() == DbError::Kind::Conflict && attempt < attempts && budget.remaining() > wait) {
                QThread::msleep(wait);
                continue;
            }
            if (m_mode == Mode::Disconnected && m_work == Work::None)
                close();
            throw;
        }
    }
}

Connection::Rows Connection::callHead(const ProcDef &def, const QVector<QVariant> &rawInputs,
                                      std::shared_ptr<PendingRows> *rest)
{
    rest->reset();
    if (def.kind != ProcKind::Select || (def.flags & (ProcDef::SingleRow | ProcDef::Writes)) ||
        m_work != Work::None || m_mode != Mode::Persistent)
        return call(def, rawInputs);
    const QVector<QVariant> inputs = checkedInputs(def, rawInputs);
    auto id = std::make_shared<quint64>(0);
    Rows rows = run<Rows>(QLatin1String(def.name), [def, inputs, id](Session &s) {
        return s.call(def, inputs, Session::Tra::Read, true, id.get());
    });
    // A link given up after the answer took its unread rest with it: the head alone would pass
    // for the whole list.
    if (*id && !m_session)
        throw DbError(QStringLiteral("목록의 나머지를 서버에서 받지 못했습니다. 목록을 다시 여세요."),
                      DbError::Kind::Refused);
    if (*id) {
        auto r = std::make_shared<PendingRows>();
        r->id = *id;
        r->name = QLatin1String(def.name);
        r->session = m_session;
        *rest = std::move(r);
    }
    return rows;
}

QVector<Connection::Select> Connection::checkedSelects(const QVector<Select> &rawCalls, QStringList *names)
{
    QVector<Select> calls;
    for (const Select &c : rawCalls) {
        if (c.def->kind != ProcKind::Select || (c.def->flags & ProcDef::Writes))
            throw DbError(
                QStringLiteral("%1은(는) 함께 읽을 수 있는 조회가 아닙니다.").arg(QLatin1String(c.def->name)),
                DbError::Kind::Input);
        calls << Select{c.def, checkedInputs(*c.def, c.inputs)};
        *names << QLatin1String(c.def->name);
    }
    return calls;
}

QVector<Connection::Rows> Connection::callSelects(const QVector<Select> &rawCalls)
{
    QStringList names;
    const QVector<Select> calls = checkedSelects(rawCalls, &names);
    QVector<Rows> out;
    if (calls.isEmpty())
        return out;
    // Inside a unit each read goes the unit's way.
    if (m_work == Work::Active) {
        for (const Select &c : calls)
            out << call(*c.def, c.inputs);
        return out;
    }
    const auto detach = qScopeGuard([this] {
        if (m_mode == Mode::Disconnected && m_work == Work::None)
            close();
    });
    return run<QVector<Rows>>(names.join(u'+'), [calls](Session &s) { return s.callSelects(calls); });
}

bool Connection::takeOver(Connection &from)
{
    const auto sameService = [](const ConnectionSettings &a, const ConnectionSettings &b) {
        return a.remote() && b.remote() && a.address.trimmed() == b.address.trimmed() &&
               a.certificate.trimmed() == b.certificate.trimmed();
    };
    if (&from == this || m_session || m_work != Work::None || from.m_work != Work::None || from.isCalling() ||
        !from.m_session || !from.m_session->attached() || !sameService(m_settings, from.m_settings))
        return false;
    from.m_flushTimer.stop();
    m_session = std::move(from.m_session);
    m_token = from.m_token;
    // The other connection starts afresh: its next call opens a link with no session.
    from.m_token = std::make_shared<RemoteToken>();
    return true;
}

QVector<QVector<QVariant>> Connection::fetchRest(const std::shared_ptr<PendingRows> &rest)
{
    if (rest->session.lock() != m_session || !m_session)
        throw DbError(
            QStringLiteral("데이터베이스 연결이 다시 맺어져 목록의 나머지를 받지 못했습니다. 목록을 다시 "
                           "여세요."),
            DbError::Kind::Connection);
    const quint64 id = rest->id;
    return run<QVector<QVector<QVariant>>>(rest->name, [id](Session &s) { return s.fetchRest(id); });
}

void Connection::dropRest(const std::shared_ptr<PendingRows> &rest)
{
    if (!rest)
        return;
    if (std::shared_ptr<Session> s = rest->session.lock()) {
        std::weak_ptr<Session> weak = s;
        const quint64 id = rest->id;
        s->post([weak, id] {
            if (auto self = weak.lock())
                self->dropRest(id);
        });
    }
}

void Connection::afterCalls(QObject *context, std::function<void()> fn, int delayMs)
{
    QTimer::singleShot(delayMs, context, [self = QPointer<Connection>(this), context, fn = std::move(fn)] {
        if (!self)
            return;
        if (self->isCalling())
            self->afterCalls(context, fn, 10);
        else
            fn();
    });
}

void Connection::callMany(const ProcDef &def, const QVector<QVector<QVariant>> &rawRows)
{
    if (rawRows.isEmpty())
        return;
    // Keeps each statement's message well inside the engine's limits.
    constexpr int kChunk = 100;
    QVector<QVector<QVariant>> rows;
    rows.reserve(rawRows.size());
    for (const QVector<QVariant> &r : rawRows)
        rows << checkedInputs(def, r);
    const QString name = QLatin1String(def.name);
    auto runChunks = [&](Session::Tra kind) {
        for (int from = 0; from < rows.size(); from += kChunk) {
            const QVector<QVector<QVariant>> chunk = rows.mid(from, kChunk);
            run<bool>(
                name,
                [def, chunk, kind](Session &s) {
                    s.callMany(def, chunk, kind);
                    return true;
                },
                kind != Session::Tra::Unit);
        }
    };
    if (m_work == Work::Active) {
        runChunks(Session::Tra::Unit);
    } else if (rows.size() <= kChunk) {
        // One statement is all or nothing by itself.
        runChunks(Session::Tra::Write);
        scheduleFlush();
    } else {
        UnitOfWork work(*this);
        runChunks(Session::Tra::Unit);
        work.commit();
    }
}

void Connection::beginWork()
{
    if (m_work != Work::None)
        throw DbError(QStringLiteral("이미 진행 중인 작업이 있습니다."), DbError::Kind::Input);
    m_flushTimer.stop();
    m_work = Work::Active; // the transaction starts with the first call
}

void Connection::endWork(bool commit)
{
    const Work state = m_work;
    m_work = Work::None;
    if (state == Work::Broken) {
        if (commit)
            throw DbError(
                QStringLiteral("작업 도중 데이터베이스 연결이 끊어져 이 작업은 저장되지 않았습니다. "
                               "처음부터 다시 하세요."),
                DbError::Kind::Connection);
        return;
    }
    if (state != Work::Active || !m_session)
        return;
    try {
        run<bool>(
            commit ? QStringLiteral("commit") : QStringLiteral("rollback"),
            [commit](Session &s) {
                s.endTransaction(Session::Tra::Unit, commit);
                return true;
            },
            commit);
    } catch (const DbError &) {
        if (commit)
            throw;
    }
    if (m_mode == Mode::Disconnected)
        close();
    else
        scheduleFlush();
}

} // namespace data
