#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

QString TestDb::sourceDir()
{
    const QString env = qEnvironmentVariable("VORN_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(VORN_SOURCE_DIR) : env;
}

void TestDb::create(const QString &path, bool demo)
{
    QProcess p;
    QStringList args{path};
    if (demo)
        args << QStringLiteral("--demo");
    p.start(QDir(sourceDir()).filePath(QStringLiteral("server/create-db.sh")), args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("create-db.sh failed: %s %s", p.readAllStandardOutput().constData(),
               p.readAllStandardError().constData());
}

TestDb::TestDb(bool demo)
{
    // One template per test program and kind; each fixture works on its own copy.
    static QTemporaryDir templates;
    const QString tmpl = templates.filePath(demo ? QStringLiteral("demo.fdb") : QStringLiteral("empty.fdb"));
    if (!QFile::exists(tmpl))
        create(tmpl, demo);
    static int counter = 0;
    m_path = m_dir.filePath(QStringLiteral("test%1.fdb").arg(++counter));
    if (!QFile::copy(tmpl, m_path))
        qFatal("cannot copy the template database");
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                      QFileDevice::WriteGroup);
}

data::ConnectionSettings TestDb::settings() const
{
    data::ConnectionSettings s;
    s.server.clear();
    s.database = m_path;
    s.password = data::ConnectionSettings::defaultPassword();
    return s;
}

void TestDb::makeDefault() const
{
    QStandardPaths::setTestModeEnabled(true);
    QSettings ini;
    ini.beginGroup(QStringLiteral("Database"));
    ini.setValue(QStringLiteral("Server"), QString());
    ini.setValue(QStringLiteral("EmbeddedPath"), m_path);
    ini.remove(QStringLiteral("Password"));
}
