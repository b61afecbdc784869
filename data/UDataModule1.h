#pragma once

#include "data/Connection.h"
#include "data/ResultSetModel.h"
#include "data/StoredProc.h"

#include <QHash>
#include <QObject>

// The shared, non-visual home of the main connection after login: the procedure components
// that several windows use, a data source (model) for each result set, and the renumbering
// of sparring entries. Created once after a successful login; reached through DataModule1.
class TDataModule1 : public QObject
{
    Q_OBJECT
public:
    // Connects with the given settings (the stored ones when omitted), tells the server who is
    // working (binding: the logged-in user's lookup, run again after every reconnect) and opens
    // the lookups. Connection failures propagate.
    explicit TDataModule1(const data::Binding &binding, QObject *parent = nullptr);
    TDataModule1(const data::ConnectionSettings &settings, const data::Binding &binding,
                 QObject *parent = nullptr);
    // login: the login window's connection, whose link and service session this one goes on with
    // when both reach the association's service.
    TDataModule1(const data::ConnectionSettings &settings, const data::Binding &binding,
                 data::Connection *login, QObject *parent = nullptr);
    ~TDataModule1() override;

    data::Connection *UniConnection1 = nullptr;

    // The shared components, by procedure name ("APPLIED_ATHLETE_SEL").
    data::StoredProc &proc(const QString &name) const;
    // The data source "d_<name>" of a shared result set.
    data::ResultSetModel *source(const QString &name) const;

    // Renumbers A_IDX 1..n of the entries APPLIED_ATHLETE_SEL selects with its current inputs,
    // in the order they are listed: re-runs the list, sends the numbers that differ in one
    // statement (retried when another user's change gets in the way; a failure leaves the old
    // numbers) and re-runs the list only when something changed.
    void UpdateAthleteIndexNo();

    // Takes the association's details (ASSOCIATION_INFO_SEL) for the printouts and fee boxes;
    // done once when the data module connects. read: run the lookup first (it was not read with
    // the others).
    void ReadAssociationDetails(bool read = true);

private:
    void DataModuleCreate(const data::ConnectionSettings &settings, const data::Binding &binding,
                          data::Connection *login);

    QHash<QString, data::StoredProc *> m_procs;
    QHash<QString, data::ResultSetModel *> m_sources;
};

// The one process-wide data module; null until the login succeeded.
extern TDataModule1 *DataModule1;

// The login window's connection, registered by that window while it exists (null clears it).
void RegisterLoginConnection(data::Connection *connection);
// The connection the school search runs on: the login's while there is one, else the data
// module's.
data::Connection *SchoolSearchConnection();
