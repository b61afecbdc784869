#pragma once

#include "data/ConnectionSettings.h"
#include "data/ProcCatalogue.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

namespace data {

// One attachment to the Firebird database, through the client library's own interface.
// Every call runs in a short transaction of its own (read committed, waiting with a lock
// timeout) and is committed at once, unless a UnitOfWork is active on this connection.
// A lost or refused connection raises DbError(Kind::Connection) and the next call attaches
// again. In Disconnected mode the connection attaches on demand and detaches after each call.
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
    void close(); // detaches; an active unit of work is rolled back
    bool isConnected() const;

    // Runs a catalogue procedure with its inputs in catalogue order (an invalid QVariant is
    // sent as null; blobs as QByteArray). Selectable procedures return all their rows.
    Rows call(const ProcDef &def, const QVector<QVariant> &inputs);

    // Checks the inputs against the catalogue without touching the database:
    // DbError(Kind::Input) naming the field for an overlong text or a non-number.
    static QVector<QVariant> checkedInputs(const ProcDef &def, const QVector<QVariant> &inputs);

private:
    friend class UnitOfWork;
    void beginWork();
    void endWork(bool commit);

    struct Impl;
    std::unique_ptr<Impl> d;
    ConnectionSettings m_settings;
    Mode m_mode = Mode::Persistent;
};

// Several calls on one connection as one transaction: commit() makes them durable; leaving the
// scope without commit() rolls all of them back. Units of work do not nest.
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

} // namespace data
