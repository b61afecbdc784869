#include "data/Session.h"

#include "common/Log.h"
#include "data/DbError.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThread>
#include <QTime>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

#include <firebird/Interface.h>
#include <ibase.h>

using namespace Firebird;

namespace data {

namespace {

// The embedded engine keeps its lock files in /tmp/firebird, which only root and the firebird
// group may write; an ordinary user gets a lock folder of its own.
void prepareEmbeddedEnvironment()
{
    if (::geteuid() != 0 && qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        const QString dir = QDir::temp().filePath(QStringLiteral("vorn-firebird-%1").arg(::getuid()));
        QDir().mkpath(dir);
        qputenv("FIREBIRD_LOCK", QFile::encodeName(dir));
    }
}

IMaster *master()
{
    static IMaster *m = [] {
        prepareEmbeddedEnvironment();
        return fb_get_master_interface();
    }();
    return m;
}

// One dispatcher for the whole run: the client library shuts its engines down when the last
// reference to it goes, which would end attachments made right after.
std::atomic<bool> g_clientUsed{false};

IProvider *dispatcher()
{
    static IProvider *p = master()->getDispatcher();
    g_clientUsed = true;
    return p;
}

struct Status
{
    ThrowStatusWrapper w{master()->getStatus()};
    ~Status() { w.dispose(); }
    ThrowStatusWrapper *operator&() { return &w; }
};

// Seconds a write waits for a row another transaction holds before it counts as a conflict.
constexpr int kLockTimeoutSeconds = 3;
// A busy connection starts the writes' transaction afresh once it is older than this: its
// statements' commits keep its number, and the server's oldest active and oldest snapshot stay
// at its start until it ends, holding back garbage collection for every club. Seldom, because
// ending and starting it costs round trips.
constexpr int kRenewAfterMs = 5000;

const qint64 kConnectionLost[] = {
    isc_network_error, isc_net_read_err, isc_net_write_err,         isc_lost_db_connection, isc_shutdown,
    isc_att_shutdown,  isc_conn_lost,    isc_net_connect_err,       isc_unavailable,        isc_bad_db_handle,
    isc_io_error,      isc_login,        isc_wirecrypt_incompatible};
const qint64 kConflict[] = {isc_deadlock, isc_lock_conflict, isc_update_conflict, isc_lock_timeout};

void putBytes(unsigned char *dst, const void *src, std::size_t n)
{
    std::memcpy(dst, src, n);
}

// What the status vector says, read on the thread that caught it.
struct Failure
{
    QList<qint64> codes;
    QStringList strings; // string arguments, in order
    QString text;        // the engine's formatted text
    QString exception;   // VORN_... when one of our procedures raised it
    QString exceptionText;
    QString constraint;
};

Failure readStatus(IStatus *status)
{
    Failure f;
    const intptr_t *v = status->getErrors();
    qint64 lastCode = 0;
    while (v && *v != isc_arg_end) {
        switch (v[0]) {
        case isc_arg_gds:
            lastCode = qint64(v[1]);
            f.codes << lastCode;
            v += 2;
            break;
        case isc_arg_string:
        case isc_arg_interpreted:
        case isc_arg_sql_state: {
            const QString s = QString::fromUtf8(reinterpret_cast<const char *>(v[1]));
            if (v[0] != isc_arg_sql_state) {
                f.strings << s;
                if ((lastCode == isc_unique_key_violation || lastCode == isc_foreign_key) &&
                    f.constraint.isEmpty())
                    f.constraint = s;
            }
            v += 2;
            break;
        }
        case isc_arg_cstring:
            f.strings << QString::fromUtf8(reinterpret_cast<const char *>(v[2]), int(v[1]));
            v += 3;
            break;
        default:
            v += 2;
            break;
        }
    }
    char buf[4096];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, status);
    f.text = QString::fromUtf8(buf).trimmed();
    // A user exception: isc_except, its number, then its name and its text as strings.
    if (f.codes.contains(isc_except)) {
        for (int i = 0; i < f.strings.size(); ++i) {
            if (f.strings[i].startsWith(QLatin1String("VORN_"))) {
                f.exception = f.strings[i];
                if (i + 1 < f.strings.size() && !f.strings[i + 1].startsWith(QLatin1String("At ")))
                    f.exceptionText = f.strings[i + 1];
                break;
            }
        }
    }
    return f;
}

bool anyOf(const QList<qint64> &codes, const qint64 *list, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (codes.contains(list[i]))
            return true;
    return false;
}

// Another user's change in the way. Firebird 3 words a row that a concurrent transaction erased
// and committed while a statement was between finding it and writing it in its own ways ("cannot
// update erased record" as isc_random, "no current record for fetch operation"): the same
// conflict, which running the statement again resolves.
bool isConflict(const Failure &f)
{
    return anyOf(f.codes, kConflict, std::size(kConflict)) || f.codes.contains(isc_no_cur_rec) ||
           (f.codes.contains(isc_random) && f.strings.contains(QLatin1String("cannot update erased record")));
}

// The engine's failure as a DbError with a Korean message; the engine's text stays in detail().
DbError translate(const Failure &f, const ConnectionSettings &s)
{
    const QString where = s.displayAddress();
    DbError::Kind kind = DbError::Kind::Server;
    QString message;
    if (f.codes.contains(isc_login)) {
        kind = DbError::Kind::Connection;
        message = QStringLiteral("데이터베이스 서버(%1)가 접속을 거부했습니다. 사용자 이름과 비밀번호 설정을 "
                                 "확인하세요.")
                      .arg(where);
    } else if (f.codes.contains(isc_wirecrypt_incompatible)) {
        kind = DbError::Kind::Connection;
        message = QStringLiteral("데이터베이스 서버(%1)와 암호화된 연결을 맺을 수 없습니다. 서버 설정을 "
                                 "협회 사무국에 문의하세요.")
                      .arg(where);
    } else if (anyOf(f.codes, kConnectionLost, std::size(kConnectionLost))) {
        kind = DbError::Kind::Connection;
        message = QStringLiteral("데이터베이스 서버(%1)에 연결할 수 없습니다. 네트워크와 서버 상태를 확인한 "
                                 "후 다시 시도하세요.")
                      .arg(where);
    } else if (f.codes.contains(isc_no_priv)) {
        kind = DbError::Kind::Refused;
        message = QStringLiteral(
                      "이 작업을 할 권한이 없습니다. 접속한 로그인(%1)의 권한을 협회 사무국에 확인하세요.")
                      .arg(s.user);
    } else if (f.codes.contains(isc_cancelled)) {
        kind = DbError::Kind::Timeout;
    } else if (!f.exception.isEmpty()) {
        kind =
            f.exception == QLatin1String("VORN_NOT_FOUND") ? DbError::Kind::NotFound : DbError::Kind::Refused;
        message = f.exceptionText.isEmpty() ? QStringLiteral("서버가 요청을 거절했습니다.") : f.exceptionText;
    } else if (isConflict(f)) {
        kind = DbError::Kind::Conflict;
        message = QStringLiteral("다른 사용자가 같은 자료를 고치고 있습니다. 잠시 후 다시 하세요.");
    } else if (f.codes.contains(isc_foreign_key)) {
        // Our procedures meet a foreign key only when the row they hang on is gone.
        kind = DbError::Kind::NotFound;
        message = QStringLiteral("이미 삭제된 자료입니다. 목록을 새로 고칩니다.");
    } else if (f.codes.contains(isc_unique_key_violation) || f.codes.contains(isc_no_dup)) {
        message = QStringLiteral("이미 등록된 자료와 겹쳐 저장하지 못했습니다.");
    }
    if (message.isEmpty())
        message = QStringLiteral("서버에서 요청을 처리하지 못했습니다. 자세한 내용은 프로그램 기록 파일에 "
                                 "남겼습니다.");
    DbError e(message, kind, f.codes, f.text);
    e.setServerException(f.exception);
    e.setConstraint(f.constraint);
    return e;
}

// SQL type of a catalogue column, as we send and receive it (always nullable).
unsigned sqlType(ParamType t)
{
    switch (t) {
    case ParamType::Integer:
        return SQL_LONG;
    case ParamType::SmallInt:
        return SQL_SHORT;
    case ParamType::Double:
        return SQL_DOUBLE;
    case ParamType::Date:
        return SQL_TYPE_DATE;
    case ParamType::VarChar:
    case ParamType::Char:
        return SQL_VARYING;
    case ParamType::Blob:
        return SQL_BLOB;
    }
    return SQL_VARYING;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The attachment and the thread that talks to it. Everything touching Firebird objects runs on
// that thread; only cancel() is called from outside, which the client library allows.
class FbSession final : public Session
{
public:
    explicit FbSession(ConnectionSettings settings) : m_settings(std::move(settings)) {}

    // From any thread: asks the engine to stop the running call (fb_cancel_raise), or closes the
    // network link at once (fb_cancel_abort).
    void cancel(Cancel how) override
    {
        const int option = how == Cancel::Raise ? fb_cancel_raise : fb_cancel_abort;
        std::lock_guard lock(m_attMutex);
        if (!m_att)
            return;
        try {
            Status st;
            m_att->cancelOperation(&st, option);
        } catch (const FbException &) {
        }
    }

    // On the session's thread: whether the attachment still answers.
    bool alive() override
    {
        if (!m_att)
            return false;
        try {
            Status st;
            m_att->ping(&st);
            return true;
        } catch (const FbException &) {
            return false;
        }
    }

    bool attached() const override
    {
        std::lock_guard lock(m_attMutex);
        return m_att != nullptr;
    }

    // ---- on the session's thread --------------------------------------------------------
    void attach() override
    {
        if (m_att)
            return;
        Status st;
        IUtil *util = master()->getUtilInterface();
        IXpbBuilder *dpb = util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        IAttachment *att = nullptr;
        try {
            dpb->insertString(&st, isc_dpb_user_name, m_settings.user.toUtf8().constData());
            dpb->insertString(&st, isc_dpb_password, m_settings.password.toUtf8().constData());
            dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
            if (m_settings.embedded()) {
                dpb->insertString(&st, isc_dpb_config, "Providers = Engine12");
            } else {
                // The association's server requires an encrypted link and SRP; so do we.
                dpb->insertString(&st, isc_dpb_config, "WireCrypt = Required\nAuthClient = Srp256, Srp");
                dpb->insertInt(&st, isc_dpb_connect_timeout, std::max(1, m_settings.timeoutSeconds));
            }
            const QByteArray target = m_settings.embedded() ? QFile::encodeName(m_settings.database)
                                                            : m_settings.connectString().toUtf8();
            att = dispatcher()->attachDatabase(&st, target.constData(), dpb->getBufferLength(&st),
                                               dpb->getBuffer(&st));
        } catch (...) {
            dpb->dispose();
            throw;
        }
        dpb->dispose();
        std::lock_guard lock(m_attMutex);
        m_att = att;
    }

    ITransaction *transaction(Tra kind)
    {
        ITransaction *&slot = kind == Tra::Read ? m_read : kind == Tra::Write ? m_write : m_unit;
        // Nothing stays open between calls outside a unit (rows and blobs are read in full), so
        // an old writes' transaction may end here.
        if (slot && kind == Tra::Write && m_writeAge.hasExpired(kRenewAfterMs))
            endTransaction(kind, true);
        if (slot)
            return slot;
        std::vector<unsigned char> tpb{isc_tpb_version3};
        if (kind == Tra::Read) {
            tpb.insert(tpb.end(), {isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version});
        } else {
            tpb.insert(tpb.end(), {isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait,
                                   isc_tpb_lock_timeout, 4, kLockTimeoutSeconds, 0, 0, 0});
            if (kind == Tra::Write)
                tpb.push_back(isc_tpb_autocommit);
        }
        Status st;
        slot = m_att->startTransaction(&st, unsigned(tpb.size()), tpb.data());
        if (kind == Tra::Write)
            m_writeAge.start();
        return slot;
    }

    void endTransaction(Tra kind, bool commit) override
    {
        ITransaction *&slot = kind == Tra::Read ? m_read : kind == Tra::Write ? m_write : m_unit;
        ITransaction *tra = slot;
        slot = nullptr;
        if (!tra)
            return;
        try {
            Status st;
            if (commit)
                tra->commit(&st);
            else
                tra->rollback(&st);
        } catch (...) {
            tra->release();
            throw;
        }
    }

    bool hasTransaction(Tra kind) const override
    {
        return (kind == Tra::Read ? m_read : kind == Tra::Write ? m_write : m_unit) != nullptr;
    }

    // Forgets the attachment. graceful: commit pending writes and detach on the server first.
    void drop(bool graceful) override
    {
        releaseRests();
        for (ITransaction **slot : {&m_unit, &m_write, &m_read}) {
            if (!*slot)
                continue;
            bool ended = false;
            if (graceful) {
                try {
                    Status st;
                    if (slot == &m_unit)
                        (*slot)->rollback(&st);
                    else
                        (*slot)->commit(&st);
                    ended = true;
                } catch (const FbException &) {
                }
            }
            if (!ended)
                (*slot)->release();
            *slot = nullptr;
        }
        releaseStatements();
        IAttachment *att;
        {
            std::lock_guard lock(m_attMutex);
            att = m_att;
            m_att = nullptr;
        }
        if (att) {
            bool detached = false;
            if (graceful) {
                try {
                    Status st;
                    att->detach(&st);
                    detached = true;
                } catch (const FbException &) {
                }
            }
            if (!detached)
                att->release();
        }
    }

    // headOnly: a select in the read transaction may stop after the rows of the client library's
    // first batch and leave the rest on the server for fetchRest(); *tail is then its number.
    Connection::Rows call(const ProcDef &def, const QVector<QVariant> &inputs, Tra kind,
                          bool headOnly = false, quint64 *tail = nullptr) override
    {
        m_calling = QLatin1String(def.name);
        ITransaction *tra = transaction(kind);
        if (def.kind == ProcKind::Select && (def.flags & ProcDef::SingleRow))
            return callSingle(def, inputs, tra);
        Status st;
        Prepared &p = prepare(def, tra);
        std::vector<unsigned char> in;
        fillInputs(p.in, tra, inputs, in);
        const bool hasInputs = p.in->getCount(&st) > 0;
        Connection::Rows rows;
        rows.columns = p.columns;
        if (def.kind == ProcKind::Select) {
            // A statement has one cursor: another caller's unread rest is read now, kept for it.
            drainRests(QLatin1String(def.name));
            IResultSet *rs = p.stmt->openCursor(&st, tra, hasInputs ? p.in : nullptr,
                                                hasInputs ? in.data() : nullptr, p.out, 0);
            try {
                std::vector<unsigned char> out(p.out->getMessageLength(&st));
                const int limit = headOnly && tail && kind == Tra::Read ? headRows(unsigned(out.size())) : -1;
                while (rows.rows.size() != limit && rs->fetchNext(&st, out.data()) == IStatus::RESULT_OK)
                    rows.rows.append(readRow(p.out, tra, out.data()));
                if (rows.rows.size() == limit && tail) {
                    Rest r;
                    r.rs = rs;
                    r.meta = p.out;
                    r.tra = tra;
                    r.statement = QLatin1String(def.name);
                    r.buffer = std::move(out);
                    *tail = ++m_lastRest;
                    m_rests.emplace(*tail, std::move(r));
                    return rows;
                }
                rs->close(&st);
            } catch (...) {
                rs->release();
                throw;
            }
        } else {
            p.stmt->execute(&st, tra, hasInputs ? p.in : nullptr, hasInputs ? in.data() : nullptr, nullptr,
                            nullptr);
        }
        return rows;
    }

    // One EXECUTE BLOCK that runs the procedure once per row of inputs.
    void callMany(const ProcDef &def, const QVector<QVector<QVariant>> &rows, Tra kind) override
    {
        m_calling = QLatin1String(def.name);
        ITransaction *tra = transaction(kind);
        Status st;
        const QString key = QStringLiteral("%1#%2").arg(QLatin1String(def.name)).arg(rows.size());
        auto it = m_statements.find(key);
        if (it == m_statements.end()) {
            QStringList params, calls;
            for (int r = 0; r < rows.size(); ++r) {
                QStringList args;
                for (std::size_t i = 0; i < def.inputs.size(); ++i) {
                    const QString name = QStringLiteral("P%1_%2").arg(r).arg(i);
                    params << QStringLiteral("%1 %2 = ?").arg(name, sqlTypeName(def.inputs[i]));
                    args << QLatin1Char(':') + name;
                }
                calls << QStringLiteral("  EXECUTE PROCEDURE %1(%2);")
                             .arg(QLatin1String(def.name), args.join(QStringLiteral(", ")));
            }
            const QString sql = QStringLiteral("EXECUTE BLOCK (%1) AS BEGIN\n%2\nEND")
                                    .arg(params.join(QStringLiteral(", ")), calls.join(QLatin1Char('\n')));
            Prepared p;
            p.stmt = m_att->prepare(&st, tra, 0, sql.toUtf8().constData(), SQL_DIALECT_V6,
                                    IStatement::PREPARE_PREFETCH_METADATA);
            p.in = p.stmt->getInputMetadata(&st);
            p.out = p.stmt->getOutputMetadata(&st);
            it = m_statements.insert(key, p);
        }
        QVector<QVariant> flat;
        for (const QVector<QVariant> &row : rows)
            flat += row;
        std::vector<unsigned char> in;
        fillInputs(it->in, tra, flat, in);
        it->stmt->execute(&st, tra, it->in, in.data(), nullptr, nullptr);
    }

    // The rows a head-only call left on the server; the rest is forgotten after this.
    QVector<QVector<QVariant>> fetchRest(quint64 id) override
    {
        auto it = m_rests.find(id);
        if (it == m_rests.end())
            // Not a lost link: the rest failed while read for another caller.
            throw DbError(QStringLiteral("목록의 나머지를 서버에서 받지 못했습니다. 목록을 다시 여세요."),
                          DbError::Kind::Refused);
        Rest r = std::move(it->second);
        m_rests.erase(it);
        if (r.rs) {
            try {
                readRest(r);
            } catch (...) {
                r.rs->release();
                throw;
            }
        }
        return std::move(r.rows);
    }

    // Closes a rest nobody will read (its cursor ends on the server without a round trip of its own).
    void dropRest(quint64 id) override
    {
        auto it = m_rests.find(id);
        if (it == m_rests.end())
            return;
        IResultSet *rs = it->second.rs;
        m_rests.erase(it);
        if (!rs)
            return;
        try {
            Status st;
            rs->close(&st);
        } catch (const FbException &) {
            rs->release();
        }
    }

    ~FbSession() override { drop(false); }

protected:
    std::exception_ptr translateCurrent() override
    {
        try {
            throw;
        } catch (const FbException &e) {
            Failure f = readStatus(e.getStatus());
            // A refusal raised in another procedure than the one called (an earlier statement's,
            // read off a dying link) does not belong to this call: the link is not to be trusted.
            if (!f.exception.isEmpty() && !m_calling.isEmpty() && !raisedWithin(f, m_calling)) {
                f.exception.clear();
                f.exceptionText.clear();
                f.codes.prepend(isc_network_error);
            }
            // An error that says nothing about the link (a cursor the dead attachment left open,
            // say) may still come from a broken one: one ping tells.
            if (f.exception.isEmpty() && !anyOf(f.codes, kConflict, std::size(kConflict)) &&
                !anyOf(f.codes, kConnectionLost, std::size(kConnectionLost)) && !alive())
                f.codes.prepend(isc_network_error);
            return std::make_exception_ptr(translate(f, m_settings));
        } catch (...) {
            return std::current_exception();
        }
    }

private:
    // Whether the status's trace ("At procedure 'X' line: ...") passes through procedure name;
    // a status without a trace is taken as the call's own.
    static bool raisedWithin(const Failure &f, const QString &name)
    {
        bool traced = false;
        for (const QString &s : f.strings) {
            if (!s.startsWith(QLatin1String("At ")))
                continue;
            traced = true;
            if (s.contains(QLatin1Char('\'') + name + QLatin1Char('\'')))
                return true;
        }
        return !traced;
    }

    QString m_calling; // the procedure of the statement under way

    // A result set read only in part: its open cursor, or, once another call needed the statement,
    // the rest of its rows read for the caller who owns it.
    struct Rest
    {
        IResultSet *rs = nullptr;
        IMessageMetadata *meta = nullptr; // the prepared statement's, not owned
        ITransaction *tra = nullptr;
        QString statement;
        std::vector<unsigned char> buffer;
        QVector<QVector<QVariant>> rows;
    };

    // The rows the client library brings in its first answer without asking again: it asks for
    // at most 1,000 rows or 1 MB, and asks for the next batch ahead once half is read.
    static int headRows(unsigned messageLength)
    {
        const unsigned batch = std::min(1000u, (1u << 20) / std::max(1u, messageLength));
        return int(std::max(10u, batch / 2 - 1));
    }

    void readRest(Rest &r)
    {
        Status st;
        while (r.rs->fetchNext(&st, r.buffer.data()) == IStatus::RESULT_OK)
            r.rows.append(readRow(r.meta, r.tra, r.buffer.data()));
        r.rs->close(&st);
        r.rs = nullptr;
    }

    void drainRests(const QString &statement)
    {
        for (auto &[id, r] : m_rests) {
            if (r.rs && r.statement == statement) {
                try {
                    readRest(r);
                } catch (...) {
                    // Its owner learns it when it asks for the rest.
                    r.rs->release();
                    const quint64 gone = id;
                    m_rests.erase(gone);
                    throw;
                }
            }
        }
    }

    void releaseRests()
    {
        for (auto &[id, r] : m_rests) {
            if (r.rs)
                r.rs->release();
        }
        m_rests.clear();
    }

    struct Prepared
    {
        IStatement *stmt = nullptr;
        IMessageMetadata *in = nullptr;
        IMessageMetadata *out = nullptr;
        QStringList columns;
    };

    void releaseStatements()
    {
        for (Prepared &p : m_statements) {
            if (p.in)
                p.in->release();
            if (p.out)
                p.out->release();
            if (p.stmt)
                p.stmt->release();
        }
        m_statements.clear();
    }

    static QString sqlTypeName(const ColumnDef &c)
    {
        switch (c.type) {
        case ParamType::Integer:
            return QStringLiteral("INTEGER");
        case ParamType::SmallInt:
            return QStringLiteral("SMALLINT");
        case ParamType::Double:
            return QStringLiteral("DOUBLE PRECISION");
        case ParamType::Date:
            return QStringLiteral("DATE");
        case ParamType::VarChar:
        case ParamType::Char:
            return QStringLiteral("VARCHAR(%1)").arg(std::max(1, c.size));
        case ParamType::Blob:
            return QStringLiteral("BLOB SUB_TYPE 0");
        }
        return QStringLiteral("VARCHAR(1)");
    }

    static QString selectList(const ProcDef &def)
    {
        QStringList cols;
        for (const ColumnDef &c : def.outputs)
            cols << QLatin1String(c.name);
        return cols.join(QStringLiteral(", "));
    }

    static QString argList(const ProcDef &def)
    {
        if (def.inputs.empty())
            return {};
        QStringList marks;
        for (std::size_t i = 0; i < def.inputs.size(); ++i)
            marks << QStringLiteral("?");
        return QStringLiteral("(%1)").arg(marks.join(QStringLiteral(", ")));
    }

    Prepared &prepare(const ProcDef &def, ITransaction *tra)
    {
        const QString key = QLatin1String(def.name);
        auto it = m_statements.find(key);
        if (it != m_statements.end())
            return *it;

        // The name comes from the catalogue only, never from user input.
        const QString sql = def.kind == ProcKind::Select
                                ? QStringLiteral("SELECT * FROM %1%2").arg(key, argList(def))
                                : QStringLiteral("EXECUTE PROCEDURE %1%2").arg(key, argList(def));
        Status st;
        Prepared p;
        p.stmt = m_att->prepare(&st, tra, 0, sql.toUtf8().constData(), SQL_DIALECT_V6,
                                IStatement::PREPARE_PREFETCH_METADATA);
        try {
            // Inputs travel as nullable values, texts as VARCHAR, so that CHAR parameters are
            // not padded by us and every input may be null.
            IMessageMetadata *in = p.stmt->getInputMetadata(&st);
            IMetadataBuilder *b = in->getBuilder(&st);
            const unsigned n = in->getCount(&st);
            for (unsigned i = 0; i < n; ++i) {
                const unsigned t = in->getType(&st, i) & ~1u;
                b->setType(&st, i, (t == SQL_TEXT ? SQL_VARYING : t) | 1u);
            }
            p.in = b->getMetadata(&st);
            b->release();
            in->release();
            p.out = p.stmt->getOutputMetadata(&st);
            const unsigned m = p.out->getCount(&st);
            for (unsigned i = 0; i < m; ++i)
                p.columns << QString::fromUtf8(p.out->getField(&st, i)).toUpper();
        } catch (...) {
            if (p.in)
                p.in->release();
            p.stmt->release();
            throw;
        }
        return *m_statements.insert(key, p);
    }

    // A message layout built from the catalogue, so a one-row select needs no prepare turn.
    static IMessageMetadata *layout(const std::vector<ColumnDef> &cols)
    {
        Status st;
        IMetadataBuilder *b = master()->getMetadataBuilder(&st, unsigned(cols.size()));
        try {
            for (unsigned i = 0; i < cols.size(); ++i) {
                const ColumnDef &c = cols[i];
                b->setType(&st, i, sqlType(c.type) | 1u);
                if (isText(c.type)) {
                    b->setCharSet(&st, i, 4); // UTF8
                    b->setLength(&st, i, unsigned(std::max(1, c.size)) * 4);
                } else if (c.type == ParamType::Blob) {
                    b->setSubType(&st, i, 0);
                    b->setLength(&st, i, sizeof(ISC_QUAD));
                } else if (c.type == ParamType::Integer) {
                    b->setLength(&st, i, sizeof(ISC_LONG));
                } else if (c.type == ParamType::SmallInt) {
                    b->setLength(&st, i, sizeof(ISC_SHORT));
                } else if (c.type == ParamType::Double) {
                    b->setLength(&st, i, sizeof(double));
                } else if (c.type == ParamType::Date) {
                    b->setLength(&st, i, sizeof(ISC_DATE));
                }
            }
            IMessageMetadata *m = b->getMetadata(&st);
            b->release();
            return m;
        } catch (...) {
            b->release();
            throw;
        }
    }

    Connection::Rows callSingle(const ProcDef &def, const QVector<QVariant> &inputs, ITransaction *tra)
    {
        Status st;
        IMessageMetadata *in = layout(def.inputs);
        IMessageMetadata *out = layout(def.outputs);
        Connection::Rows rows;
        for (const ColumnDef &c : def.outputs)
            rows.columns << QLatin1String(c.name);
        try {
            std::vector<unsigned char> inBuf;
            fillInputs(in, tra, inputs, inBuf);
            std::vector<unsigned char> outBuf(out->getMessageLength(&st));
            const QString sql = QStringLiteral("SELECT %1 FROM %2%3")
                                    .arg(selectList(def), QLatin1String(def.name), argList(def));
            bool found = true;
            try {
                m_att->execute(&st, tra, 0, sql.toUtf8().constData(), SQL_DIALECT_V6,
                               def.inputs.empty() ? nullptr : in, def.inputs.empty() ? nullptr : inBuf.data(),
                               out, outBuf.data());
            } catch (const FbException &e) {
                // A one-row select that found nothing.
                if (e.getStatus()->getErrors()[1] != isc_stream_eof)
                    throw;
                found = false;
            }
            if (found)
                rows.rows.append(readRow(out, tra, outBuf.data()));
        } catch (...) {
            in->release();
            out->release();
            throw;
        }
        in->release();
        out->release();
        return rows;
    }

    QByteArray readBlob(ITransaction *tra, ISC_QUAD id)
    {
        Status st;
        IBlob *blob = m_att->openBlob(&st, tra, &id, 0, nullptr);
        QByteArray out;
        // The largest segment the wire carries: fewer round trips per picture.
        std::vector<char> chunk(65535);
        try {
            for (;;) {
                unsigned got = 0;
                const int rc = blob->getSegment(&st, unsigned(chunk.size()), chunk.data(), &got);
                if (rc == IStatus::RESULT_NO_DATA)
                    break;
                out.append(chunk.data(), qsizetype(got));
            }
            blob->close(&st);
        } catch (...) {
            blob->release();
            throw;
        }
        return out;
    }

    ISC_QUAD writeBlob(ITransaction *tra, const QByteArray &bytes)
    {
        Status st;
        ISC_QUAD id;
        IBlob *blob = m_att->createBlob(&st, tra, &id, 0, nullptr);
        try {
            const qsizetype step = 65535;
            for (qsizetype pos = 0; pos < bytes.size(); pos += step) {
                const qsizetype n = std::min(step, bytes.size() - pos);
                blob->putSegment(&st, unsigned(n), bytes.constData() + pos);
            }
            blob->close(&st);
        } catch (...) {
            blob->release();
            throw;
        }
        return id;
    }

    void fillInputs(IMessageMetadata *meta, ITransaction *tra, const QVector<QVariant> &values,
                    std::vector<unsigned char> &buf)
    {
        Status st;
        IUtil *util = master()->getUtilInterface();
        buf.assign(meta->getMessageLength(&st), 0);
        const unsigned n = meta->getCount(&st);
        for (unsigned i = 0; i < n; ++i) {
            const QVariant &v = i < unsigned(values.size()) ? values[int(i)] : QVariant();
            unsigned char *at = buf.data() + meta->getOffset(&st, i);
            short nul = (!v.isValid() || v.isNull()) ? -1 : 0;
            putBytes(buf.data() + meta->getNullOffset(&st, i), &nul, sizeof nul);
            if (nul)
                continue;
            switch (meta->getType(&st, i) & ~1u) {
            case SQL_SHORT: {
                const qint16 x = qint16(v.toInt());
                putBytes(at, &x, sizeof x);
                break;
            }
            case SQL_LONG: {
                const qint32 x = v.toInt();
                putBytes(at, &x, sizeof x);
                break;
            }
            case SQL_INT64: {
                const qint64 x = v.toLongLong();
                putBytes(at, &x, sizeof x);
                break;
            }
            case SQL_DOUBLE: {
                const double x = v.toDouble();
                putBytes(at, &x, sizeof x);
                break;
            }
            case SQL_FLOAT: {
                const float x = float(v.toDouble());
                putBytes(at, &x, sizeof x);
                break;
            }
            case SQL_TYPE_DATE: {
                const QDate d = v.toDate();
                const ISC_DATE x =
                    util->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
                putBytes(at, &x, sizeof x);
                break;
            }
            case SQL_TIMESTAMP: {
                const QDateTime t = v.toDateTime();
                ISC_TIMESTAMP x;
                x.timestamp_date = util->encodeDate(unsigned(t.date().year()), unsigned(t.date().month()),
                                                    unsigned(t.date().day()));
                x.timestamp_time =
                    util->encodeTime(unsigned(t.time().hour()), unsigned(t.time().minute()),
                                     unsigned(t.time().second()), unsigned(t.time().msec() * 10));
                putBytes(at, &x, sizeof x);
                break;
            }
            case SQL_VARYING: {
                const QByteArray u = v.toString().toUtf8();
                const unsigned room = meta->getLength(&st, i);
                if (unsigned(u.size()) > room)
                    throw DbError(QStringLiteral("입력값이 너무 깁니다: %1")
                                      .arg(QString::fromUtf8(meta->getField(&st, i))),
                                  DbError::Kind::Input);
                const ISC_USHORT len = ISC_USHORT(u.size());
                putBytes(at, &len, sizeof len);
                putBytes(at + sizeof len, u.constData(), std::size_t(u.size()));
                break;
            }
            case SQL_BLOB: {
                const ISC_QUAD id = writeBlob(tra, v.toByteArray());
                putBytes(at, &id, sizeof id);
                break;
            }
            default:
                throw DbError(QStringLiteral("지원하지 않는 입력 형식입니다: %1")
                                  .arg(QString::fromUtf8(meta->getField(&st, i))),
                              DbError::Kind::Input);
            }
        }
    }

    QVector<QVariant> readRow(IMessageMetadata *meta, ITransaction *tra, const unsigned char *buf)
    {
        Status st;
        IUtil *util = master()->getUtilInterface();
        const unsigned n = meta->getCount(&st);
        QVector<QVariant> row;
        row.resize(qsizetype(n));
        for (unsigned i = 0; i < n; ++i) {
            short nul;
            std::memcpy(&nul, buf + meta->getNullOffset(&st, i), sizeof nul);
            if (nul)
                continue;
            const unsigned char *at = buf + meta->getOffset(&st, i);
            QVariant &v = row[int(i)];
            switch (meta->getType(&st, i) & ~1u) {
            case SQL_SHORT: {
                qint16 x;
                std::memcpy(&x, at, sizeof x);
                v = int(x);
                break;
            }
            case SQL_LONG: {
                qint32 x;
                std::memcpy(&x, at, sizeof x);
                v = int(x);
                break;
            }
            case SQL_INT64: {
                qint64 x;
                std::memcpy(&x, at, sizeof x);
                const int scale = meta->getScale(&st, i);
                if (scale < 0) {
                    double d = double(x);
                    for (int k = 0; k < -scale; ++k)
                        d /= 10.0;
                    v = d;
                } else {
                    v = x;
                }
                break;
            }
            case SQL_DOUBLE: {
                double x;
                std::memcpy(&x, at, sizeof x);
                v = x;
                break;
            }
            case SQL_FLOAT: {
                float x;
                std::memcpy(&x, at, sizeof x);
                v = double(x);
                break;
            }
            case SQL_TYPE_DATE: {
                ISC_DATE x;
                std::memcpy(&x, at, sizeof x);
                unsigned y, m, d;
                util->decodeDate(x, &y, &m, &d);
                v = QDate(int(y), int(m), int(d));
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP x;
                std::memcpy(&x, at, sizeof x);
                unsigned y, m, d, hh, mm, ss, frac;
                util->decodeDate(x.timestamp_date, &y, &m, &d);
                util->decodeTime(x.timestamp_time, &hh, &mm, &ss, &frac);
                v = QDateTime(QDate(int(y), int(m), int(d)),
                              QTime(int(hh), int(mm), int(ss), int(frac / 10)));
                break;
            }
            case SQL_VARYING: {
                ISC_USHORT len;
                std::memcpy(&len, at, sizeof len);
                v = QString::fromUtf8(reinterpret_cast<const char *>(at + sizeof len), len);
                break;
            }
            case SQL_TEXT: {
                QString s = QString::fromUtf8(reinterpret_cast<const char *>(at), meta->getLength(&st, i));
                while (s.endsWith(u' '))
                    s.chop(1);
                v = s;
                break;
            }
            case SQL_BLOB: {
                ISC_QUAD id;
                std::memcpy(&id, at, sizeof id);
                v = readBlob(tra, id);
                break;
            }
            case SQL_BOOLEAN: {
                v = bool(*at);
                break;
            }
            default:
                break;
            }
        }
        return row;
    }

    ConnectionSettings m_settings;
    mutable std::mutex m_attMutex;
    IAttachment *m_att = nullptr;
    ITransaction *m_read = nullptr;
    ITransaction *m_write = nullptr;
    QElapsedTimer m_writeAge;
    ITransaction *m_unit = nullptr;
    QHash<QString, Prepared> m_statements;
    std::map<quint64, Rest> m_rests;
    quint64 m_lastRest = 0;
};

std::shared_ptr<Session> createFbSession(const ConnectionSettings &settings)
{
    auto s = std::make_shared<FbSession>(settings);
    s->start();
    return s;
}

void shutdownClientLibrary()
{
    if (!g_clientUsed)
        return;
    // A call, attach or detach still under way on a session's thread ends first (a few seconds at
    // most): the library shut down beneath it can hang or crash the ending program.
    QElapsedTimer waited;
    waited.start();
    while (Session::atWork().load() > 0 && waited.elapsed() < 5000)
        QThread::msleep(10);
    // Ends every attachment and stops the engine's threads while the program's objects still
    // exist; left to the exit handlers, the embedded engine can crash the ending program.
    if (fb_shutdown(10000, fb_shutrsn_app_stopped) != 0)
        Log::error(QStringLiteral("the database client library did not shut down cleanly"));
}

} // namespace data
