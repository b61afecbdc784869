#pragma once

#include "data/ConnectionSettings.h"

#include <QString>

namespace gate {

// The service's settings file (INI, readable only by the service's system user):
//   [Gate]     Listen=0.0.0.0:8443, Certificate=PEM file, Key=PEM file, Attachments=16,
//              ExistsPerAddress=300 (entry-exists lookups a minute from one client address)
//   [Database] Server=127.0.0.1, Port=3050, Database=path, User=VORN_GATE, Password=...
struct GateConfig
{
    QString listen = QStringLiteral("0.0.0.0:8443");
    QString certificateFile;
    QString keyFile;
    int attachments = 16;
    int existsPerAddress = 300;
    data::ConnectionSettings database;

    static QString defaultFile() { return QStringLiteral("/etc/vorn/vorn-gate.conf"); }
    // Reads the file; an empty *error means it is usable.
    static GateConfig load(const QString &file, QString *error);
};

} // namespace gate
