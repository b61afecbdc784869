#pragma once

#include <QByteArray>
#include <QString>

namespace data {

// Where the data is and how to reach it. Three modes:
//  - remote: the association's service (group "Server": Address=host:port, Certificate= a PEM
//    file or the SHA-256 fingerprint of the service's certificate). The programs hold no
//    database login; [Database] User and Password are not used.
//  - server: a Firebird server directly (group "Database": Server, Port, Database, User,
//    Password). Only the service itself and the tests build such settings in code; a settings
//    file that still names [Database] Server is an old deployment (legacyServer) and is refused
//    with a sentence saying what to write instead.
//  - embedded: nothing named anywhere; the demo database in the user's data folder
//    ([Database] EmbeddedPath).
// A deployment writes the system-wide settings file (Qt's system scope, e.g.
// /etc/xdg/vorn/vorn-online.conf); the user's own file may override single values. A system file
// that names a service is never turned into demo mode by a user file. [Database] Timeout is the
// seconds a call may take, in every mode.
struct ConnectionSettings
{
    QString provider = QStringLiteral("InterBase");
    QString address;     // the service, host:port
    QString certificate; // PEM file or SHA-256 fingerprint; empty: the system's certificate authorities
    QString server;
    int port = 3050;
    QString database = QStringLiteral("d:\\fb_data\\vornmanager\\vornmain.fdb");
    QString user = defaultUser();
    QString password; // never logged, shown or written back
    int timeoutSeconds = 15;
    // Set by load() when a settings file names [Database] Server but no service address.
    bool legacyServer = false;
    QString legacyServerFile; // the file that names it

    bool remote() const { return !address.trimmed().isEmpty(); }
    bool embedded() const { return server.trimmed().isEmpty() && address.trimmed().isEmpty(); }
    // The certificate setting as a SHA-256 digest (32 bytes) when it is a fingerprint (64 hex
    // digits, colons and spaces allowed, any case); empty when it names a file or nothing.
    QByteArray certificateFingerprint() const;
    // The text handed to the client library: "host/port:path", or the plain path when embedded.
    QString connectString() const;
    // What error messages show: the service's address, the server and port, or the file; never
    // the password.
    QString displayAddress() const;
    // A Korean sentence saying what is missing or outdated before a connection can be tried (an
    // old [Database] Server setting, a server without a password); empty when nothing is.
    QString missingSetting() const;

    static QString defaultUser() { return QStringLiteral("VORN_CLIENT"); }
    // Reads the settings (system scope under the user's); the embedded default points at
    // embeddedDemoPath().
    static ConnectionSettings load();
    static QString embeddedDemoPath();
    // The system-wide settings file a deployment writes.
    static QString systemSettingsFile();
};

} // namespace data
