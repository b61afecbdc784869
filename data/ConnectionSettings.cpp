#include "data/ConnectionSettings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace data {

QString ConnectionSettings::defaultPassword()
{
    // Factory default of the association's server; a deployment overrides it in the settings file.
    return QStringLiteral("tulipgate");
}

QString ConnectionSettings::connectString() const
{
    if (embedded())
        return database;
    return QStringLiteral("%1/%2:%3").arg(server.trimmed()).arg(port).arg(database);
}

QString ConnectionSettings::displayAddress() const
{
    if (embedded())
        return database;
    return QStringLiteral("%1:%2").arg(server.trimmed()).arg(port);
}

QString ConnectionSettings::embeddedDemoPath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(dir).filePath(QStringLiteral("vornmain.fdb"));
}

ConnectionSettings ConnectionSettings::load()
{
    ConnectionSettings s;
    QSettings ini;
    ini.beginGroup(QStringLiteral("Database"));
    s.provider = ini.value(QStringLiteral("Provider"), s.provider).toString();
    s.server = ini.value(QStringLiteral("Server"), QString()).toString();
    s.port = ini.value(QStringLiteral("Port"), s.port).toInt();
    s.user = ini.value(QStringLiteral("User"), s.user).toString();
    s.password = ini.value(QStringLiteral("Password"), defaultPassword()).toString();
    if (s.embedded())
        s.database = ini.value(QStringLiteral("EmbeddedPath"), embeddedDemoPath()).toString();
    else
        s.database = ini.value(QStringLiteral("Database"), s.database).toString();
    return s;
}

} // namespace data
