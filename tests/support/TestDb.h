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
    data::ConnectionSettings settings() const;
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
