/*
 * Carries the catalogue's procedure calls to a remote gRPC service over TLS and turns its answers
 * into rows and DbErrors. attach() sends gRPC's log to the program's log and calls connect(),
 * which builds a channel (a pinned certificate, a certificate file, or the system's authorities)
 * and waits until it is ready. call(), callMany() and callSelects() then go through run() for one
 * streamed call or runUnit() for one batched request. Every call gets a deadline and the session
 * token from prepare(), is registered through Running so cancel() can reach it, and ends in
 * raise() or settle(), which map failures and keep any new token. Executes inside a unit of work
 * wait in m_unit until endTransaction() sends them, and long results stay in m_rests for
 * fetchRest() or dropRest().
 */
#include "data/RemoteSession.h"

#include "common/Log.h"
#include "data/DbError.h"
#include "data/GateWire.h"
#include "data/RemoteErrors.h"
#include "data/RemoteTrust.h"
#include "gate/vorn_gate.grpc.pb.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSslCertificate>

#include <grpc/support/log.h>
#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <chrono>
#include <climits>

namespace data {

namespace pb = vorn::gate::v1;
using namespace remote;

namespace {

using Clock = std::chrono::system_clock;

// Given to the channel as the largest message it accepts (16 MiB); a larger answer fails with
// RESOURCE_EXHAUSTED, which raise() turns into a refusal.
constexpr int kMaxReceiveBytes = 16 * 1024 * 1024;
// Deadline for the logout that a graceful drop() sends; a failed logout is only logged.
constexpr int kLogoutMs = 2000;
// Connecting gives up this long before the caller's deadline, so an unreachable service is
// reported as unreachable rather than as slow.
constexpr int kConnectMarginMs = 500;
// How often a wait for the link looks whether the caller gave up.
constexpr auto kConnectSlice = std::chrono::milliseconds(200);

// gRPC's error severity becomes Log's Error level and every other severity becomes Info; the
// source file and line gRPC reports are added to the text.
void logFromGrpc(gpr_log_func_args *args)
{
    Log::write(args->severity == GPR_LOG_SEVERITY_ERROR ? Log::Level::Error : Log::Level::Info,
               QStringLiteral("grpc: %1 (%2:%3)")
                   .arg(QString::fromUtf8(args->message), QString::fromUtf8(args->file))
                   .arg(args->line));
}

// Sends one value for each declared input of def, in declaration order and typed by the
// declaration. Missing trailing values go as null QVariants, and values beyond the declaration are
// left out: a def with three inputs given two values sends the third as null.
void fillCall(pb::Call *call, const ProcDef &def, const QVector<QVariant> &inputs)
{
    call->set_procedure(def.name);
    for (std::size_t i = 0; i < def.inputs.size(); ++i)
        wire::put(call->add_inputs(), int(i) < inputs.size() ? inputs[int(i)] : QVariant(),
                  def.inputs[i].type);
}

// What one streamed part adds: its rows, and the failure or session token it may carry.
void takePart(const pb::Part &part, const std::vector<ColumnDef> &outputs, QVector<QVector<QVariant>> &rows,
              pb::Failure &failure, std::string &token)
{
    // Rows are appended in stream order, each read against the declared outputs.
    for (const pb::Row &r : part.rows())
        rows << wire::takeRow(r, outputs);
    // A later failing part replaces an earlier failure; a failure that wire::failed does not count
    // leaves the current one untouched.
    if (part.has_failure() && wire::failed(part.failure()))
        failure = part.failure();
    // An empty token means the part carries none, so the last non-empty token seen is the one
    // kept.
    if (!part.session_token().empty())
        token = part.session_token();
}

} // namespace

// ---------------------------------------------------------------------------------------------

void routeGrpcLog()
{
    // call_once keeps the redirect to a single call even when several sessions attach at once; the
    // log function is process-wide.
    static std::once_flag once;
    std::call_once(once, [] { gpr_set_log_function(logFromGrpc); });
}

// The stub is made from this channel, and alive() asks the same channel for its state.
struct RemoteSession::Link
{
    std::shared_ptr<grpc::Channel> channel;
    std::unique_ptr<pb::Gate::Stub> stub;
};

// Makes the call under way known to cancel() for as long as it runs.
class RemoteSession::Running
{
public:
    // The context is published under m_ctxMutex, the lock cancel() also takes, so cancel() never
    // sees a pointer that is half set.
    Running(RemoteSession &s, grpc::ClientContext &ctx) : m_s(s)
    {
        std::lock_guard lock(m_s.m_ctxMutex);
        m_s.m_current = &ctx;
    }
    // Clears the pointer before the context goes. Each caller declares its Running after the
    // context, so the Running is destroyed first.
    ~Running()
    {
        std::lock_guard lock(m_s.m_ctxMutex);
        m_s.m_current = nullptr;
    }
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;

private:
    RemoteSession &m_s;
};

// A function-local static built on first use, so every caller gets the same reference. call()
// recognises this procedure by its name and sends it to loginStaff() instead of Run.
const ProcDef &staffLoginProc()
{
    static const ProcDef def{"GATE_LOGIN_STAFF",
                             ProcKind::Select,
                             {{"NAME", ParamType::VarChar, 30}, {"PASSWORD", ParamType::VarChar, 128}},
                             {{"ID", ParamType::Integer, 0}}};
    return def;
}

// The token object is shared with whoever made this session, so a token kept here is seen by every
// other session holding the same object.
RemoteSession::RemoteSession(ConnectionSettings settings, std::shared_ptr<RemoteToken> token)
    : m_settings(std::move(settings)), m_token(std::move(token))
{}

// Every rest still held is cancelled and drained before its context and reader go.
RemoteSession::~RemoteSession()
{
    dropRests();
}

// m_cancelled is set even when no call is running, so a connect() wait in progress sees it; it
// stays set until the next attach() sets it again from ending(). The Cancel argument is not looked
// at.
void RemoteSession::cancel(Cancel)
{
    // A sync call returns at once when cancelled; there is no further link to cut.
    std::lock_guard lock(m_ctxMutex);
    m_cancelled = true;
    if (m_current)
        m_current->TryCancel();
}

// Read under m_linkMutex, so other threads may ask while the session's thread connects or drops.
bool RemoteSession::attached() const
{
    std::lock_guard lock(m_linkMutex);
    return m_attached;
}

// The token is shared, so a token kept by an earlier session counts here as well.
bool RemoteSession::needsBinding() const
{
    return token().empty();
}

// GetState(false) only reads the state and starts no connection. IDLE counts as alive because the
// channel connects again on the next call; CONNECTING, TRANSIENT_FAILURE and SHUTDOWN do not.
bool RemoteSession::alive()
{
    if (!m_link)
        return false;
    const grpc_connectivity_state state = m_link->channel->GetState(false);
    return state == GRPC_CHANNEL_READY || state == GRPC_CHANNEL_IDLE;
}

// Every stub call goes through here, so a call before attach() or after drop() fails as
// unreachable rather than touching a null link.
RemoteSession::Link &RemoteSession::link()
{
    if (!m_link)
        throw connectionError(unreachableText(m_settings), QStringLiteral("call without a link"));
    return *m_link;
}

// A copy is returned under the token's mutex, since another session sharing the object may change
// the token at any time.
std::string RemoteSession::token() const
{
    std::lock_guard lock(m_token->m);
    return m_token->token;
}

void RemoteSession::clearToken()
{
    std::lock_guard lock(m_token->m);
    m_token->token.clear();
}

// Takes 1 to 4096 bytes, each from '!' (0x21) to '~' (0x7e). A token with a space, a control byte
// or any byte of 0x80 and up (negative as a char) is refused as a server failure, and the old
// token stays.
void RemoteSession::keepToken(const std::string &token)
{
    // It goes back as a text metadata value, which gRPC takes only as visible ASCII (anything else
    // aborts the process).
    const bool usable = !token.empty() && token.size() <= 4096 &&
                        std::all_of(token.begin(), token.end(), [](char c) { return c > 0x20 && c < 0x7f; });
    if (!usable)
        throw DbError(serverFailedText(), DbError::Kind::Server, {},
                      QStringLiteral("the service sent an unusable session token"));
    std::lock_guard lock(m_token->m);
    m_token->token = token;
}

// An ms of zero or less takes the settings' timeout, at least one second: a timeoutSeconds of 0 or
// -5 gives 1000 ms, and 30 gives 30000 ms.
void RemoteSession::prepare(grpc::ClientContext &ctx, int ms) const
{
    if (ms <= 0)
        ms = std::max(1, m_settings.timeoutSeconds) * 1000;
    ctx.set_deadline(Clock::now() + std::chrono::milliseconds(ms));
    // A fail-fast call would keep failing for up to half a minute after the service came back.
    ctx.set_wait_for_ready(true);
    // The token is read once for each call, so a call made before any login carries no session
    // metadata.
    if (const std::string t = token(); !t.empty())
        ctx.AddMetadata(wire::kTokenKey, t);
}

// UNAVAILABLE becomes a connection error, DEADLINE_EXCEEDED and CANCELLED a timeout with no text
// of its own, and any code not listed a server failure. The refusals and INVALID_ARGUMENT show the
// service's message only when isKorean finds it Korean, and otherwise a fixed text.
void RemoteSession::raise(const grpc::Status &status)
{
    const QString text = QString::fromStdString(status.error_message());
    const QString detail = QStringLiteral("grpc %1: %2").arg(int(status.error_code())).arg(text);
    switch (status.error_code()) {
    case grpc::StatusCode::UNAVAILABLE:
        throw connectionError(unreachableText(m_settings), detail);
    case grpc::StatusCode::DEADLINE_EXCEEDED:
    case grpc::StatusCode::CANCELLED:
        throw DbError(QString(), DbError::Kind::Timeout, {}, detail);
    // The token is cleared before the throw, so needsBinding() then reports true, and the
    // kSessionExpired marker on the error tells the Connection to log in again.
    case grpc::StatusCode::UNAUTHENTICATED: {
        clearToken();
        DbError e(
            QStringLiteral("협회 서버(%1)의 로그인이 끝났습니다. 프로그램을 다시 시작하여 로그인하세요.")
                .arg(m_settings.displayAddress()),
            DbError::Kind::Connection, {}, detail);
        e.setServerException(QLatin1String(kSessionExpired));
        throw e;
    }
    case grpc::StatusCode::PERMISSION_DENIED:
        throw DbError(isKorean(text) ? text : QStringLiteral("이 작업을 할 권한이 없습니다."),
                      DbError::Kind::Refused, {}, detail);
    case grpc::StatusCode::FAILED_PRECONDITION:
        throw DbError(isKorean(text) ? text : QStringLiteral("서버가 요청을 거절했습니다."),
                      DbError::Kind::Refused, {}, detail);
    case grpc::StatusCode::RESOURCE_EXHAUSTED:
        // The service's own limits speak Korean; gRPC's (a message too large, no thread free) do not.
        throw DbError(isKorean(text)
                          ? text
                          : QStringLiteral("요청이 너무 크거나 서버가 바빠 처리하지 못했습니다. 잠시 후 다시 "
                                           "하세요."),
                      DbError::Kind::Refused, {}, detail);
    case grpc::StatusCode::INVALID_ARGUMENT:
        throw DbError(isKorean(text) ? text : QStringLiteral("서버가 입력한 값을 받아들이지 않았습니다."),
                      DbError::Kind::Input, {}, detail);
    default:
        break;
    }
    throw DbError(serverFailedText(), DbError::Kind::Server, {}, detail);
}

// attach() does nothing while a link is in place. The connect budget is the timeout less
// kConnectMarginMs, but never under one second: 10 s gives 9500 ms, and 1 s or less gives 1000 ms.
void RemoteSession::attach()
{
    if (m_link)
        return;
    routeGrpcLog();
    {
        std::lock_guard lock(m_ctxMutex);
        // A program that is ending keeps its cancel: no new link.
        m_cancelled = ending();
    }
    connect(std::max(1000, std::max(1, m_settings.timeoutSeconds) * 1000 - kConnectMarginMs));
}

// The certificate is chosen in this order: a fingerprint in the settings pins the certificate
// pinnedTrust finds (with a target name override when that certificate does not name the host),
// else a certificate file that must hold at least one PEM certificate, else the system's
// authorities.
void RemoteSession::connect(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    const QString address = m_settings.address.trimmed();
    grpc::SslCredentialsOptions tls; // no certificate setting: the system's authorities
    grpc::ChannelArguments args;
    if (const QByteArray fingerprint = m_settings.certificateFingerprint(); !fingerprint.isEmpty()) {
        // pinnedTrust gets the whole budget; the time it takes is taken off the wait below through
        // clock.
        const Trust t = pinnedTrust(m_settings, fingerprint, budgetMs);
        tls.pem_root_certs = t.pem;
        if (!t.targetName.empty())
            args.SetSslTargetNameOverride(t.targetName);
    } else if (const QString file = m_settings.certificate.trimmed(); !file.isEmpty()) {
        QFile f(file);
        const QByteArray pem = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        // A file that cannot be opened and a file without a PEM certificate fail with the same
        // message.
        if (QSslCertificate::fromData(pem, QSsl::Pem).isEmpty())
            throw connectionError(
                QStringLiteral("설정 파일의 [Server] Certificate 값(%1)을 인증서 파일로도, 인증서 "
                               "지문으로도 읽을 수 없습니다. 설정 값을 협회 사무국에 확인하세요.")
                    .arg(file),
                f.errorString());
        tls.pem_root_certs = pem.toStdString();
    }
    // Pings every 60 s and waits 20 s for the answer, also with no call under way and with no
    // limit on pings without data, so a dead link shows while the program is idle.
    args.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, 60000);
    args.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 20000);
    args.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
    args.SetInt(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
    // An idle program keeps its link instead of paying a new handshake after half an hour.
    args.SetInt(GRPC_ARG_CLIENT_IDLE_TIMEOUT_MS, INT_MAX);
    // A link given up after a timeout must not come back through a shared connection.
    args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    args.SetMaxReceiveMessageSize(kMaxReceiveBytes);
    std::shared_ptr<grpc::Channel> channel =
        grpc::CreateCustomChannel(address.toStdString(), grpc::SslCredentials(tls), args);

    // The wait gets what is left of the budget after the certificate work, never under 100 ms: a
    // budget of 9500 ms with 9450 ms spent still waits 100 ms.
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(std::max<qint64>(100, budgetMs - clock.elapsed()));
    // GetState(true) asks the channel to connect on every turn. The loop ends only on READY, a
    // cancel, a refused certificate or the deadline.
    for (grpc_connectivity_state state; (state = channel->GetState(true)) != GRPC_CHANNEL_READY;) {
        {
            std::lock_guard lock(m_ctxMutex);
            // Looked at once each slice, so a cancel() while connecting ends the wait within about
            // kConnectSlice.
            if (m_cancelled)
                throw DbError(QString(), DbError::Kind::Timeout, {},
                              QStringLiteral("cancelled while connecting"));
        }
        bool certificate = false;
        if (state == GRPC_CHANNEL_TRANSIENT_FAILURE) {
            // A wait says nothing about why; a call that may not wait brings gRPC's reason. A
            // refused certificate does not mend itself, so there is no use waiting on.
            pb::Gate::Stub probe(channel);
            grpc::ClientContext ctx;
            ctx.set_deadline(Clock::now() + std::chrono::milliseconds(300));
            pb::Empty in, out;
            const grpc::Status st = probe.Logout(&ctx, in, &out);
            const QString why = QString::fromStdString(st.error_message());
            // The match is on words in gRPC's message, "handshake" or "certificate", in any case.
            certificate = why.contains(QLatin1String("handshake"), Qt::CaseInsensitive) ||
                          why.contains(QLatin1String("certificate"), Qt::CaseInsensitive);
            if (certificate)
                throw connectionError(refusedCertificateText(m_settings), QStringLiteral("grpc: ") + why);
        }
        // The deadline is checked after the probe, so a refused certificate is reported as such
        // even at the last moment.
        if (Clock::now() >= deadline)
            throw connectionError(unreachableText(m_settings),
                                  QStringLiteral("no link within %1 ms").arg(clock.elapsed()));
        // Waits one slice or up to the deadline, whichever comes first, then loops to check the
        // cancel and the state again.
        channel->WaitForStateChange(state, std::min(deadline, Clock::now() + kConnectSlice));
    }
    // m_link is set only once the channel is ready, so a failed connect leaves no link and the
    // next attach() tries again.
    auto link = std::make_unique<Link>();
    link->stub = pb::Gate::NewStub(channel);
    link->channel = std::move(channel);
    m_link = std::move(link);
    // m_attached goes up last, after m_link, and under its mutex for readers on other threads.
    std::lock_guard lock(m_linkMutex);
    m_attached = true;
}

// The collected unit and every rest are discarded whatever graceful says, and m_link is taken out,
// so later calls fail in link().
void RemoteSession::drop(bool graceful)
{
    m_unit.clear();
    dropRests();
    {
        std::lock_guard lock(m_linkMutex);
        m_attached = false;
    }
    std::unique_ptr<Link> link = std::move(m_link);
    // Closed by the user: the service forgets the session. A link given up keeps it for the next.
    if (!graceful)
        return;
    // The logout goes only with a link and a token. Its failure is only logged, and the token is
    // cleared either way, so the next session must log in.
    if (link && !token().empty()) {
        grpc::ClientContext ctx;
        prepare(ctx, kLogoutMs);
        // Lets cancel() cut a logout that hangs.
        Running running(*this, ctx);
        pb::Empty in, out;
        const grpc::Status st = link->stub->Logout(&ctx, in, &out);
        if (!st.ok())
            Log::warning(QStringLiteral("logout: grpc %1: %2")
                             .arg(int(st.error_code()))
                             .arg(QString::fromStdString(st.error_message())));
    }
    clearToken();
}

// The request is built once and sent again on a retry. readOnly holds only for selects without the
// Writes flag, the only calls that may go twice.
Connection::Rows RemoteSession::run(const ProcDef &def, const QVector<QVariant> &inputs, quint64 *tail)
{
    pb::Call request;
    fillCall(&request, def, inputs);
    const bool readOnly = def.kind == ProcKind::Select && !(def.flags & ProcDef::Writes);
    for (int attempt = 1;; ++attempt) {
        // The context lives on the heap because, when the result stays open as a rest, it moves
        // into m_rests with its reader and must outlive this call.
        auto ctx = std::make_unique<grpc::ClientContext>();
        prepare(*ctx);
        Running running(*this, *ctx);
        std::unique_ptr<grpc::ClientReader<pb::Part>> reader = link().stub->Run(ctx.get(), request);
        Connection::Rows rows;
        pb::Part part;
        pb::Failure failure;
        std::string token;
        bool first = true;
        // Column names come from the first part only.
        while (reader->Read(&part)) {
            if (first) {
                for (const std::string &c : part.columns())
                    rows.columns << QString::fromStdString(c);
                first = false;
            }
            takePart(part, def.outputs, rows.rows, failure, token);
            // A long list shows its first batch at once; the rest stays in the stream until
            // fetchRest() reads it.
            if (tail && !part.last() && !wire::failed(failure)) {
                if (!token.empty())
                    keepToken(token);
                if (rows.columns.isEmpty())
                    for (const ColumnDef &c : def.outputs)
                        rows.columns << QLatin1String(c.name);
                // Rest numbers start at 1 and only grow, so this session never hands out the same
                // id twice.
                const quint64 id = ++m_lastRest;
                m_rests.emplace(id, Rest{def, std::move(ctx), std::move(reader)});
                *tail = id;
                return rows;
            }
        }
        const grpc::Status status = reader->Finish();
        // A connection that died while the program was idle (the service restarted) shows only
        // when the next call fails on it; a plain read may go again, on a fresh connection.
        if (status.error_code() == grpc::StatusCode::UNAVAILABLE && first && readOnly && attempt == 1) {
            Log::warning(QStringLiteral("%1: grpc %2: %3; once more")
                             .arg(QLatin1String(def.name))
                             .arg(int(status.error_code()))
                             .arg(QString::fromStdString(status.error_message())));
            continue;
        }
        // settle() throws on a bad status before keeping the token, so a token from a failed
        // stream is not kept.
        settle(status, token, failure);
        // When the service sent no columns, the declared output names are used, so even an empty
        // result has column names.
        if (rows.columns.isEmpty())
            for (const ColumnDef &c : def.outputs)
                rows.columns << QLatin1String(c.name);
        return rows;
    }
}

// Inputs are NAME then PASSWORD by position; a missing one goes as an empty string.
Connection::Rows RemoteSession::loginStaff(const QVector<QVariant> &inputs)
{
    pb::StaffLogin request;
    request.set_name(inputs.value(0).toString().toStdString());
    request.set_password(inputs.value(1).toString().toStdString());
    grpc::ClientContext ctx;
    prepare(ctx);
    Running running(*this, ctx);
    pb::SessionToken reply;
    const grpc::Status status = link().stub->LoginStaff(&ctx, request, &reply);
    if (!status.ok())
        raise(status);
    Connection::Rows rows;
    rows.columns << QStringLiteral("ID");
    // Refused and not found both end as an empty result, like a select that finds nobody; any
    // other failure is thrown.
    if (wire::failed(reply.failure())) {
        // A wrong name or password is no error of the call: the login finds nobody.
        if (reply.failure().kind() == pb::Failure::REFUSED ||
            reply.failure().kind() == pb::Failure::NOT_FOUND)
            return rows;
        throw failureError(reply.failure(), m_settings);
    }
    // A reply with no failure and no token also counts as nobody found.
    if (reply.session_token().empty())
        return rows;
    keepToken(reply.session_token());
    rows.rows << QVector<QVariant>{QVariant()}; // the service names no number; the session is the proof
    return rows;
}

// All calls go in one request and come back in one reply. A read-only unit that first meets
// UNAVAILABLE is sent once more.
std::vector<Connection::Rows> RemoteSession::runUnit(const std::vector<Buffered> &calls, bool readOnly)
{
    pb::Unit request;
    for (const Buffered &b : calls)
        fillCall(request.add_calls(), b.def, b.inputs);
    pb::UnitResult reply;
    for (int attempt = 1;; ++attempt) {
        grpc::ClientContext ctx;
        prepare(ctx);
        Running running(*this, ctx);
        // Cleared so nothing from a failed first attempt mixes into the second.
        reply.Clear();
        const grpc::Status status = link().stub->RunUnit(&ctx, request, &reply);
        // As for a single read: a link that died while the program was idle fails only now.
        if (readOnly && attempt == 1 && status.error_code() == grpc::StatusCode::UNAVAILABLE) {
            Log::warning(QStringLiteral("reads together: grpc %1: %2; once more")
                             .arg(int(status.error_code()))
                             .arg(QString::fromStdString(status.error_message())));
            continue;
        }
        if (!status.ok())
            raise(status);
        break;
    }
    // failed_call adds the name of the failing call only when it is in range; a negative or too
    // large index leaves the error without a call name.
    if (wire::failed(reply.failure())) {
        DbError e = failureError(reply.failure(), m_settings);
        if (const int i = reply.failed_call(); i >= 0 && std::size_t(i) < calls.size())
            e.setCall(QLatin1String(calls[std::size_t(i)].def.name));
        throw e;
    }
    // out has one entry for each call even when the reply has fewer results; those entries stay
    // empty with no columns. Results beyond the number of calls are ignored.
    std::vector<Connection::Rows> out(calls.size());
    for (int i = 0; i < reply.results_size() && std::size_t(i) < calls.size(); ++i) {
        const pb::Part &part = reply.results(i);
        const ProcDef &def = calls[std::size_t(i)].def;
        Connection::Rows &rows = out[std::size_t(i)];
        for (const std::string &c : part.columns())
            rows.columns << QString::fromStdString(c);
        // The declared output names are used when the service sent none.
        if (rows.columns.isEmpty())
            for (const ColumnDef &c : def.outputs)
                rows.columns << QLatin1String(c.name);
        for (const pb::Row &r : part.rows())
            rows.rows << wire::takeRow(r, def.outputs);
    }
    return out;
}

// Each Select's definition is copied into the unit, which is sent as read-only so it may go again
// once on a dead link; the results come back in call order.
QVector<Connection::Rows> RemoteSession::callSelects(const QVector<Connection::Select> &calls)
{
    std::vector<Buffered> unit;
    unit.reserve(std::size_t(calls.size()));
    for (const Connection::Select &c : calls)
        unit.push_back({*c.def, c.inputs});
    std::vector<Connection::Rows> rows = runUnit(unit, true);
    return QVector<Connection::Rows>(rows.begin(), rows.end());
}

// The order of the cases matters: the staff login is recognised first, so it never enters a unit;
// a unit's executes are only collected; a select inside a unit with collected executes is refused;
// anything else runs at once.
Connection::Rows RemoteSession::call(const ProcDef &def, const QVector<QVariant> &inputs, Tra kind,
                                     bool headOnly, quint64 *tail)
{
    // The names are compared as C strings.
    if (qstrcmp(def.name, staffLoginProc().name) == 0)
        return loginStaff(inputs);
    if (kind == Tra::Unit && def.kind == ProcKind::Execute) {
        // The returned rows carry the declared column names and no row, since nothing has run yet.
        m_unit.push_back({def, inputs});
        Connection::Rows rows;
        for (const ColumnDef &c : def.outputs)
            rows.columns << QLatin1String(c.name);
        return rows;
    }
    if (kind == Tra::Unit && !m_unit.empty()) {
        Log::error(
            QStringLiteral("%1: a select after %2 collected calls of a unit of work would not see them")
                .arg(QLatin1String(def.name))
                .arg(m_unit.size()));
        throw DbError(
            QStringLiteral("프로그램 오류로 작업을 끝내지 못했습니다. 저장하기 전의 자료를 같은 작업 "
                           "안에서 읽으려 했습니다. (%1)")
                .arg(QLatin1String(def.name)),
            DbError::Kind::Input);
    }
    // A tail is asked for only with headOnly and outside a unit; otherwise run() reads the whole
    // stream.
    return run(def, inputs, headOnly && kind != Tra::Unit ? tail : nullptr);
}

// One Buffered per row, all with the same def. Inside a unit they join m_unit in order; otherwise
// they go at once as one request, not read-only, and the results are thrown away.
void RemoteSession::callMany(const ProcDef &def, const QVector<QVector<QVariant>> &rows, Tra kind)
{
    std::vector<Buffered> calls;
    calls.reserve(std::size_t(rows.size()));
    for (const QVector<QVariant> &r : rows)
        calls.push_back({def, r});
    if (kind == Tra::Unit) {
        m_unit.insert(m_unit.end(), calls.begin(), calls.end());
        return;
    }
    runUnit(calls);
}

// The rest leaves m_rests before reading, so a second fetchRest or dropRest with the same id finds
// nothing and reports the list as lost.
QVector<QVector<QVariant>> RemoteSession::fetchRest(quint64 id)
{
    const auto it = m_rests.find(id);
    if (it == m_rests.end())
        throw DbError(restLostText(), DbError::Kind::Refused);
    Rest rest = std::move(it->second);
    m_rests.erase(it);
    // The held context can be cancelled while the remaining parts are read.
    Running running(*this, *rest.ctx);
    QVector<QVector<QVariant>> rows;
    pb::Part part;
    pb::Failure failure;
    std::string token;
    // The failure and the token are gathered as in run().
    while (rest.reader->Read(&part))
        takePart(part, rest.def.outputs, rows, failure, token);
    const grpc::Status status = rest.reader->Finish();
    // Read too late, the rest went with its call's deadline: the list is lost, not the link.
    if (status.error_code() == grpc::StatusCode::DEADLINE_EXCEEDED)
        throw DbError(restLostText(), DbError::Kind::Refused, {},
                      QStringLiteral("grpc %1: %2")
                          .arg(int(status.error_code()))
                          .arg(QString::fromStdString(status.error_message())));
    settle(status, token, failure);
    return rows;
}

// A bad status is thrown first, then the token is kept, then the service's own failure is thrown.
// So a call that failed on the service's side but renewed the session still keeps the new token.
void RemoteSession::settle(const grpc::Status &status, const std::string &token, const pb::Failure &failure)
{
    if (!status.ok())
        raise(status);
    if (!token.empty())
        keepToken(token);
    if (wire::failed(failure))
        throw failureError(failure, m_settings);
}

// An unknown id is ignored. The context is cancelled first so the remaining reads end quickly, and
// the stream is drained and finished before the reader and context are destroyed.
void RemoteSession::dropRest(quint64 id)
{
    const auto it = m_rests.find(id);
    if (it == m_rests.end())
        return;
    Rest rest = std::move(it->second);
    m_rests.erase(it);
    rest.ctx->TryCancel();
    pb::Part part;
    while (rest.reader->Read(&part)) {
    }
    rest.reader->Finish();
}

// dropRest erases the first key each time, so this loop ends when the map is empty.
void RemoteSession::dropRests()
{
    while (!m_rests.empty())
        dropRest(m_rests.begin()->first);
}

// Only a unit is handled here; a rollback or an empty unit just forgets what was collected.
void RemoteSession::endTransaction(Tra kind, bool commit)
{
    if (kind != Tra::Unit)
        return;
    if (!commit || m_unit.empty()) {
        m_unit.clear();
        return;
    }
    // The unit goes as one request that is not read-only, so it is never sent twice here.
    try {
        runUnit(m_unit);
    } catch (const DbError &e) {
        // The service refused the session before running anything: after a new login the
        // Connection sends the same unit again.
        if (e.serverException() != QLatin1String(kSessionExpired))
            m_unit.clear();
        throw;
    }
    m_unit.clear();
}

// A unit counts as open only while it holds collected calls.
bool RemoteSession::hasTransaction(Tra kind) const
{
    return kind == Tra::Unit && !m_unit.empty();
}

// start() is called on the new session before it is returned.
std::shared_ptr<Session> createRemoteSession(const ConnectionSettings &settings,
                                             std::shared_ptr<RemoteToken> token)
{
    auto s = std::make_shared<RemoteSession>(settings, std::move(token));
    s->start();
    return s;
}

} // namespace data
