#pragma once

#include "data/Connection.h"
#include "data/ProcCatalogue.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVector>

namespace data {

// A component bound to one server procedure of the catalogue, named like it (objectName).
// Inputs are assigned by name and keep their values for later calls; an input never assigned
// is sent as null. A selectable procedure holds all rows of its last run and a current row;
// columns are read by name without regard to case.
class StoredProc : public QObject
{
    Q_OBJECT
public:
    StoredProc(Connection *connection, const QString &procName, QObject *parent = nullptr);
    // A procedure of another catalogue (the staff's desk); the definition must outlive this.
    StoredProc(Connection *connection, const ProcDef &def, QObject *parent = nullptr);
    ~StoredProc() override;

    const ProcDef &def() const { return *m_def; }
    Connection *connection() const { return m_connection; }

    // Unknown input names are a programming error: DbError(Kind::Input).
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;
    void clearParams();

    // Opens the result set when it is not open yet (runs the procedure).
    void open();
    // Runs the procedure again with the current inputs; the current row goes to the first.
    void refresh();
    // Opens the result set or, when it is open, runs it again: one run either way.
    void requery() { m_open ? refresh() : open(); }
    // Like requery(), but inputs seen before since the last clearCache() give their rows again
    // without a call (for details shown while the focus moves through a list).
    void requeryCached();
    void clearCache() { m_cache.clear(); }
    // Runs every one of procs with its current inputs, all on the first one's connection in one
    // request (Connection::callSelects); each is left open on its own rows, which
    // requeryCached() then gives again for the same inputs. When the request fails none of them
    // changes.
    static void requeryTogether(const QList<StoredProc *> &procs);
    // ---- Without waiting (Connection::callAsync): the rows shown stay until the answer replaces
    // them, then done runs. A failure leaves the set empty and is in the PendingCall's error().
    // A later load makes an earlier one's answer void.
    PendingCall *requeryAsync(QObject *context, std::function<void()> done = {});
    // requeryTogether() without waiting.
    static PendingCall *requeryTogetherAsync(const QList<StoredProc *> &procs, QObject *context,
                                             std::function<void()> done = {});
    // Executes a procedure that returns nothing, without waiting; with keyInput like
    // executeWithFreshKey().
    PendingCall *executeAsync(QObject *context, std::function<void()> done = {},
                              const QString &keyInput = {});

    // Shows rows this procedure gave earlier elsewhere (another window's copy) as its answer,
    // without a call.
    void showRows(Connection::Rows rows);
    // Executes a procedure that returns nothing.
    void execute();
    // Executes a procedure that stores a new record under a key the client made (keyInput):
    // should another client have taken that key meanwhile, a fresh one is made and the call runs
    // again; the key used stays in the input. Records are never merged under one key.
    void executeWithFreshKey(const QString &keyInput, int attempts = 3);
    void close();
    bool isOpen() const { return m_open; }

    // A long list shows its first rows after one round trip: the rest is fetched once the
    // window has had a moment to paint them (one more turn per 1,000 rows), or at once when
    // anything asks for all rows (the count, the rows, a search, a row past those read).
    void setFetchInParts(bool on) { m_inParts = on; }
    bool isComplete() const { return !m_rest && !m_fetching; }
    // True while the rest of a long list is being added (between aboutToRefresh and refreshed).
    bool isAppending() const { return m_appending; }
    // Reads the rest now; when that fails the set is left empty and restFailed() tells why.
    void complete();
    // What has arrived so far, without fetching the rest (for views).
    int loadedCount() const { return int(m_rows.size()); }
    const QVector<QVector<QVariant>> &loadedRows() const { return m_rows; }

    int recordCount() const
    {
        need();
        return int(m_rows.size());
    }
    int columnCount() const { return int(m_columns.size()); }
    QString columnName(int column) const { return m_columns.value(column); }
    int columnIndex(const QString &name) const; // -1 when absent

    // Current row navigation; recNo is 0-based, -1 on an empty set.
    int recNo() const { return m_rows.isEmpty() ? -1 : m_row; }
    void setRecNo(int row);
    bool first();
    bool next();
    bool eof() const
    {
        need();
        return m_eof || m_rows.isEmpty();
    }
    // Moves to the first row whose column equals value; false (row unchanged) when none.
    bool locate(const QString &column, const QVariant &value);

    // Columns of the current row. Asking for a column the procedure does not return is a
    // programming error (DbError); a null value reads as an invalid QVariant / 0 / "".
    QVariant field(const QString &name) const;
    int fieldInt(const QString &name) const { return field(name).toInt(); }
    double fieldDouble(const QString &name) const { return field(name).toDouble(); }
    QString fieldString(const QString &name) const { return field(name).toString(); }
    QByteArray fieldBytes(const QString &name) const { return field(name).toByteArray(); }

    QVariant value(int row, int column) const;
    QVariant value(int row, const QString &name) const;
    const QVector<QVector<QVariant>> &rows() const
    {
        need();
        return m_rows;
    }

signals:
    void aboutToRefresh();
    void refreshed();
    void currentRowChanged(int row);
    // All rows are there (after a load, or once the rest of a long list has arrived).
    void completed();
    // The rest of a long list could not be fetched; the set is empty now.
    void restFailed(const QString &message);

private:
    void init();
    int requireColumn(const QString &name) const;
    void run();

    QString cacheKey() const;
    void take(Connection::Rows result);
    // Procedures read in one request: their calls, and what each was asked with.
    struct Together
    {
        Connection *connection = nullptr;
        QList<QPointer<StoredProc>> procs;
        QVector<Connection::Select> calls;
        QStringList keys;
        QVector<quint64> loads;
        // Gives each procedure still there its rows, unless it was loaded again meanwhile.
        void take(QVector<Connection::Rows> results) const;
    };
    static Together together(const QList<StoredProc *> &procs);
    // Empties the set after a failed load.
    void failLoad();
    // Adds the rest of a long list.
    void append(QVector<QVector<QVariant>> more);
    // Fetches the rest of a long list once the first rows are on screen.
    void fetchRestLater();
    void need() const
    {
        if (m_rest)
            const_cast<StoredProc *>(this)->complete();
        else if (m_restCall)
            m_restCall->finishNow();
    }
    void dropRest();

    Connection *m_connection;
    const ProcDef *m_def;
    QHash<QString, Connection::Rows> m_cache;
    bool m_caching = false;
    QVector<QVariant> m_inputs;
    QStringList m_columns;
    QHash<QString, int> m_columnIndex;
    QVector<QVector<QVariant>> m_rows;
    int m_row = 0;
    bool m_eof = false;
    bool m_open = false;
    bool m_inParts = false;
    bool m_appending = false;
    bool m_fetching = false; // a call for rows is waiting (the window may repaint meanwhile)
    std::shared_ptr<PendingRows> m_rest;
    QPointer<PendingCall> m_restCall; // the rest of a long list on its way
    quint64 m_load = 0;               // counts the loads, so a late fetch of an old rest does nothing
};

} // namespace data
