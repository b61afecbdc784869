#include "data/Session.h"

#include "common/Log.h"
#include "data/DbError.h"
#include "data/fb/FbClient.h"
#include "data/fb/FbMessages.h"
#include "data/fb/FbStatus.h"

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

using namespace fb;

namespace {

// Seconds a write waits for a row another transaction holds before it counts as a conflict.
constexpr int kLockTimeoutSeconds = 3;
// A busy connection starts the writes' transaction afresh once it is older than this: its
// statements' commits keep its number, and the server's oldest active and oldest snapshot stay
// at its start until it ends, holding back garbage collection for every club. Seldom, because
// ending and starting it costs round trips.
constexpr int kRenewAfterMs = 5000;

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

    // fb_cancel_raise only marks the attachment; nothing running, the mark stops the next call.
    bool cancelLingers() const override { return true; }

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
        fillInputs(m_att, p.in, tra, inputs, in);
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
                    rows.rows.append(readRow(m_att, p.out, tra, out.data()));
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
        fillInputs(m_att, it->in, tra, flat, in);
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
            if (f.exception.isEmpty() && !saysConflict(f) && !saysLinkLost(f) && !alive())
                f.codes.prepend(isc_network_error);
            return std::make_exception_ptr(translate(f, m_settings));
        } catch (...) {
            return std::current_exception();
        }
    }

private:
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
            r.rows.append(readRow(m_att, r.meta, r.tra, r.buffer.data()));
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
            fillInputs(m_att, in, tra, inputs, inBuf);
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
                rows.rows.append(readRow(m_att, out, tra, outBuf.data()));
        } catch (...) {
            in->release();
            out->release();
            throw;
        }
        in->release();
        out->release();
        return rows;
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
    // Whatever still waits on a link ends now; no new call starts.
    Session::endAllCalls();
    if (fb::clientUsed()) {
        // A call, attach or detach still under way on a session's thread ends first (its link
        // is closed, so this is quick): the library shut down beneath it can hang or crash the
        // ending program.
        QElapsedTimer waited;
        waited.start();
        while (Session::atWork().load() > 0 && waited.elapsed() < 5000)
            QThread::msleep(5);
        // Ends every attachment and stops the engine's threads while the program's objects still
        // exist; left to the exit handlers, the embedded engine can crash the ending program.
        if (fb_shutdown(10000, fb_shutrsn_app_stopped) != 0)
            Log::error(QStringLiteral("the database client library did not shut down cleanly"));
    }
    Session::joinAll();
}

void endAllCalls()
{
    Session::endAllCalls();
}

bool allCallsEnded()
{
    return Session::ending();
}

} // namespace data
