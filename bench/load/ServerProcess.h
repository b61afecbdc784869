#pragma once

#include <QString>

// The local Firebird server (127.0.0.1:3050) as a process: found, killed, frozen and started again
// with the project's own scripts under server/. All of it needs root.
namespace load::server {

// Empty when the server may be used here (root, the firebird user, the three passwords in the
// environment); otherwise why not.
QString unavailable();

// The project's sources (VORN_SOURCE_DIR in the environment, or where it was built from).
QString sourceDir();

// The process that listens on 127.0.0.1:3050: the one start-server.sh recorded, or else the one
// the socket table names. 0 when none runs.
qint64 pid();

bool signal(qint64 pid, int sig);
// Waits up to ms for the process to end.
bool waitGone(qint64 pid, int ms);

// server/start-server.sh: starts the server unless it runs; false with its output on failure.
bool start(QString *output = nullptr);

// server/setup-server.sh --demo --database path: a fresh demo database on the server, with the
// logins; the folder must be reachable by the firebird user.
bool createDatabase(const QString &path, QString *output = nullptr);

// The server's own online validation of the database (as SYSDBA); true when it found no error.
bool validate(const QString &path, QString *output = nullptr);

} // namespace load::server
