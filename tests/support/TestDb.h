#pragma once

#include "data/ConnectionSettings.h"

#include <QString>
#include <QTemporaryDir>

// A fresh embedded database for one test fixture: created once per test program by
// server/create-db.sh (with or without demo data) and copied for every fixture.
class TestDb
{
public:
    explicit TestDb(bool demo = true);

    QString path() const { return m_path; }
    // The program's own login (VORN_CLIENT, embedded).
    data::ConnectionSettings settings() const;
    // The association's staff login (VORN_STAFF): publishing.
    data::ConnectionSettings staffSettings() const;
    // The administrator, for a test that must look behind the procedures.
    data::ConnectionSettings adminSettings() const;
    // Runs SQL as the administrator, in this process (the embedded engine serves one process):
    // what the association does behind the procedures, such as marking an entry paid.
    void adminExec(const QString &sql) const;
    // The first column of the first row of a query run as the administrator.
    QVariant adminValue(const QString &sql) const;
    // Adds count sparring entries of official 1 for a school in competition 1, numbered 1..count.
    // The last ten are 50,000-won entries of category 1 (they sort first in the list); the others
    // 70,000-won entries of category 2. A list long enough to arrive in parts.
    void addSparringEntries(int school, int count) const;

    // Writes these settings into the program's settings file (test mode), so code that
    // loads the stored settings reaches this database.
    void makeDefault() const;

    static QString sourceDir();
    // Runs server/create-db.sh; fails the test run on error.
    static void create(const QString &path, bool demo);

private:
    QTemporaryDir m_dir;
    QString m_path;
};
