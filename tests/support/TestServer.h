#pragma once

#include "data/ConnectionSettings.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The association's server on this machine, set up by the project's own command
// (server/setup-server.sh): Firebird on 127.0.0.1:3050 with a fresh demo database for one test
// program, and the service vorn-gate on 127.0.0.1:8443 bound to that database. The direct logins
// VORN_CLIENT and VORN_STAFF, which a deployed server no longer has, are made here for the
// suites that test the procedures without the service. Needs root and the passwords in
// VORN_SYSDBA_PASSWORD, VORN_CLIENT_PASSWORD and VORN_STAFF_PASSWORD (scripts/test.sh makes
// them up). The service program is VORN_GATE_BINARY when set, else gate/vorn-gate beside
// VORN_APP_BINARY when built, else setup-server.sh's own choice.
class TestServer
{
public:
    // Empty when the server can be used here; otherwise why not (the test skips).
    static QString unavailable();

    TestServer();
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QString path() const { return m_path; }

    // Through the service, as the programs connect (the certificate pinned by its file).
    data::ConnectionSettings client() const;
    data::ConnectionSettings staff() const;
    // The service's staff account the fixture made (vorn-gate staff add).
    static QString staffName();
    static QString staffPassword();
    // Straight to Firebird, as the service itself does: the logins VORN_CLIENT, VORN_STAFF, SYSDBA.
    data::ConnectionSettings directClient() const;
    data::ConnectionSettings directStaff() const;
    data::ConnectionSettings admin() const;

    // The service's settings file as setup-server.sh wrote it (the service's own Firebird login
    // and password, its certificate and key), and where the service listens.
    static QString gateConfig();
    static QString gateAddress();
    static QString gateCertificate();
    // The service program the suites run (this build's).
    static QString gateProgram();

    // Runs an SQL script with isql-fb over the network as the given login; false with the
    // output in *output when isql reports an error.
    bool isql(const QString &user, const QString &password, const QString &sql,
              QString *output = nullptr) const;
    // Ends every attachment of a login (as the administrator), as a lost link would.
    void dropAttachments(const QString &user) const;

    // The server process: stopped and frozen as a broken or overloaded server would be.
    static bool start();
    static bool stop();
    static qint64 serverPid();
    static void freeze();
    static void thaw();

    // The service process (server/start-gate.sh, stop-gate.sh): started again or stopped, as an
    // update or a crash of the service would.
    static bool startGate();
    static bool stopGate();
    static qint64 gatePid();

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_ok = false;
    QString m_error;
};

// For a test's initTestCase: skips the whole test program when the server cannot be used here,
// otherwise sets `server` (a std::unique_ptr<TestServer>) up and checks that it is ready.
#define VORN_START_TEST_SERVER(server)                                                                       \
    do {                                                                                                     \
        if (const QString why_ = TestServer::unavailable(); !why_.isEmpty())                                 \
            QSKIP(qPrintable(why_));                                                                         \
        server = std::make_unique<TestServer>();                                                             \
        QVERIFY2(server->ok(), qPrintable(server->error()));                                                 \
    } while (false)
