#pragma once

#include <QString>

// The local Firebird server (127.0.0.1:3050) and the association's service in front of it
// (vorn-gate on 127.0.0.1:8443) as processes: found, killed, frozen and started again with the
// project's own scripts under server/. All of it needs root.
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

// server/setup-server.sh --demo --database path --listen gateAddress() --gate gate: a fresh demo
// database on the server and the service gate bound to it; the folder must be reachable by the
// firebird user.
bool createDatabase(const QString &path, const QString &gate, QString *output = nullptr);

// Where the service listens, its settings file, the certificate the programs pin and its log
// (start-gate.sh's, on a machine without systemd).
QString gateAddress();
quint16 gatePort();
QString gateConfig();
QString gateCertificate();
QString gateLog();
// The service program of this build: VORN_GATE_BINARY, else gate/vorn-gate beside the folder of
// the running benchmark; empty when neither is there.
QString gateProgram();
// The service's process as start-gate.sh recorded it; 0 when none runs.
qint64 gatePid();
// server/start-gate.sh with the program gate: starts the service and returns once it listens.
bool startGate(const QString &gate, QString *output = nullptr);

// The server's own online validation of the database (as SYSDBA); true when it found no error.
bool validate(const QString &path, QString *output = nullptr);

} // namespace load::server
