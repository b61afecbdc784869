/*
 * Implements the gRPC gate service: it resolves a session token to a caller, checks access, rate
 * limits and inputs, then runs database procedures on pooled attachments and streams or returns
 * their rows. Every database job goes through exec, which borrows a Slot from Pool, binds the
 * attachment to the caller with GATE_SET_CALLER when the binding differs, posts the job to the
 * session, and enforces the deadline by cancelling and then cutting off a stuck statement.
 * Login-type calls take a per-address turn, check recent failures and on success open a
 * token-hashed session. Cached sessions, running-call counts and exists-lookup history are shared
 * maps guarded by one mutex.
 */
#include "gate/Service.h"

#include "common/Log.h"
#include "data/DbError.h"
#include "data/GateWire.h"
#include "data/InputCheck.h"
#include "gate/GateLog.h"
#include "gate/GateProcs.h"
#include "gate/ImageCheck.h"

#include <QRandomGenerator>
#include <QScopeGuard>

#include <sodium.h>
#include <thread>

namespace gate {

namespace v1 = vorn::gate::v1;
using data::DbError;
using data::Session;

namespace {

// Rows per part of a streamed answer, and roughly the most bytes in one.
constexpr int kBatchRows = 1000;
// 1 << 20 is 1 MiB; a part is flushed once either limit is reached, so one part may overshoot by
// the size of a single row.
constexpr std::size_t kBatchBytes = 1 << 20;
// After a cancel the statement normally stops at once; one that does not is cut off.
constexpr auto kCancelGrace = std::chrono::milliseconds(1500);
// What a slot's caller reads while nobody knows whom its attachment is bound to.
const std::string kUnknownCaller = "?";
// Password checks at once (each takes tens of megabytes for a moment).
constexpr int kPasswordChecks = 4;
// A verified session is trusted this long before the database is asked again.
constexpr auto kSessionCache = std::chrono::seconds(10);

grpc::Status refused(grpc::StatusCode code, const QString &message)
{
    return {code, message.toStdString()};
}

grpc::Status busy()
{
    return refused(grpc::StatusCode::RESOURCE_EXHAUSTED,
                   QStringLiteral("서버가 바빠 요청을 처리하지 못했습니다. 잠시 후 다시 하세요."));
}

// Built once and returned by reference, so every unauthenticated reply carries the same code and
// message.
const grpc::Status &noSession()
{
    static const grpc::Status s =
        refused(grpc::StatusCode::UNAUTHENTICATED,
                QStringLiteral("로그인이 끝났거나 올바르지 않습니다. 다시 로그인하세요."));
    return s;
}

QString describe(const v1::Call &call)
{
    return QString::fromStdString(call.procedure()).left(64);
}

// The inputs as the catalogue types them, checked before Firebird sees them.
QVector<QVariant> inputsOf(const data::ProcDef &def, const v1::Call &call)
{
    // More values than declared inputs are refused; fewer are passed on to checkedInputs as given.
    if (std::size_t(call.inputs_size()) > def.inputs.size())
        throw DbError(QStringLiteral("요청의 입력 값 수가 맞지 않습니다."), DbError::Kind::Input);
    QVector<QVariant> raw;
    for (int i = 0; i < call.inputs_size(); ++i) {
        const v1::Value &v = call.inputs(i);
        // Whole numbers keep their full width, so an out-of-range one is refused, not wrapped.
        raw << (v.kind_case() == v1::Value::kInteger ? QVariant(qlonglong(v.integer()))
                                                     : data::wire::take(v, def.inputs[std::size_t(i)].type));
    }
    // Typed checks run first, so pictures are decoded only for inputs that passed them.
    QVector<QVariant> inputs = data::checkedInputs(def, raw);
    checkImages(def, inputs);
    return inputs;
}

// Streams rows in parts of at most kBatchRows rows or about kBatchBytes bytes; column names go
// only in the first part, because Clear empties them afterwards. The final part merges in last
// (e.g. a session token) and is marked last even if it holds no rows. If the client stops reading,
// Write fails and the remaining rows are dropped without a last part.
void putRows(grpc::ServerWriter<v1::Part> *writer, const data::ProcDef &def,
             const data::Connection::Rows &rows, v1::Part last)
{
    v1::Part part;
    for (const QString &c : rows.columns)
        part.add_columns(c.toStdString());
    std::size_t bytes = 0;
    for (const QVector<QVariant> &row : rows.rows) {
        data::wire::putRow(part.add_rows(), row, def.outputs);
        // Only the newest row's encoded size is added, so bytes tracks the current part without
        // reserialising it.
        bytes += part.rows(part.rows_size() - 1).ByteSizeLong();
        if (part.rows_size() >= kBatchRows || bytes >= kBatchBytes) {
            if (!writer->Write(part))
                return;
            part.Clear();
            bytes = 0;
        }
    }
    part.MergeFrom(last);
    part.set_last(true);
    writer->Write(part);
}

} // namespace

// kind:id:year, e.g. kind 'D', id 42, year 7 gives "D:42:7"; a caller without any() gets an empty
// key, which is also the key of an unbound attachment.
std::string Caller::key() const
{
    return any() ? std::string(1, kind) + ':' + std::to_string(id) + ':' + std::to_string(year)
                 : std::string();
}

// ---- pool -----------------------------------------------------------------------------------

Pool::Pool(data::ConnectionSettings settings, int size) : m_settings(std::move(settings)), m_size(size) {}

// Waits until an idle slot or unused capacity exists, returning null if the deadline passes first.
// Idle slots are reused newest first; otherwise a new slot and session are created while still
// under the lock. m_lent counts slots handed out, so at most m_size are in use at once.
std::shared_ptr<Slot> Pool::acquire(Clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    if (!m_cv.wait_until(lock, deadline, [this] { return !m_free.empty() || m_lent < m_size; }))
        return nullptr;
    ++m_lent;
    if (!m_free.empty()) {
        auto slot = m_free.back();
        m_free.pop_back();
        return slot;
    }
    auto slot = std::make_shared<Slot>();
    slot->session = data::createFbSession(m_settings);
    return slot;
}

// Broken slots are not put back; their session is aborted and stopped after the lock is released,
// so a slow shutdown does not block other acquirers.
void Pool::release(const std::shared_ptr<Slot> &slot)
{
    {
        std::lock_guard lock(m_mutex);
        --m_lent;
        if (!slot->broken)
            m_free.push_back(slot);
    }
    if (slot->broken) {
        // Its thread ends by itself once the stuck call returns.
        slot->session->cancel(Session::Cancel::Abort);
        slot->session->stop(false);
    }
    // One waiter is woken because exactly one slot, or one unit of capacity, became free.
    m_cv.notify_one();
}

// ---- service --------------------------------------------------------------------------------

Service::Service(const GateConfig &config, Limits limits)
    : m_config(config), m_limits(limits), m_pool(config.database, config.attachments)
{}

Service::~Service() = default;

std::string Service::peerAddress(const grpc::ServerContext *ctx)
{
    if (!ctx)
        return "local";
    std::string peer = ctx->peer();
    // "ipv4:1.2.3.4:5678", "ipv6:%5B::1%5D:5678"
    if (const auto colon = peer.find(':'); colon != std::string::npos)
        peer = peer.substr(colon + 1);
    // rfind at position 0 is a prefix test: "%5B::1%5D:5678" yields "::1".
    if (peer.rfind("%5B", 0) == 0) {
        const auto end = peer.find("%5D");
        return end == std::string::npos ? peer : peer.substr(3, end - 3);
    }
    if (const auto port = peer.rfind(':'); port != std::string::npos)
        peer = peer.substr(0, port);
    // Capped to the 64-character width of the ADDRESS inputs.
    return peer.substr(0, 64);
}

// 32 random bytes as 64 lowercase hex characters; sessionOf relies on that length to reject
// malformed tokens before hashing them.
std::string Service::newToken()
{
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

// Only this SHA-256 hex of a token is stored in the database and used as the cache key; the token
// itself is kept in neither.
std::string Service::tokenHash(const std::string &token)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(token.data()), token.size());
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

// The limit is callSeconds from now, shortened to the client's own deadline when it has a real
// one; no deadline, or one more than an hour away, counts as none. E.g. callSeconds 30 with 5
// seconds left on the client gives now + 5 s.
Clock::time_point Service::deadlineOf(const grpc::ServerContext *ctx) const
{
    const auto most = Clock::now() + std::chrono::seconds(m_limits.callSeconds);
    if (!ctx)
        return most;
    // gRPC deadlines are on the system clock, so the remaining time is measured there and then
    // converted to Clock.
    const auto left = ctx->deadline() - std::chrono::system_clock::now();
    if (ctx->deadline() == std::chrono::system_clock::time_point::max() || left > std::chrono::seconds(3600))
        return most;
    return std::min(most, Clock::now() + std::chrono::duration_cast<Clock::duration>(left));
}

// Runs fn on a pooled attachment bound to caller and waits for it, returning a status for a busy
// pool or a cancel; a database error thrown by fn is rethrown to the handler. holdOn marks work
// that must finish whatever the client does (logins and bookkeeping), and it also makes the
// attachment's binding be set afresh before its next use.
grpc::Status Service::exec(grpc::ServerContext *ctx, Clock::time_point deadline, const Caller &caller,
                           bool holdOn, const std::function<void(Session &)> &fn)
{
    std::shared_ptr<Slot> slot = m_pool.acquire(deadline);
    if (!slot)
        return busy();
    const std::string wanted = caller.key();
    // Held weakly, so a job that starts after the slot was dropped does nothing.
    std::weak_ptr<Slot> weak = slot;
    // Set once the service gave up on the call: nothing of it starts any more.
    auto abandoned = std::make_shared<std::atomic<bool>>(false);
    auto job = slot->session->post([weak, wanted, caller, fn, holdOn, abandoned] {
        auto s = weak.lock();
        if (!s || *abandoned)
            return;
        Session &session = *s->session;
        if (!session.attached())
            session.attach();
        if (*abandoned)
            return;
        if (s->caller != wanted) {
            // The guards in the procedures check the caller this attachment is bound to; until
            // the binding is committed nobody knows whom it holds.
            s->caller = kUnknownCaller;
            // A null kind and id unbind the attachment for anonymous work, and a year of 0 is sent
            // as null. The binding is committed at once so the procedures' guards see it in later
            // transactions.
            session.call(gateProc("GATE_SET_CALLER"),
                         {caller.any() ? QVariant(QString(QLatin1Char(caller.kind))) : QVariant(),
                          caller.any() ? QVariant(caller.id) : QVariant(),
                          caller.year ? QVariant(caller.year) : QVariant()},
                         Session::Tra::Write);
            session.endTransaction(Session::Tra::Write, true);
            s->caller = wanted;
        }
        if (*abandoned)
            return;
        try {
            fn(session);
        } catch (...) {
            // The job failed, so the binding is no longer trusted and the next job runs
            // GATE_SET_CALLER again.
            s->caller = kUnknownCaller;
            // Nothing of a failed call stays open on an attachment that is lent again.
            for (const Session::Tra kind : {Session::Tra::Unit, Session::Tra::Write}) {
                if (session.hasTransaction(kind)) {
                    try {
                        // A rollback that fails too is swallowed, so the original exception is the
                        // one rethrown.
                        session.endTransaction(kind, false);
                    } catch (...) {
                    }
                }
            }
            throw;
        }
        // Write work is committed here; a Unit transaction is left to fn, which commits it
        // explicitly on the unit and login paths.
        if (session.hasTransaction(Session::Tra::Write))
            session.endTransaction(Session::Tra::Write, true);
        // A login binds the attachment to whomever it found: set the caller afresh next time.
        if (holdOn)
            s->caller = kUnknownCaller;
    });

    // The job works on the handler's own values: the handler waits for it to end in every case.
    // Past the deadline the statement is cancelled; one that does not stop has its link cut.
    bool cancelled = false;
    bool cut = false;
    Clock::time_point cutOff{};
    Clock::time_point nextNote = Clock::now() + std::chrono::seconds(10);
    // Polls every 20 ms. At the deadline, or when a client not under holdOn disconnects, a raising
    // cancel is sent; if the job still runs 1.5 s later, the slot is marked broken and its
    // statement aborted; after that a note is logged at most every 10 seconds until the job ends.
    while (!job->wait(20)) {
        // holdOn work ignores a vanished client and stops only at the deadline.
        const bool clientGone = !holdOn && ctx && ctx->IsCancelled();
        if (!cancelled && (clientGone || Clock::now() >= deadline)) {
            slot->session->cancel(Session::Cancel::Raise);
            cancelled = true;
            cutOff = Clock::now() + kCancelGrace;
        } else if (cancelled && !cut && Clock::now() >= cutOff) {
            *abandoned = true;
            slot->broken = true;
            slot->session->cancel(Session::Cancel::Abort);
            cut = true;
        } else if (cut && Clock::now() >= nextNote) {
            gateLog(QStringLiteral("%1: a cancelled call has not ended yet")
                        .arg(QString::fromStdString(peerAddress(ctx))));
            nextNote = Clock::now() + std::chrono::seconds(10);
        }
    }

    // An attachment whose link failed or was cut is not lent again, nor one that was asked to
    // cancel: a cancel that arrives after its statement ended stays pending on the attachment
    // and would stop the next caller's statement instead.
    if (cancelled)
        slot->broken = true;
    // A Connection-kind DbError or any other exception retires the slot; other database errors
    // leave it reusable, because the job rolled back its transactions.
    if (job->error) {
        try {
            std::rethrow_exception(job->error);
        } catch (const DbError &e) {
            if (e.kind() == DbError::Kind::Connection)
                slot->broken = true;
        } catch (...) {
            slot->broken = true;
        }
    }
    m_pool.release(slot);
    // A call that finished despite a late cancel did its work: its answer is the truth.
    if (cut || (cancelled && job->error)) {
        const bool clientGone = ctx && ctx->IsCancelled();
        gateLog(QStringLiteral("%1: call cancelled (%2)")
                    .arg(QString::fromStdString(peerAddress(ctx)),
                         clientGone ? QStringLiteral("client gone") : QStringLiteral("deadline")));
        return clientGone ? grpc::Status(grpc::StatusCode::CANCELLED, "cancelled")
                          : grpc::Status(grpc::StatusCode::DEADLINE_EXCEEDED, "deadline");
    }
    if (job->error)
        std::rethrow_exception(job->error);
    return grpc::Status::OK;
}

// Runs internal work with no client, no caller and holdOn set; there is no gRPC status to return,
// so a busy pool or a deadline surfaces as a Timeout DbError.
void Service::runLocal(const std::function<void(Session &)> &fn)
{
    const grpc::Status st = exec(nullptr, deadlineOf(nullptr), Caller{}, true, fn);
    if (!st.ok())
        throw DbError(QString::fromStdString(st.error_message()), DbError::Kind::Timeout);
}

// No token header means anonymous: OK with an empty caller. A token of the wrong length is refused
// without touching the database. A known hash is served from the cache while its entry is fresh;
// otherwise GATE_SESSION_GET is asked with the idle limit, and a caller it finds is cached for
// kSessionCache.
grpc::Status Service::sessionOf(grpc::ServerContext *ctx, Clock::time_point deadline, Caller *caller)
{
    *caller = {};
    const auto &meta = ctx->client_metadata();
    const auto it = meta.find(data::wire::kTokenKey);
    if (it == meta.end())
        return grpc::Status::OK;
    const std::string token(it->second.data(), it->second.size());
    if (token.size() != 64)
        return noSession();
    const std::string hash = tokenHash(token);
    {
        std::lock_guard lock(m_mutex);
        if (auto c = m_sessions.find(hash); c != m_sessions.end()) {
            if (c->second.until > Clock::now()) {
                *caller = c->second.caller;
                return grpc::Status::OK;
            }
            m_sessions.erase(c);
        }
    }
    Caller found;
    const int idle = m_limits.idleMinutes;
    const grpc::Status st = exec(ctx, deadline, Caller{}, false, [&](Session &s) {
        const auto rows =
            s.call(gateProc("GATE_SESSION_GET"), {QString::fromStdString(hash), idle}, Session::Tra::Write);
        // No row leaves found empty, and the token is refused below.
        if (!rows.rows.isEmpty()) {
            const QString kind = rows.rows[0].value(0).toString();
            found.kind = kind.isEmpty() ? 0 : char(kind[0].toLatin1());
            found.id = rows.rows[0].value(1).toInt();
            found.year = rows.rows[0].value(2).toInt();
        }
    });
    if (!st.ok())
        return st;
    if (!found.any()) {
        gateLog(QStringLiteral("%1: unknown or expired session token")
                    .arg(QString::fromStdString(peerAddress(ctx))));
        return noSession();
    }
    found.tokenHash = hash;
    std::lock_guard lock(m_mutex);
    m_sessions[hash] = {found, Clock::now() + kSessionCache};
    *caller = found;
    return grpc::Status::OK;
}

// If the caller already holds a session for the same kind, id and year, no token is issued and
// token stays empty. Otherwise a fresh token is made, the caller's current session (if any) is
// ended, and the new one is opened under the address's session cap and the idle limit.
grpc::Status Service::openSession(grpc::ServerContext *ctx, Clock::time_point deadline, const Caller &bound,
                                  const Caller &current, std::string *token)
{
    token->clear();
    // The same person logging in again on the same link keeps the session.
    if (current.any() && current.kind == bound.kind && current.id == bound.id && current.year == bound.year)
        return grpc::Status::OK;
    const std::string fresh = newToken();
    const std::string hash = tokenHash(fresh);
    const QString address = QString::fromStdString(peerAddress(ctx));
    const Limits l = m_limits;
    const grpc::Status st = exec(ctx, deadline, Caller{}, true, [&](Session &s) {
        if (!current.tokenHash.empty())
            s.call(gateProc("GATE_SESSION_END"), {QString::fromStdString(current.tokenHash)},
                   Session::Tra::Write);
        s.call(gateProc("GATE_SESSION_OPEN"),
               {QString::fromStdString(hash), QString(QLatin1Char(bound.kind)), bound.id,
                bound.year ? QVariant(bound.year) : QVariant(), address, l.sessionsPerAddress, l.idleMinutes},
               Session::Tra::Write);
    });
    if (!st.ok())
        return st;
    // The old hash leaves the cache only after the database accepted the change.
    if (!current.tokenHash.empty()) {
        std::lock_guard lock(m_mutex);
        m_sessions.erase(current.tokenHash);
    }
    *token = fresh;
    gateLog(QStringLiteral("%1: session opened for %2").arg(address, QString::fromStdString(bound.key())));
    return grpc::Status::OK;
}

// Counts this address's failed logins in the last failureMinutes and refuses once the count
// reaches failuresPerAddress; e.g. with a limit of 5, the attempt after five failures is refused.
grpc::Status Service::checkAddress(grpc::ServerContext *ctx, Clock::time_point deadline)
{
    const QString address = QString::fromStdString(peerAddress(ctx));
    int failures = 0;
    const int minutes = m_limits.failureMinutes;
    const grpc::Status st = exec(ctx, deadline, Caller{}, true, [&](Session &s) {
        const auto rows = s.call(gateProc("GATE_ADDR_FAILURES"), {address, minutes}, Session::Tra::Read);
        failures = rows.rows.isEmpty() ? 0 : rows.rows[0].value(0).toInt();
    });
    if (!st.ok())
        return st;
    if (failures >= m_limits.failuresPerAddress) {
        gateLog(
            QStringLiteral("%1: login refused, %2 failures from this address").arg(address).arg(failures));
        return refused(
            grpc::StatusCode::RESOURCE_EXHAUSTED,
            QStringLiteral("이 컴퓨터에서 로그인에 여러 번 실패하여 %1분 동안 로그인할 수 없습니다. "
                           "잠시 후 다시 하세요.")
                .arg(m_limits.failureMinutes));
    }
    return grpc::Status::OK;
}

// Records one failed attempt for the address. A database error is only logged, so the caller's own
// answer is not replaced; a busy or cancelled status is ignored.
void Service::addressFailed(grpc::ServerContext *ctx, Clock::time_point deadline)
{
    const QString address = QString::fromStdString(peerAddress(ctx));
    gateLog(QStringLiteral("%1: failed login").arg(address));
    try {
        exec(ctx, deadline, Caller{}, true,
             [&](Session &s) { s.call(gateProc("GATE_ADDR_FAILED"), {address}, Session::Tra::Write); });
    } catch (const DbError &e) {
        gateLog(QStringLiteral("%1: could not count a failed login: %2").arg(address, e.detail()));
    }
}

// Anonymous callers skip these limits. Under the mutex, stale entries are swept at most once a
// minute, the one-minute exists-lookup windows are applied, and concurrent calls per session are
// capped; every successful admit must be paired with leave.
grpc::Status Service::admit(const Caller &caller, const std::string &address, bool existsLookup)
{
    if (!caller.any())
        return grpc::Status::OK;
    std::lock_guard lock(m_mutex);
    const auto now = Clock::now();
    if (now >= m_nextSweep) {
        // Forget what no longer limits anybody.
        for (auto it = m_sessions.begin(); it != m_sessions.end();)
            it = it->second.until < now ? m_sessions.erase(it) : std::next(it);
        for (auto it = m_exists.begin(); it != m_exists.end();)
            it = it->second.empty() || it->second.back() < now - std::chrono::minutes(1) ? m_exists.erase(it)
                                                                                         : std::next(it);
        m_nextSweep = now + std::chrono::minutes(1);
    }
    if (existsLookup) {
        // Per person (a new login starts no new budget) and per address (nor do new sign-ups).
        for (const std::string &key : {caller.key(), "@" + address}) {
            auto &seen = m_exists[key];
            while (!seen.empty() && seen.front() < now - std::chrono::minutes(1))
                seen.pop_front();
            if (int(seen.size()) >= (key[0] == '@' ? m_limits.existsPerAddress : m_limits.existsPerMinute))
                return refused(
                    grpc::StatusCode::RESOURCE_EXHAUSTED,
                    QStringLiteral(
                        "같은 선수가 등록되어 있는지 너무 자주 확인했습니다. 1분 뒤에 다시 하세요."));
        }
        for (const std::string &key : {caller.key(), "@" + address})
            m_exists[key].push_back(now);
    }
    // Keyed by token hash, so each session of the same person has its own count.
    int &running = m_running[caller.tokenHash];
    if (running >= m_limits.callsPerSession)
        return refused(grpc::StatusCode::RESOURCE_EXHAUSTED,
                       QStringLiteral("동시에 보낸 요청이 너무 많습니다. 잠시 후 다시 하세요."));
    ++running;
    return grpc::Status::OK;
}

// Locks a per-address timed mutex, waiting at most until deadline; owns() is false on timeout.
// Once the map passes 10,000 entries, those held only by the map (use_count 1) are erased; turn
// keeps its own reference, so its mutex outlives such a sweep.
Service::LoginTurn Service::loginTurn(const std::string &address, Clock::time_point deadline)
{
    LoginTurn turn;
    {
        std::lock_guard lock(m_mutex);
        // Addresses without a login under way are forgotten now and then.
        if (m_loginTurns.size() > 10000)
            for (auto it = m_loginTurns.begin(); it != m_loginTurns.end();)
                it = it->second.use_count() == 1 ? m_loginTurns.erase(it) : std::next(it);
        auto &slot = m_loginTurns[address];
        if (!slot)
            slot = std::make_shared<std::timed_mutex>();
        turn.mutex = slot;
    }
    turn.lock = std::unique_lock<std::timed_mutex>(*turn.mutex, deadline);
    return turn;
}

// A one-time libsodium password hash of random bytes, computed on first use, so verifying against
// it costs as much as a real check; if hashing fails it is empty.
const QByteArray &Service::dummyHash()
{
    static const QByteArray hash = [] {
        char out[crypto_pwhash_STRBYTES];
        unsigned char noise[32];
        randombytes_buf(noise, sizeof noise);
        if (crypto_pwhash_str(out, reinterpret_cast<const char *>(noise), sizeof noise,
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
            return QByteArray();
        return QByteArray(out);
    }();
    return hash;
}

// Lets at most kPasswordChecks verifications run at once, waiting on m_checksFree until deadline;
// admitted() tells whether a place was taken, and the destructor gives it back.
Service::PasswordCheck::PasswordCheck(Service &service, Clock::time_point deadline) : m_service(service)
{
    std::unique_lock lock(service.m_mutex);
    m_admitted =
        service.m_checksFree.wait_until(lock, deadline, [&] { return service.m_checks < kPasswordChecks; });
    if (m_admitted)
        ++service.m_checks;
}

Service::PasswordCheck::~PasswordCheck()
{
    if (!m_admitted)
        return;
    {
        std::lock_guard lock(m_service.m_mutex);
        --m_service.m_checks;
    }
    m_service.m_checksFree.notify_one();
}

// Undoes admit: decrements the session's running count and erases the entry at zero, so the map
// does not keep past sessions.
void Service::leave(const Caller &caller)
{
    if (!caller.any())
        return;
    std::lock_guard lock(m_mutex);
    if (auto it = m_running.find(caller.tokenHash); it != m_running.end() && --it->second <= 0)
        m_running.erase(it);
}

// Order: resolve the session, map the name to an Access, check the caller's kind, type the inputs,
// then for logins and sign-up lookups take the address's turn and check its failures, then admit
// and run. A Login call runs in a Unit transaction together with VORN_CALLER to learn whom it
// bound. Any other call retries a read once after a dropped link, and a conflict up to four
// attempts in all. Database errors other than Input go to the client as a failure part with an OK
// status.
grpc::Status Service::Run(grpc::ServerContext *ctx, const v1::Call *call,
                          grpc::ServerWriter<v1::Part> *writer)
{
    const auto deadline = deadlineOf(ctx);
    const QString address = QString::fromStdString(peerAddress(ctx));
    try {
        Caller caller;
        if (grpc::Status st = sessionOf(ctx, deadline, &caller); !st.ok())
            return st;
        const Access access = accessFor(QString::fromStdString(call->procedure()), caller.kind);
        if (!access.known()) {
            gateLog(QStringLiteral("%1: refused unknown procedure %2").arg(address, describe(*call)));
            return refused(grpc::StatusCode::PERMISSION_DENIED, QStringLiteral("허용되지 않은 요청입니다."));
        }
        // Public and Login calls pass without a session; Club needs kind D or C, and Staff needs
        // kind S.
        if ((access.who == Access::Club && caller.kind != 'D' && caller.kind != 'C') ||
            (access.who == Access::Staff && caller.kind != 'S')) {
            gateLog(QStringLiteral("%1: %2 without a session").arg(address, describe(*call)));
            return noSession();
        }
        const data::ProcDef &def = *access.def;
        // Inputs are checked before any turn or rate limit is taken, so a malformed request costs
        // neither.
        const QVector<QVariant> inputs = inputsOf(def, *call);
        // One login attempt of an address at a time, so none slips past the count of the others.
        LoginTurn turn;
        if (access.who == Access::Login || access.signUpLookup) {
            turn = loginTurn(peerAddress(ctx), deadline);
            if (!turn.owns())
                return busy();
            if (grpc::Status st = checkAddress(ctx, deadline); !st.ok())
                return st;
        }
        if (grpc::Status st = admit(caller, peerAddress(ctx), access.existsLookup); !st.ok()) {
            gateLog(QStringLiteral("%1: %2 refused: %3")
                        .arg(address, describe(*call), QString::fromStdString(st.error_message())));
            return st;
        }
        // Every return after a successful admit, exceptions included, gives back its running-call
        // count through this guard.
        const auto left = qScopeGuard([&] { leave(caller); });

        data::Connection::Rows rows;
        Caller bound;
        v1::Part last;
        if (access.who == Access::Login) {
            // Run to the end whatever the client does: a wrong guess is counted in the server.
            const grpc::Status st = exec(ctx, deadline, Caller{}, true, [&](Session &s) {
                rows = s.call(def, inputs, Session::Tra::Unit);
                const auto who = s.call(callerProc(), {}, Session::Tra::Unit);
                s.endTransaction(Session::Tra::Unit, true);
                if (!who.rows.isEmpty() && !who.rows[0].value(0).toString().isEmpty()) {
                    bound.kind = char(who.rows[0].value(0).toString()[0].toLatin1());
                    bound.id = who.rows[0].value(1).toInt();
                    bound.year = who.rows[0].value(2).toInt();
                }
            });
            if (!st.ok())
                return st;
            // An Execute login counts as found by succeeding, and a Select only if it returned
            // rows. E.g. a lookup with no row, or with rows but no bound caller, opens no session
            // and counts a failure.
            const bool found = def.kind == data::ProcKind::Execute || !rows.rows.isEmpty();
            if (bound.any() && found) {
                std::string token;
                if (grpc::Status o = openSession(ctx, deadline, bound, caller, &token); !o.ok())
                    return o;
                last.set_session_token(token);
                if (def.kind == data::ProcKind::Execute)
                    addressFailed(ctx, deadline); // a sign-up costs like a failed login: it is free to try
            } else if (def.kind == data::ProcKind::Select) {
                addressFailed(ctx, deadline);
            }
        } else {
            if (access.signUpLookup)
                addressFailed(ctx, deadline); // each costs like a failed login: it tells what exists
            // Execute procedures and Selects flagged Writes run in a Write transaction; all others
            // run in a Read transaction.
            const bool writes = def.kind == data::ProcKind::Execute || (def.flags & data::ProcDef::Writes);
            for (int attempt = 1;; ++attempt) {
                try {
                    const grpc::Status st = exec(ctx, deadline, caller, false, [&](Session &s) {
                        rows = s.call(def, inputs, writes ? Session::Tra::Write : Session::Tra::Read);
                    });
                    if (!st.ok())
                        return st;
                    break;
                } catch (const DbError &e) {
                    // An attachment the database dropped (a restart) is replaced; a read may go again.
                    if (e.kind() == DbError::Kind::Connection && !writes && attempt == 1)
                        continue;
                    // A statement outside a unit that met another writer was undone: run it again.
                    if (e.kind() != DbError::Kind::Conflict || attempt >= 4 ||
                        Clock::now() + std::chrono::milliseconds(200) >= deadline)
                        throw;
                    // The back-off grows with the attempt: 40–99 ms after the first, 80–139 ms
                    // after the second, 120–179 ms after the third.
                    std::this_thread::sleep_for(
                        std::chrono::milliseconds(40 * attempt + QRandomGenerator::global()->bounded(60)));
                }
            }
        }
        putRows(writer, def, rows, last);
        return grpc::Status::OK;
    } catch (const DbError &e) {
        // Input errors are the client's mistake: not logged, and returned as INVALID_ARGUMENT; any
        // other error is logged and sent inside the stream as a failure part.
        if (e.kind() != DbError::Kind::Input)
            gateLog(QStringLiteral("%1: %2 failed: %3")
                        .arg(address, describe(*call), e.detail().isEmpty() ? e.message() : e.detail()));
        if (e.kind() == DbError::Kind::Input)
            return refused(grpc::StatusCode::INVALID_ARGUMENT, e.message());
        v1::Part part;
        part.set_last(true);
        data::wire::putFailure(part.mutable_failure(), e);
        writer->Write(part);
        return grpc::Status::OK;
    }
}

// Runs several calls in one Unit transaction and returns one result part per call, with every call
// resolved and typed before any runs. Without a session, the only unit allowed is a sign-up: an
// Execute Login call first, optionally followed by REGISTED_DIRECTOR_ATTACH_INS; on success it
// opens a session like a login. current holds the index of the call being run so a failure can
// name it, or -1 for the commit.
grpc::Status Service::RunUnit(grpc::ServerContext *ctx, const v1::Unit *unit, v1::UnitResult *result)
{
    const auto deadline = deadlineOf(ctx);
    const QString address = QString::fromStdString(peerAddress(ctx));
    int current = 0;
    try {
        Caller caller;
        if (grpc::Status st = sessionOf(ctx, deadline, &caller); !st.ok())
            return st;
        // An empty unit succeeds with no results and no database work.
        if (unit->calls_size() == 0)
            return grpc::Status::OK;
        struct Step
        {
            const data::ProcDef *def;
            QVector<QVariant> inputs;
        };
        std::vector<Step> steps;
        bool signUp = false;
        for (int i = 0; i < unit->calls_size(); ++i) {
            current = i;
            const v1::Call &call = unit->calls(i);
            const Access access = accessFor(QString::fromStdString(call.procedure()), caller.kind);
            if (!access.known()) {
                gateLog(QStringLiteral("%1: refused unknown procedure %2 in a unit")
                            .arg(address, describe(call)));
                return refused(grpc::StatusCode::PERMISSION_DENIED,
                               QStringLiteral("허용되지 않은 요청입니다."));
            }
            // Without a session only the sign-up: the record, then its pictures' row.
            const bool signUpStart = i == 0 && !caller.any() && access.who == Access::Login &&
                                     access.def->kind == data::ProcKind::Execute;
            // Valid only after a sign-up start was seen at index 0.
            const bool signUpRest =
                signUp && i > 0 &&
                QLatin1String(access.def->name) == QLatin1String("REGISTED_DIRECTOR_ATTACH_INS");
            signUp = signUp || signUpStart;
            const bool allowed = signUpStart || signUpRest || access.who == Access::Public ||
                                 (access.who == Access::Club && (caller.kind == 'D' || caller.kind == 'C')) ||
                                 (access.who == Access::Staff && caller.kind == 'S');
            // An exists lookup is counted one by one: never inside a unit.
            if (!allowed || access.signUpLookup || access.existsLookup) {
                gateLog(QStringLiteral("%1: %2 refused in a unit").arg(address, describe(call)));
                // A caller with a session gets PERMISSION_DENIED; an anonymous one is told to log
                // in.
                return caller.any() ? refused(grpc::StatusCode::PERMISSION_DENIED,
                                              QStringLiteral("허용되지 않은 요청입니다."))
                                    : noSession();
            }
            steps.push_back({access.def, inputsOf(*access.def, call)});
        }
        LoginTurn turn;
        if (signUp) {
            turn = loginTurn(peerAddress(ctx), deadline);
            if (!turn.owns())
                return busy();
            if (grpc::Status st = checkAddress(ctx, deadline); !st.ok())
                return st;
        }
        // Exists lookups never get this far, since they are refused above.
        if (grpc::Status st = admit(caller, peerAddress(ctx), false); !st.ok())
            return st;
        const auto left = qScopeGuard([&] { leave(caller); });

        std::vector<data::Connection::Rows> rows;
        Caller bound;
        for (int attempt = 1;; ++attempt) {
            try {
                const grpc::Status st =
                    exec(ctx, deadline, signUp ? Caller{} : caller, signUp, [&](Session &s) {
                        // Cleared on each attempt, so a retried unit does not keep the rows of an
                        // undone one.
                        rows.clear();
                        for (std::size_t i = 0; i < steps.size(); ++i) {
                            current = int(i);
                            rows.push_back(s.call(*steps[i].def, steps[i].inputs, Session::Tra::Unit));
                        }
                        if (signUp) {
                            const auto who = s.call(callerProc(), {}, Session::Tra::Unit);
                            if (!who.rows.isEmpty() && !who.rows[0].value(0).toString().isEmpty()) {
                                bound.kind = char(who.rows[0].value(0).toString()[0].toLatin1());
                                bound.id = who.rows[0].value(1).toInt();
                                bound.year = who.rows[0].value(2).toInt();
                            }
                        }
                        // A failure from here on is the commit's, whose outcome the client
                        // cannot know: it names no call.
                        current = -1;
                        s.endTransaction(Session::Tra::Unit, true);
                    });
                if (!st.ok())
                    return st;
                break;
            } catch (const DbError &e) {
                // Only conflicts are retried, up to five attempts and while at least 300 ms
                // remain; sleeps are 40–159, 160–279, 360–479 and 640–759 ms after attempts one to
                // four.
                if (e.kind() != DbError::Kind::Conflict || attempt >= 5 ||
                    Clock::now() + std::chrono::milliseconds(300) >= deadline)
                    throw;
                gateLog(QStringLiteral("%1: unit conflict, attempt %2").arg(address).arg(attempt));
                std::this_thread::sleep_for(std::chrono::milliseconds(
                    40 * attempt * attempt + QRandomGenerator::global()->bounded(120)));
            }
        }
        // Results are built only after the commit, so a failed unit never returns rows.
        for (std::size_t i = 0; i < steps.size(); ++i) {
            v1::Part *part = result->add_results();
            for (const QString &c : rows[i].columns)
                part->add_columns(c.toStdString());
            for (const QVector<QVariant> &row : rows[i].rows)
                data::wire::putRow(part->add_rows(), row, steps[i].def->outputs);
            part->set_last(true);
        }
        if (signUp && bound.any()) {
            std::string token;
            if (grpc::Status o = openSession(ctx, deadline, bound, caller, &token); !o.ok())
                return o;
            result->mutable_results(0)->set_session_token(token);
            addressFailed(ctx, deadline); // a sign-up costs like a failed login: it is free to try
        }
        return grpc::Status::OK;
    } catch (const DbError &e) {
        gateLog(QStringLiteral("%1: unit failed %2: %3")
                    .arg(address,
                         current < 0 ? QStringLiteral("at its commit")
                                     : QStringLiteral("at call %1").arg(current),
                         e.detail().isEmpty() ? e.message() : e.detail()));
        if (e.kind() == DbError::Kind::Input)
            return refused(grpc::StatusCode::INVALID_ARGUMENT, e.message());
        // Parts already added (e.g. before a failing session open) are discarded so the failure
        // stands alone; failed_call is the failing index, or -1 for the commit.
        result->clear_results();
        data::wire::putFailure(result->mutable_failure(), e);
        result->set_failed_call(current);
        return grpc::Status::OK;
    }
}

// Staff login: the name is trimmed and cut to 30 characters, the address's turn is taken and its
// failure count checked first. The login guard runs before the account lookup; the password is
// then verified under the concurrency cap, and the outcome is reported with VORN_LOGIN_RESULT
// before any session opens. A wrong name or password answers OK with a failure in the reply, not a
// gRPC error.
grpc::Status Service::LoginStaff(grpc::ServerContext *ctx, const v1::StaffLogin *login,
                                 v1::SessionToken *reply)
{
    const auto deadline = deadlineOf(ctx);
    const QString address = QString::fromStdString(peerAddress(ctx));
    const QString name = QString::fromStdString(login->name()).trimmed().left(30);
    try {
        Caller current;
        if (grpc::Status st = sessionOf(ctx, deadline, &current); !st.ok())
            return st;
        const LoginTurn turn = loginTurn(peerAddress(ctx), deadline);
        if (!turn.owns())
            return busy();
        if (grpc::Status st = checkAddress(ctx, deadline); !st.ok())
            return st;
        int id = 0;
        QByteArray hash;
        // Starts as disabled, so a missing row is treated as an unusable account.
        bool disabled = true;
        const grpc::Status st = exec(ctx, deadline, Caller{}, true, [&](Session &s) {
            s.call(gateProc("VORN_LOGIN_GUARD"), {QStringLiteral("S"), name}, Session::Tra::Write);
            const auto rows = s.call(gateProc("GATE_STAFF_SEL"), {name}, Session::Tra::Write);
            if (!rows.rows.isEmpty()) {
                id = rows.rows[0].value(0).toInt();
                hash = rows.rows[0].value(1).toString().toLatin1();
                disabled = rows.rows[0].value(2).toInt() != 0;
            }
        });
        if (!st.ok())
            return st;
        // An unknown or disabled name is checked against a made-up hash: the answer takes as
        // long as for a wrong password and tells nothing of which names exist.
        bool ok = false;
        {
            PasswordCheck check(*this, deadline);
            if (!check.admitted())
                return busy();
            const QByteArray against = hash.isEmpty() || disabled ? dummyHash() : hash;
            // Success also needs a real, enabled hash, so a match against the dummy hash can never
            // log in.
            ok = crypto_pwhash_str_verify(against.constData(), login->password().data(),
                                          login->password().size()) == 0 &&
                 !hash.isEmpty() && !disabled;
        }
        if (grpc::Status r = exec(ctx, deadline, Caller{}, true,
                                  [&](Session &s) {
                                      s.call(gateProc("VORN_LOGIN_RESULT"),
                                             {QStringLiteral("S"), name, ok ? 1 : 0}, Session::Tra::Write);
                                  });
            !r.ok())
            return r;
        if (!ok) {
            gateLog(QStringLiteral("%1: staff login refused").arg(address));
            addressFailed(ctx, deadline);
            data::wire::putFailure(
                reply->mutable_failure(),
                DbError(QStringLiteral("이름 또는 비밀번호가 맞지 않거나 사용이 중지된 계정입니다."),
                        DbError::Kind::Refused));
            return grpc::Status::OK;
        }
        Caller bound;
        // Staff sessions are bound by kind 'S' and the account id only.
        bound.kind = 'S';
        bound.id = id;
        std::string token;
        if (grpc::Status o = openSession(ctx, deadline, bound, current, &token); !o.ok())
            return o;
        gateLog(QStringLiteral("%1: staff %2 logged in").arg(address, name));
        reply->set_session_token(token);
        return grpc::Status::OK;
    } catch (const DbError &e) {
        gateLog(QStringLiteral("%1: staff login failed: %2")
                    .arg(address, e.detail().isEmpty() ? e.message() : e.detail()));
        // A locked-out name is told as such, not as a wrong password.
        if (e.serverException() == QLatin1String("VORN_LOCKED_OUT"))
            return refused(grpc::StatusCode::RESOURCE_EXHAUSTED, e.message());
        data::wire::putFailure(reply->mutable_failure(), e);
        return grpc::Status::OK;
    }
}

// Ends the caller's session: its cache entry goes first, so this process stops trusting the token
// at once, then GATE_SESSION_END removes it in the database. Without a token, or with an invalid
// one, the session lookup's own status is returned.
grpc::Status Service::Logout(grpc::ServerContext *ctx, const v1::Empty *, v1::Empty *)
{
    const auto deadline = deadlineOf(ctx);
    try {
        Caller caller;
        if (grpc::Status st = sessionOf(ctx, deadline, &caller); !st.ok() || !caller.any())
            return st;
        {
            std::lock_guard lock(m_mutex);
            m_sessions.erase(caller.tokenHash);
        }
        return exec(ctx, deadline, Caller{}, true, [&](Session &s) {
            s.call(gateProc("GATE_SESSION_END"), {QString::fromStdString(caller.tokenHash)},
                   Session::Tra::Write);
        });
    } catch (const DbError &e) {
        gateLog(QStringLiteral("logout failed: %1").arg(e.detail()));
        return {grpc::StatusCode::UNAVAILABLE, "logout failed"};
    }
}

} // namespace gate
