/*
 * Reads the gate's INI settings into a GateConfig, filling defaults for absent keys. It reports
 * the first missing required entry in *error while still returning every value it read.
 */
#include "gate/GateConfig.h"

#include <QFileInfo>
#include <QSettings>

namespace gate {

GateConfig GateConfig::load(const QString &file, QString *error)
{
    GateConfig c;
    // Cleared first, since callers test only whether it is empty.
    error->clear();
    // An unreadable file returns the defaults along with an error.
    if (!QFileInfo(file).isReadable()) {
        *error = QStringLiteral("cannot read the settings file %1").arg(file);
        return c;
    }
    QSettings s(file, QSettings::IniFormat);
    c.listen = s.value(QStringLiteral("Gate/Listen"), c.listen).toString().trimmed();
    c.certificateFile = s.value(QStringLiteral("Gate/Certificate")).toString().trimmed();
    c.keyFile = s.value(QStringLiteral("Gate/Key")).toString().trimmed();
    // Non-numeric values read as 0 and become 1 here; Attachments is clamped to 2..200, so 500
    // gives 200 and 0 gives 2.
    c.existsPerAddress =
        std::max(1, s.value(QStringLiteral("Gate/ExistsPerAddress"), c.existsPerAddress).toInt());
    c.attachments = std::clamp(s.value(QStringLiteral("Gate/Attachments"), c.attachments).toInt(), 2, 200);
    data::ConnectionSettings &d = c.database;
    d.server = s.value(QStringLiteral("Database/Server"), QStringLiteral("127.0.0.1")).toString().trimmed();
    d.port = s.value(QStringLiteral("Database/Port"), 3050).toInt();
    d.database = s.value(QStringLiteral("Database/Database")).toString().trimmed();
    d.user = s.value(QStringLiteral("Database/User"), QStringLiteral("VORN_GATE")).toString().trimmed();
    // The password is not trimmed, so surrounding spaces count.
    d.password = s.value(QStringLiteral("Database/Password")).toString();
    d.timeoutSeconds = 15;
    // Only the first missing entry is reported, checked in this order.
    if (d.database.isEmpty())
        *error = QStringLiteral("%1: [Database] Database is not set").arg(file);
    else if (d.password.isEmpty())
        *error = QStringLiteral("%1: [Database] Password is not set").arg(file);
    else if (c.certificateFile.isEmpty() || c.keyFile.isEmpty())
        *error =
            QStringLiteral("%1: [Gate] Certificate and Key must name the TLS certificate and key").arg(file);
    return c;
}

} // namespace gate
