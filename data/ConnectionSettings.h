#pragma once

#include <QString>

namespace data {

// Where the database is. Defaults match the association's deployment; a machine sets its own
// values in the per-user settings file (group "Database"). An empty server means the embedded
// demo database under the user's data folder.
struct ConnectionSettings
{
    QString provider = QStringLiteral("InterBase");
    QString server;
    int port = 3050;
    QString database = QStringLiteral("d:\\fb_data\\vornmanager\\vornmain.fdb");
    QString user = QStringLiteral("sysdba");
    QString password; // never logged, shown or written back

    bool embedded() const { return server.trimmed().isEmpty(); }
    // The text handed to the client library: "host/port:path", or the plain path when embedded.
    QString connectString() const;
    // What error messages show: server and port (or the file), never the password.
    QString displayAddress() const;

    static QString defaultPassword();
    // Reads the settings file; the embedded default points at embeddedDemoPath().
    static ConnectionSettings load();
    static QString embeddedDemoPath();
};

} // namespace data
