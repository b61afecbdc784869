#include "data/Connection.h"

#include "data/DbError.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QTime>

#include <cstring>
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

struct Status
{
    ThrowStatusWrapper w{master()->getStatus()};
    ~Status() { w.dispose(); }
    ThrowStatusWrapper *operator&() { return &w; }
};

const qint64 kConnectionLost[] = {isc_network_error,      isc_net_read_err,    isc_net_write_err,
                                  isc_lost_db_connection, isc_shutdown,        isc_att_shutdown,
                                  isc_conn_lost,          isc_net_connect_err, isc_unavailable,
                                  isc_bad_db_handle,      isc_io_error,        isc_login};

QList<qint64> errorCodes(IStatus *status)
{
    QList<qint64> codes;
    const intptr_t *v = status->getErrors();
    while (v && *v != isc_arg_end) {
        if (v[0] == isc_arg_gds)
            codes << qint64(v[1]);
        v += (v[0] == isc_arg_cstring) ? 3 : 2;
    }
    return codes;
}

QString errorText(IStatus *status)
{
    char buf[2048];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, status);
    return QString::fromUtf8(buf).trimmed();
}

int charCount(const QString &s)
{
    return int(s.toUcs4().size());
}

void putBytes(unsigned char *dst, const void *src, std::size_t n)
{
    std::memcpy(dst, src, n);
}

} // namespace

struct Connection::Impl
{
    struct Prepared
    {
        IStatement *stmt = nullptr;
        IMessageMetadata *in = nullptr;
        IMessageMetadata *out = nullptr;
        QStringList columns;
    };

    IProvider *provider = nullptr;
    IAttachment *att = nullptr;
    ITransaction *work = nullptr;
    bool workActive = false;
    QHash<QString, Prepared> statements;

    Impl() { provider = master()->getDispatcher(); }
    ~Impl()
    {
        drop(true);
        if (provider)
            provider->release();
    }

    void releaseStatements()
    {
        for (Prepared &p : statements) {
            if (p.in)
                p.in->release();
            if (p.out)
                p.out->release();
            if (p.stmt)
                p.stmt->release();
        }
        statements.clear();
    }

    // Forgets the attachment. graceful: try to detach on the server first.
    void drop(bool graceful)
    {
        if (work) {
            if (graceful) {
                try {
                    Status st;
                    work->rollback(&st);
                    work = nullptr;
                } catch (const FbException &) {
                }
            }
            if (work)
                work->release();
            work = nullptr;
        }
        releaseStatements();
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
            att = nullptr;
        }
    }

    void attach(const ConnectionSettings &s)
    {
        if (att)
            return;
        Status st;
        IUtil *util = master()->getUtilInterface();
        IXpbBuilder *dpb = util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        try {
            dpb->insertString(&st, isc_dpb_user_name, s.user.toUtf8().constData());
            dpb->insertString(&st, isc_dpb_password, s.password.toUtf8().constData());
            dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
            if (s.embedded())
                dpb->insertString(&st, isc_dpb_config, "Providers = Engine12");
            else
                dpb->insertInt(&st, isc_dpb_connect_timeout, 10);
            const QByteArray target =
                s.embedded() ? QFile::encodeName(s.database) : s.connectString().toUtf8();
            att = provider->attachDatabase(&st, target.constData(), dpb->getBufferLength(&st),
                                           dpb->getBuffer(&st));
        } catch (...) {
            dpb->dispose();
            throw;
        }
        dpb->dispose();
    }

    ITransaction *startTransaction()
    {
        Status st;
        IXpbBuilder *tpb = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        ITransaction *tra = nullptr;
        try {
            tpb->insertTag(&st, isc_tpb_write);
            tpb->insertTag(&st, isc_tpb_read_committed);
            tpb->insertTag(&st, isc_tpb_rec_version);
            tpb->insertTag(&st, isc_tpb_wait);
            tpb->insertInt(&st, isc_tpb_lock_timeout, 10);
            tra = att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
        } catch (...) {
            tpb->dispose();
            throw;
        }
        tpb->dispose();
        return tra;
    }

    Prepared &prepare(const ProcDef &def, ITransaction *tra)
    {
        const QString key = QLatin1String(def.name);
        auto it = statements.find(key);
        if (it != statements.end())
            return *it;

        QString sql;
        QStringList marks;
        for (std::size_t i = 0; i < def.inputs.size(); ++i)
            marks << QStringLiteral("?");
        const QString args =
            marks.isEmpty() ? QString() : QStringLiteral("(%1)").arg(marks.join(QStringLiteral(", ")));
        // The name comes from the catalogue only, never from user input.
        if (def.kind == ProcKind::Select)
            sql = QStringLiteral("SELECT * FROM %1%2").arg(key, args);
        else
            sql = QStringLiteral("EXECUTE PROCEDURE %1%2").arg(key, args);

        Status st;
        Prepared p;
        p.stmt = att->prepare(&st, tra, 0, sql.toUtf8().constData(), SQL_DIALECT_V6,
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
        return *statements.insert(key, p);
    }

    QByteArray readBlob(ITransaction *tra, ISC_QUAD id)
    {
        Status st;
        IBlob *blob = att->openBlob(&st, tra, &id, 0, nullptr);
        QByteArray out;
        char chunk[32768];
        for (;;) {
            unsigned got = 0;
            const int rc = blob->getSegment(&st, sizeof chunk, chunk, &got);
            if (rc == IStatus::RESULT_NO_DATA)
                break;
            out.append(chunk, qsizetype(got));
        }
        blob->close(&st);
        return out;
    }

    ISC_QUAD writeBlob(ITransaction *tra, const QByteArray &bytes)
    {
        Status st;
        ISC_QUAD id;
        IBlob *blob = att->createBlob(&st, tra, &id, 0, nullptr);
        const qsizetype step = 32768;
        for (qsizetype pos = 0; pos < bytes.size(); pos += step) {
            const qsizetype n = std::min(step, bytes.size() - pos);
            blob->putSegment(&st, unsigned(n), bytes.constData() + pos);
        }
        blob->close(&st);
        return id;
    }

    void fillInputs(Prepared &p, ITransaction *tra, const QVector<QVariant> &values,
                    std::vector<unsigned char> &buf)
    {
        Status st;
        IUtil *util = master()->getUtilInterface();
        buf.assign(p.in->getMessageLength(&st), 0);
        const unsigned n = p.in->getCount(&st);
        for (unsigned i = 0; i < n; ++i) {
            const QVariant &v = i < unsigned(values.size()) ? values[int(i)] : QVariant();
            unsigned char *at = buf.data() + p.in->getOffset(&st, i);
            short nul = (!v.isValid() || v.isNull()) ? -1 : 0;
            putBytes(buf.data() + p.in->getNullOffset(&st, i), &nul, sizeof nul);
            if (nul)
                continue;
            switch (p.in->getType(&st, i) & ~1u) {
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
                const unsigned room = p.in->getLength(&st, i);
                if (unsigned(u.size()) > room)
                    throw DbError(QStringLiteral("입력값이 너무 깁니다: %1")
                                      .arg(QString::fromUtf8(p.in->getField(&st, i))),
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
                                  .arg(QString::fromUtf8(p.in->getField(&st, i))),
                              DbError::Kind::Input);
            }
        }
    }

    QVector<QVariant> readRow(Prepared &p, ITransaction *tra, const unsigned char *buf)
    {
        Status st;
        IUtil *util = master()->getUtilInterface();
        const unsigned n = p.out->getCount(&st);
        QVector<QVariant> row;
        row.resize(qsizetype(n));
        for (unsigned i = 0; i < n; ++i) {
            short nul;
            std::memcpy(&nul, buf + p.out->getNullOffset(&st, i), sizeof nul);
            if (nul)
                continue;
            const unsigned char *at = buf + p.out->getOffset(&st, i);
            QVariant &v = row[int(i)];
            switch (p.out->getType(&st, i) & ~1u) {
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
                const int scale = p.out->getScale(&st, i);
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
                QString s = QString::fromUtf8(reinterpret_cast<const char *>(at), p.out->getLength(&st, i));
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

    Rows run(const ProcDef &def, const QVector<QVariant> &inputs, ITransaction *tra)
    {
        Status st;
        Prepared &p = prepare(def, tra);
        std::vector<unsigned char> in;
        fillInputs(p, tra, inputs, in);
        const bool hasInputs = p.in->getCount(&st) > 0;
        Rows rows;
        rows.columns = p.columns;
        if (def.kind == ProcKind::Select) {
            IResultSet *rs = p.stmt->openCursor(&st, tra, hasInputs ? p.in : nullptr,
                                                hasInputs ? in.data() : nullptr, p.out, 0);
            try {
                std::vector<unsigned char> out(p.out->getMessageLength(&st));
                while (rs->fetchNext(&st, out.data()) == IStatus::RESULT_OK)
                    rows.rows.append(readRow(p, tra, out.data()));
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
};

Connection::Connection(QObject *parent) : QObject(parent), d(std::make_unique<Impl>()) {}

Connection::~Connection() = default;

void Connection::setSettings(const ConnectionSettings &settings)
{
    if (d->att)
        close();
    m_settings = settings;
}

bool Connection::isConnected() const
{
    return d->att != nullptr;
}

namespace {

DbError translate(const FbException &e, const ConnectionSettings &s, bool *lost)
{
    IStatus *status = e.getStatus();
    const QList<qint64> codes = errorCodes(status);
    *lost = false;
    for (qint64 c : kConnectionLost)
        if (codes.contains(c))
            *lost = true;
    if (codes.contains(isc_login))
        return DbError(
            QStringLiteral("데이터베이스 서버(%1)가 접속을 거부했습니다. 사용자 이름과 비밀번호 설정을 "
                           "확인하세요.")
                .arg(s.displayAddress()),
            DbError::Kind::Connection, codes);
    if (*lost)
        return DbError(
            QStringLiteral("데이터베이스 서버(%1)에 연결할 수 없습니다. 네트워크와 서버 상태를 확인한 후 "
                           "다시 시도하세요.\n(%2)")
                .arg(s.displayAddress(), errorText(status)),
            DbError::Kind::Connection, codes);
    return DbError(errorText(status), DbError::Kind::Server, codes);
}

} // namespace

void Connection::open()
{
    try {
        d->attach(m_settings);
    } catch (const FbException &e) {
        bool lost;
        DbError err = translate(e, m_settings, &lost);
        d->drop(false);
        throw err;
    }
}

void Connection::close()
{
    d->workActive = false;
    d->drop(true);
}

QVector<QVariant> Connection::checkedInputs(const ProcDef &def, const QVector<QVariant> &inputs)
{
    QVector<QVariant> out(int(def.inputs.size()));
    for (std::size_t i = 0; i < def.inputs.size(); ++i) {
        const ColumnDef &c = def.inputs[i];
        const QVariant v = int(i) < inputs.size() ? inputs[int(i)] : QVariant();
        if (!v.isValid() || v.isNull())
            continue;
        const QString field = QLatin1String(c.name);
        bool ok = true;
        switch (c.type) {
        case ParamType::Integer:
        case ParamType::SmallInt: {
            const qlonglong x = v.toLongLong(&ok);
            const qlonglong lo = c.type == ParamType::SmallInt ? -32768 : -2147483648LL;
            const qlonglong hi = c.type == ParamType::SmallInt ? 32767 : 2147483647LL;
            if (ok && (x < lo || x > hi))
                throw DbError(QStringLiteral("%1: 값이 허용 범위를 벗어났습니다.").arg(field),
                              DbError::Kind::Input);
            out[int(i)] = int(x);
            break;
        }
        case ParamType::Double:
            out[int(i)] = v.toDouble(&ok);
            break;
        case ParamType::Date:
            out[int(i)] = v.toDate();
            ok = out[int(i)].toDate().isValid();
            break;
        case ParamType::VarChar:
        case ParamType::Char: {
            const QString s = v.toString();
            if (charCount(s) > c.size)
                throw DbError(QStringLiteral("%1: 최대 %2자까지 입력할 수 있습니다. (입력한 글자 수: %3)")
                                  .arg(field)
                                  .arg(c.size)
                                  .arg(charCount(s)),
                              DbError::Kind::Input);
            out[int(i)] = s;
            break;
        }
        case ParamType::Blob:
            out[int(i)] = v.toByteArray();
            break;
        }
        if (!ok)
            throw DbError(QStringLiteral("%1: 올바른 값이 아닙니다. (%2)").arg(field, v.toString()),
                          DbError::Kind::Input);
    }
    return out;
}

Connection::Rows Connection::call(const ProcDef &def, const QVector<QVariant> &rawInputs)
{
    const QVector<QVariant> inputs = checkedInputs(def, rawInputs);
    try {
        d->attach(m_settings);
        if (d->workActive && !d->work)
            d->work = d->startTransaction();
        ITransaction *tra = d->workActive ? d->work : d->startTransaction();
        Rows rows;
        try {
            rows = d->run(def, inputs, tra);
            if (!d->workActive) {
                Status st;
                tra->commit(&st);
            }
        } catch (...) {
            if (!d->workActive) {
                try {
                    Status st;
                    tra->rollback(&st);
                } catch (const FbException &) {
                    tra->release();
                }
            }
            throw;
        }
        if (m_mode == Mode::Disconnected && !d->workActive)
            d->drop(true);
        return rows;
    } catch (const FbException &e) {
        bool lost;
        DbError err = translate(e, m_settings, &lost);
        if (lost)
            d->drop(false);
        else if (m_mode == Mode::Disconnected && !d->workActive)
            d->drop(true);
        throw err;
    } catch (const DbError &) {
        if (m_mode == Mode::Disconnected && !d->workActive)
            d->drop(true);
        throw;
    }
}

void Connection::beginWork()
{
    if (d->workActive)
        throw DbError(QStringLiteral("이미 진행 중인 작업이 있습니다."), DbError::Kind::Input);
    d->workActive = true; // the transaction starts with the first call
}

void Connection::endWork(bool commit)
{
    if (!d->workActive)
        return;
    d->workActive = false;
    ITransaction *tra = d->work;
    d->work = nullptr;
    if (tra) {
        try {
            Status st;
            if (commit)
                tra->commit(&st);
            else
                tra->rollback(&st);
        } catch (const FbException &e) {
            tra->release();
            bool lost;
            DbError err = translate(e, m_settings, &lost);
            if (lost)
                d->drop(false);
            if (commit)
                throw err;
        }
    }
    if (m_mode == Mode::Disconnected)
        d->drop(true);
}

UnitOfWork::UnitOfWork(Connection &connection) : m_connection(connection)
{
    m_connection.beginWork();
}

UnitOfWork::~UnitOfWork()
{
    if (!m_done)
        m_connection.endWork(false);
}

void UnitOfWork::commit()
{
    m_done = true;
    m_connection.endWork(true);
}

} // namespace data
