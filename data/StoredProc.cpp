/*
 * Runs one catalogue procedure through a Connection and keeps its answer as rows with a current
 * row. A load raises m_load, and each delayed callback compares the number it captured, so an
 * older answer never replaces a newer one. Rows reach views through take(), which wraps the change
 * in aboutToRefresh/refreshed. A long list may arrive as a first batch plus m_rest; the rest is
 * fetched on a zero-delay timer, or at once by need() before any getter that must see every row.
 * Complete answers can be cached under a key built from the inputs.
 */
#include "data/StoredProc.h"

#include "common/EntryKey.h"
#include "data/DbError.h"

#include <QPointer>
#include <QTimer>

namespace data {

StoredProc::StoredProc(Connection *connection, const QString &procName, QObject *parent)
    : QObject(parent), m_connection(connection), m_def(findProc(procName))
{
    // findProc gives null for a name the catalogue lacks; the object is then not built at all.
    if (!m_def)
        throw DbError(QStringLiteral("알 수 없는 서버 프로시저입니다: %1").arg(procName),
                      DbError::Kind::Input);
    init();
}

StoredProc::StoredProc(Connection *connection, const ProcDef &def, QObject *parent)
    : QObject(parent), m_connection(connection), m_def(&def)
{
    init();
}

StoredProc::~StoredProc()
{
    // Gives up any unread rest of a long list, so it is not left waiting on the other side.
    Connection::dropRest(m_rest);
}

void StoredProc::init()
{
    setObjectName(QLatin1String(m_def->name));
    // One slot per declared input. Each stays an invalid QVariant until setParam assigns it, which
    // is how an unassigned input goes out as null.
    m_inputs.resize(int(m_def->inputs.size()));
    for (const ColumnDef &c : m_def->outputs) {
        // Column order follows the catalogue's outputs until an answer names its own columns (see
        // take()).
        m_columnIndex.insert(QLatin1String(c.name), int(m_columns.size()));
        m_columns << QLatin1String(c.name);
    }
}

void StoredProc::setParam(const QString &name, const QVariant &value)
{
    for (std::size_t i = 0; i < m_def->inputs.size(); ++i) {
        // Case is ignored, and the first declared input with the name receives the value.
        if (name.compare(QLatin1String(m_def->inputs[i].name), Qt::CaseInsensitive) == 0) {
            m_inputs[int(i)] = value;
            return;
        }
    }
    throw DbError(QStringLiteral("%1에 입력 항목 %2이(가) 없습니다.").arg(objectName(), name),
                  DbError::Kind::Input);
}

QVariant StoredProc::param(const QString &name) const
{
    for (std::size_t i = 0; i < m_def->inputs.size(); ++i)
        if (name.compare(QLatin1String(m_def->inputs[i].name), Qt::CaseInsensitive) == 0)
            return m_inputs[int(i)];
    // An unknown name reads as an invalid QVariant here, whereas setParam throws.
    return {};
}

void StoredProc::clearParams()
{
    m_inputs.fill(QVariant());
}

void StoredProc::run()
{
    if (!m_connection)
        throw DbError(QStringLiteral("%1: 연결이 지정되지 않았습니다.").arg(objectName()),
                      DbError::Kind::Input);
    // The call keeps the window painting while it waits, so the old rows stay in place (and
    // the views' models consistent) until the new ones have arrived.
    dropRest();
    // A new load number makes any timer or answer still pending for the previous load do nothing.
    ++m_load;
    Connection::Rows result;
    std::shared_ptr<PendingRows> rest;
    // While the call waits the window repaints: the rows shown are not the whole answer.
    m_fetching = true;
    try {
        // Only a select in parts asks for just the first batch; callHead fills rest when more rows
        // remain.
        result = m_inParts && m_def->kind == ProcKind::Select
                     ? m_connection->callHead(*m_def, m_inputs, &rest)
                     : m_connection->call(*m_def, m_inputs);
    } catch (...) {
        // The set is emptied and closed before the error goes on, so no older rows stay on screen
        // as if they were current.
        m_fetching = false;
        failLoad();
        throw;
    }
    m_fetching = false;
    // Only complete answers are cached, since with a rest pending the rows are partial. Caching is
    // on once the cache holds anything, or during requeryCached().
    if ((!m_cache.isEmpty() || m_caching) && !rest)
        m_cache.insert(cacheKey(), result);
    // Set before the views hear of the rows, so they know more are coming.
    m_rest = std::move(rest);
    take(std::move(result));
    if (m_rest)
        fetchRestLater();
    else
        emit completed();
}

void StoredProc::failLoad()
{
    emit aboutToRefresh();
    m_rows.clear();
    m_row = 0;
    m_open = false;
    emit refreshed();
}

void StoredProc::fetchRestLater()
{
    // Once the first rows are painted; a getter that needs every row fetches them at once.
    QTimer::singleShot(0, this, [this, load = m_load] {
        // Does nothing when a reload happened since, or when need() already took m_rest and
        // fetched it.
        if (load != m_load || !m_rest)
            return;
        const std::shared_ptr<PendingRows> rest = std::move(m_rest);
        // m_rest is emptied before the asynchronous fetch starts. need() then waits on m_restCall
        // instead of fetching the same rest a second time.
        m_rest.reset();
        m_fetching = true;
        PendingCall *call = m_restCall =
            m_connection->fetchRestAsync(rest, this, [this, load](QVector<QVector<QVariant>> more) {
                if (load != m_load)
                    return;
                m_fetching = false;
                append(std::move(more));
            });
        // A failed rest drops even the first rows and reports through restFailed. If a newer load
        // happened meanwhile, the failure is ignored.
        connect(call, &PendingCall::finished, this, [this, call, load] {
            if (load != m_load || !call->error())
                return;
            m_fetching = false;
            // Half a list would show wrong totals and numbers: nothing is shown instead.
            failLoad();
            emit currentRowChanged(-1);
            emit restFailed(call->error()->message());
        });
    });
}

PendingCall *StoredProc::requeryAsync(QObject *context, std::function<void()> done)
{
    if (!m_connection)
        throw DbError(QStringLiteral("%1: 연결이 지정되지 않았습니다.").arg(objectName()),
                      DbError::Kind::Input);
    if (m_def->kind != ProcKind::Select)
        throw DbError(QStringLiteral("%1은(는) 결과를 돌려주지 않는 프로시저입니다.").arg(objectName()),
                      DbError::Kind::Input);
    dropRest();
    const quint64 load = ++m_load;
    m_fetching = true;
    const QString key = cacheKey();
    // The cache key and the caching decision are taken now, because the inputs may change before
    // the answer arrives.
    const bool caching = !m_cache.isEmpty() || m_caching;
    PendingCall *call = m_connection->callHeadAsync(
        *m_def, m_inputs, context,
        [this, self = QPointer<StoredProc>(this), load, key, caching,
         done = std::move(done)](Connection::Rows rows, std::shared_ptr<PendingRows> rest) {
            // The answer goes to the caller; the rows to a set still there.
            if (!self || load != m_load) {
                // A deleted set or a newer load discards the answer and releases its unread rest.
                Connection::dropRest(rest);
                return;
            }
            m_fetching = false;
            if (caching && !rest)
                m_cache.insert(key, rows);
            m_rest = std::move(rest);
            take(std::move(rows));
            if (m_rest)
                fetchRestLater();
            else
                emit completed();
            if (done)
                done();
        });
    // On failure nothing is cached and the set empties, unless a newer load has taken over.
    connect(call, &PendingCall::finished, this, [this, call, load] {
        if (load != m_load || !call->error())
            return;
        m_fetching = false;
        failLoad();
    });
    return call;
}

PendingCall *StoredProc::requeryTogetherAsync(const QList<StoredProc *> &procs, QObject *context,
                                              std::function<void()> done)
{
    if (procs.isEmpty())
        throw DbError(QStringLiteral("함께 읽을 조회가 없습니다."), DbError::Kind::Input);
    // together() requires one shared connection and records each procedure's inputs, cache key and
    // load number at this moment.
    const Together t = together(procs);
    return t.connection->callSelectsAsync(t.calls, context,
                                          [t, done = std::move(done)](QVector<Connection::Rows> results) {
                                              t.take(std::move(results));
                                              if (done)
                                                  done();
                                          });
}

PendingCall *StoredProc::executeAsync(QObject *context, std::function<void()> done, const QString &keyInput)
{
    if (!m_connection)
        throw DbError(QStringLiteral("%1: 연결이 지정되지 않았습니다.").arg(objectName()),
                      DbError::Kind::Input);
    // Without keyInput this is a plain call whose returned rows are ignored.
    if (keyInput.isEmpty())
        return m_connection->callAsync(*m_def, m_inputs, context, [done = std::move(done)](Connection::Rows) {
            if (done)
                done();
        });
    // A key another client took meanwhile: a fresh one, and the same call again, in the one job.
    int keyIndex = -1;
    // Case is ignored, and the last matching input is the key slot because the loop does not stop
    // at a match.
    for (std::size_t i = 0; i < m_def->inputs.size(); ++i)
        if (keyInput.compare(QLatin1String(m_def->inputs[i].name), Qt::CaseInsensitive) == 0)
            keyIndex = int(i);
    if (keyIndex < 0)
        throw DbError(QStringLiteral("%1에 입력 항목 %2이(가) 없습니다.").arg(objectName(), keyInput),
                      DbError::Kind::Input);
    // The work runs on its own copy of the inputs, so the key finally used comes back through this
    // shared value.
    auto usedKey = std::make_shared<QVariant>();
    const ProcDef *def = m_def;
    PendingCall *call = m_connection->workAsync(
        QLatin1String(def->name),
        [def, inputs = m_inputs, keyIndex, usedKey](UnitCalls &unit) mutable {
            // Up to 3 attempts: the first uses the given key and each later one a fresh EntryGuid.
            // A retry happens only when the error is a duplicate on a constraint ending in _GUID.
            for (int attempt = 1;; ++attempt) {
                try {
                    unit.call(*def, inputs);
                    *usedKey = inputs[keyIndex];
                    return;
                } catch (const DbError &e) {
                    const bool keyTaken =
                        e.isDuplicateKey() && e.constraint().endsWith(QLatin1String("_GUID"));
                    if (!keyTaken || attempt >= 3)
                        throw;
                    inputs[keyIndex] = EntryGuid();
                }
            }
        },
        context,
        [this, self = QPointer<StoredProc>(this), keyIndex, usedKey, done = std::move(done)] {
            // The used key is written back only while this object still exists, so a later call
            // sends the same key.
            if (self)
                m_inputs[keyIndex] = *usedKey;
            if (done)
                done();
        });
    return call;
}

void StoredProc::complete()
{
    if (!m_rest)
        return;
    const std::shared_ptr<PendingRows> rest = std::move(m_rest);
    m_rest.reset();
    // The load number is kept because the blocking fetch lets the window repaint. A reload
    // meanwhile must keep its own rows.
    const quint64 load = m_load;
    QVector<QVector<QVariant>> more;
    m_fetching = true;
    try {
        more = m_connection->fetchRest(rest);
    } catch (const DbError &e) {
        m_fetching = false;
        if (load != m_load)
            return; // loaded again meanwhile
        // Half a list would show wrong totals and numbers: nothing is shown instead.
        failLoad();
        emit currentRowChanged(-1);
        emit restFailed(e.message());
        return;
    }
    m_fetching = false;
    if (load != m_load)
        return;
    append(std::move(more));
}

void StoredProc::append(QVector<QVector<QVariant>> more)
{
    // Also when nothing more came, and complete before the views hear of it: the sums under the
    // grid wait for this.
    m_appending = true;
    emit aboutToRefresh();
    m_rows += more;
    // More rows may now follow the current one, so an earlier end of data no longer holds.
    m_eof = false;
    emit refreshed();
    m_appending = false;
    emit completed();
}

void StoredProc::dropRest()
{
    Connection::dropRest(m_rest);
    m_rest.reset();
}

void StoredProc::take(Connection::Rows result)
{
    emit aboutToRefresh();
    // The server's column names win where they differ from the catalogue (they should not).
    if (!result.columns.isEmpty() && result.columns != m_columns) {
        m_columns = result.columns;
        m_columnIndex.clear();
        for (int i = 0; i < m_columns.size(); ++i)
            m_columnIndex.insert(m_columns[i].toUpper(), i);
    }
    m_rows = std::move(result.rows);
    // The current row returns to the first; m_eof is set only for an empty answer.
    m_row = 0;
    m_eof = m_rows.isEmpty();
    m_open = true;
    emit refreshed();
    // recNo() gives -1 for an empty answer.
    emit currentRowChanged(recNo());
}

QString StoredProc::cacheKey() const
{
    QStringList parts;
    for (const QVariant &v : m_inputs)
        parts << (v.isValid() && !v.isNull() ? QLatin1Char('=') + v.toString() : QStringLiteral("null"));
    return parts.join(QChar(0x1f));
}

void StoredProc::requeryCached()
{
    const auto hit = m_cache.constFind(cacheKey());
    if (hit != m_cache.constEnd()) {
        // A cache hit counts as a load, and an unread rest of the previous one is dropped.
        dropRest();
        ++m_load;
        take(*hit);
        emit completed();
        return;
    }
    // m_caching makes run() store this answer even while the cache is still empty.
    m_caching = true;
    requery();
    m_caching = false;
}

StoredProc::Together StoredProc::together(const QList<StoredProc *> &procs)
{
    Together t;
    // The first procedure's connection is the one every member must share; a member without one
    // fails the check.
    t.connection = procs.first()->m_connection;
    for (StoredProc *p : procs) {
        if (!p->m_connection || p->m_connection != t.connection)
            throw DbError(QStringLiteral("%1: 함께 읽는 조회는 같은 연결이어야 합니다.").arg(p->objectName()),
                          DbError::Kind::Input);
        t.procs << p;
        t.calls << Connection::Select{p->m_def, p->m_inputs};
        t.keys << p->cacheKey();
        t.loads << p->m_load;
    }
    return t;
}

void StoredProc::Together::take(QVector<Connection::Rows> results) const
{
    // Every set hears of its rows only once all have them: a view told of one may read another.
    for (int i = 0; i < procs.size(); ++i) {
        // procs holds QPointers, so procedures deleted while the request ran are null here and
        // skipped.
        if (StoredProc *p = procs[i]) {
            p->m_fetching = false;
            // Each answer is cached even when the set then skips it, so requeryCached() can still
            // reuse it for those inputs.
            p->m_cache.insert(keys[i], results[i]);
        }
    }
    for (int i = 0; i < procs.size(); ++i) {
        StoredProc *p = procs[i];
        if (!p)
            continue;
        // Loaded meanwhile, or asked for other inputs by a view told of an earlier one's rows:
        // what it has now is newer.
        if (p->m_load != loads[i] || p->cacheKey() != keys[i])
            continue;
        // Counts as a new load, so a rest or asynchronous answer still pending for the old rows is
        // void.
        p->dropRest();
        ++p->m_load;
        p->take(std::move(results[i]));
        emit p->completed();
    }
}

void StoredProc::requeryTogether(const QList<StoredProc *> &procs)
{
    if (procs.isEmpty())
        return;
    const Together t = together(procs);
    // While the call waits the window repaints: the rows shown are not the answer yet.
    for (StoredProc *p : procs)
        p->m_fetching = true;
    QVector<Connection::Rows> results;
    try {
        results = t.connection->callSelects(t.calls);
    } catch (...) {
        // On failure only the fetching flags are undone, so rows, load numbers and cache stay as
        // they were.
        for (StoredProc *p : procs)
            p->m_fetching = false;
        throw;
    }
    t.take(std::move(results));
}

void StoredProc::showRows(Connection::Rows rows)
{
    // The given rows count as a new load, like a fresh answer.
    dropRest();
    ++m_load;
    take(std::move(rows));
    emit completed();
}

void StoredProc::open()
{
    if (m_def->kind != ProcKind::Select)
        throw DbError(QStringLiteral("%1은(는) 결과를 돌려주지 않는 프로시저입니다.").arg(objectName()),
                      DbError::Kind::Input);
    // An open set is left as it is; refresh() runs it again.
    if (!m_open)
        run();
}

void StoredProc::refresh()
{
    if (m_def->kind != ProcKind::Select)
        throw DbError(QStringLiteral("%1은(는) 결과를 돌려주지 않는 프로시저입니다.").arg(objectName()),
                      DbError::Kind::Input);
    run();
}

void StoredProc::execute()
{
    if (!m_connection)
        throw DbError(QStringLiteral("%1: 연결이 지정되지 않았습니다.").arg(objectName()),
                      DbError::Kind::Input);
    // Any returned rows are discarded.
    m_connection->call(*m_def, m_inputs);
}

void StoredProc::executeWithFreshKey(const QString &keyInput, int attempts)
{
    for (int attempt = 1;; ++attempt) {
        try {
            execute();
            return;
        } catch (const DbError &e) {
            const bool keyTaken = e.isDuplicateKey() && e.constraint().endsWith(QLatin1String("_GUID"));
            // With attempts = 3, the first try uses the key as given and up to two more use fresh
            // keys. Any other error, or a duplicate on the last try, propagates. The fresh key
            // stays in the input.
            if (!keyTaken || attempt >= attempts)
                throw;
            setParam(keyInput, EntryGuid());
        }
    }
}

void StoredProc::close()
{
    // Raising m_load here makes any rest fetch or asynchronous answer for the old rows do nothing.
    dropRest();
    ++m_load;
    emit aboutToRefresh();
    m_open = false;
    m_rows.clear();
    m_row = 0;
    emit refreshed();
}

int StoredProc::columnIndex(const QString &name) const
{
    // An absent name gives -1.
    return m_columnIndex.value(name.toUpper(), -1);
}

int StoredProc::requireColumn(const QString &name) const
{
    const int c = columnIndex(name);
    if (c < 0)
        throw DbError(QStringLiteral("%1에 %2 열이 없습니다.").arg(objectName(), name), DbError::Kind::Input);
    return c;
}

void StoredProc::setRecNo(int row)
{
    // A row past those loaded first fetches the rest, so that row can be reached.
    if (row >= m_rows.size())
        need();
    if (m_rows.isEmpty())
        return;
    // Out-of-range rows are clamped: with 10 rows, 25 goes to row 9 and -3 to row 0.
    const int r = std::clamp(row, 0, int(m_rows.size()) - 1);
    m_eof = false;
    // currentRowChanged fires only when the row actually moves.
    if (r != m_row) {
        m_row = r;
        emit currentRowChanged(m_row);
    }
}

bool StoredProc::first()
{
    m_row = 0;
    m_eof = m_rows.isEmpty();
    emit currentRowChanged(recNo());
    return !m_eof;
}

bool StoredProc::next()
{
    // At the last loaded row the rest is fetched first, so stepping continues into rows not read
    // yet. At the true end m_eof is set and the row stays put.
    if (m_row + 1 >= m_rows.size())
        need();
    if (m_row + 1 >= m_rows.size()) {
        m_eof = true;
        return false;
    }
    ++m_row;
    emit currentRowChanged(m_row);
    return true;
}

bool StoredProc::locate(const QString &column, const QVariant &value)
{
    const int c = requireColumn(column);
    // The search must see every row, so the rest is fetched first.
    need();
    for (int r = 0; r < m_rows.size(); ++r) {
        // Equal QVariants match, and so do equal texts, so an int 5 finds a cell holding the
        // string "5". An invalid cell matches only through the first comparison.
        if (m_rows[r][c] == value ||
            (m_rows[r][c].isValid() && m_rows[r][c].toString() == value.toString())) {
            setRecNo(r);
            return true;
        }
    }
    return false;
}

QVariant StoredProc::field(const QString &name) const
{
    const int c = requireColumn(name);
    // Reads the current row without fetching the rest; an empty set reads as invalid.
    if (m_rows.isEmpty())
        return {};
    return m_rows[m_row].value(c);
}

QVariant StoredProc::value(int row, int column) const
{
    // Only a row past those loaded forces the rest. Negative or still missing rows read as
    // invalid, and QVector::value gives invalid for a column out of range.
    if (row >= m_rows.size())
        need();
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows[row].value(column);
}

QVariant StoredProc::value(int row, const QString &name) const
{
    return value(row, requireColumn(name));
}

} // namespace data
