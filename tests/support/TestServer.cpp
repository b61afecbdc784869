/*
 * Sets up and drives a real database server and the vorn-gate service for tests run as root. The
 * constructor runs setup-server.sh on a fresh file, creates two direct logins through isql and
 * adds a staff account with the gate program, stopping at the first failure with m_ok false and
 * m_error holding the output. Settings reach that database through the gate or directly over TCP;
 * the static methods start, stop, pause and find the processes through scripts, pid files and
 * signals.
 */
#include "support/TestServer.h"

#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace {

const char kPidFile[] = "/run/firebird3.0/vorn-test.pid";
const char kGatePidFile[] = "/run/vorn-gate/vorn-gate.pid";

bool runScript(const QString &name, const QStringList &args, QString *output)
{
    QProcess p;
    // Output and errors share one channel so a failure report shows both in order.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QDir(TestDb::sourceDir()).filePath(QStringLiteral("server/") + name), args);
    const bool done = p.waitForFinished(120000);
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    // Success needs a finish within two minutes, a normal exit and exit code 0.
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The service program of this build: the suites of an instrumented build test its own service.
QString gateBinary()
{
    // VORN_GATE_BINARY wins; next comes gate/vorn-gate beside VORN_APP_BINARY when it is
    // executable; otherwise empty, and callers pass no --gate argument or fall back to the
    // installed program.
    if (const QString named = qEnvironmentVariable("VORN_GATE_BINARY"); !named.isEmpty())
        return named;
    if (const QString app = qEnvironmentVariable("VORN_APP_BINARY"); !app.isEmpty()) {
        const QString beside = QFileInfo(app).dir().filePath(QStringLiteral("gate/vorn-gate"));
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
    return {};
}

QStringList gateArgs()
{
    const QString gate = gateBinary();
    return gate.isEmpty() ? QStringList() : QStringList{QStringLiteral("--gate"), gate};
}

qint64 pidIn(const char *file)
{
    QFile f(QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // A missing file or text that is not a number gives 0, which callers take as no process.
    return f.readAll().trimmed().toLongLong();
}

// SQL text literal: quotes doubled.
QString literal(const QString &text)
{
    QString quoted = text;
    // O'Neil becomes 'O''Neil'.
    return QLatin1Char('\'') + quoted.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

} // namespace

QString TestServer::unavailable()
{
    // An empty result means the server tests can run; otherwise it names the first unmet need,
    // root and the user before each password variable.
    if (::geteuid() != 0 || !getpwnam("firebird"))
        return QStringLiteral(
            "the server tests need root and the firebird user (run through scripts/test.sh)");
    for (const char *var : {"VORN_SYSDBA_PASSWORD", "VORN_CLIENT_PASSWORD", "VORN_STAFF_PASSWORD"}) {
        if (qEnvironmentVariableIsEmpty(var))
            return QStringLiteral("%1 is not set (scripts/test.sh sets the test server's passwords)")
                .arg(QLatin1String(var));
    }
    return {};
}

TestServer::TestServer()
{
    // The server runs as user firebird: it must reach and own the file.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther);
    m_path = m_dir.filePath(QStringLiteral("vornmain.fdb"));
    // Each later step needs what this script sets up, so every failure returns at once.
    m_ok = runScript(QStringLiteral("setup-server.sh"),
                     QStringList{QStringLiteral("--demo"), QStringLiteral("--database"), m_path,
                                 QStringLiteral("--listen"), gateAddress()} +
                         gateArgs(),
                     &m_error);
    if (!m_ok)
        return;
    // The direct logins, passwords on isql's standard input.
    QString out;
    // CREATE OR ALTER lets the step run where the logins already exist; literal() quotes each
    // password so a quote inside it stays part of the text.
    m_ok = isql(QStringLiteral("SYSDBA"), qEnvironmentVariable("VORN_SYSDBA_PASSWORD"),
                QStringLiteral("CREATE OR ALTER USER VORN_CLIENT PASSWORD %1 USING PLUGIN Srp;\n"
                               "CREATE OR ALTER USER VORN_STAFF PASSWORD %2 USING PLUGIN Srp;\n"
                               "COMMIT;\n")
                    .arg(literal(qEnvironmentVariable("VORN_CLIENT_PASSWORD")),
                         literal(qEnvironmentVariable("VORN_STAFF_PASSWORD"))),
                &out);
    if (!m_ok) {
        m_error = QStringLiteral("could not create the logins VORN_CLIENT and VORN_STAFF:\n") + out;
        return;
    }
    // A staff account of the service, as the administrator makes one.
    QProcess add;
    add.setProcessChannelMode(QProcess::MergedChannels);
    add.start(gateProgram(), {QStringLiteral("--config"), gateConfig(), QStringLiteral("staff"),
                              QStringLiteral("add"), staffName()});
    // The password and a line end go to the gate program's standard input; closing the channel
    // gives it the end of input.
    add.write(staffPassword().toUtf8() + '\n');
    add.closeWriteChannel();
    m_ok = add.waitForFinished(60000) && add.exitStatus() == QProcess::NormalExit && add.exitCode() == 0;
    if (!m_ok)
        m_error =
            QStringLiteral("could not add the staff account:\n") + QString::fromLocal8Bit(add.readAll());
}

static data::ConnectionSettings on(const QString &path, const QString &user, const char *passwordVar)
{
    data::ConnectionSettings s;
    // Direct logins bypass the gate and reach the server on port 3050, naming the database by its
    // file path.
    s.server = QStringLiteral("127.0.0.1");
    s.port = 3050;
    s.database = path;
    s.user = user;
    s.password = qEnvironmentVariable(passwordVar);
    return s;
}

data::ConnectionSettings TestServer::client() const
{
    data::ConnectionSettings s;
    // Only the gate's address and certificate are set; these settings carry no user or password.
    s.address = gateAddress();
    s.certificate = gateCertificate();
    return s;
}

data::ConnectionSettings TestServer::staff() const
{
    return client();
}

QString TestServer::staffName()
{
    return QStringLiteral("사무국시험");
}

QString TestServer::staffPassword()
{
    return qEnvironmentVariable("VORN_STAFF_PASSWORD");
}

QString TestServer::gateCertificate()
{
    return QStringLiteral("/etc/vorn/gate.crt");
}

QString TestServer::gateProgram()
{
    const QString built = gateBinary();
    return built.isEmpty() ? QStringLiteral("/usr/bin/vorn-gate") : built;
}

data::ConnectionSettings TestServer::directClient() const
{
    return on(m_path, QStringLiteral("VORN_CLIENT"), "VORN_CLIENT_PASSWORD");
}

data::ConnectionSettings TestServer::directStaff() const
{
    return on(m_path, QStringLiteral("VORN_STAFF"), "VORN_STAFF_PASSWORD");
}

data::ConnectionSettings TestServer::admin() const
{
    return on(m_path, QStringLiteral("SYSDBA"), "VORN_SYSDBA_PASSWORD");
}

QString TestServer::gateConfig()
{
    return QStringLiteral("/etc/vorn/vorn-gate.conf");
}

QString TestServer::gateAddress()
{
    // Loopback only: a test's demo database is nobody else's business.
    return QStringLiteral("127.0.0.1:8443");
}

bool TestServer::isql(const QString &user, const QString &password, const QString &sql, QString *output) const
{
    QProcess p;
    // The credentials reach isql through its environment rather than its command line.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), user);
    env.insert(QStringLiteral("ISC_PASSWORD"), password);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                        QStringLiteral("127.0.0.1/3050:") + m_path});
    p.write(sql.toUtf8());
    p.closeWriteChannel();
    const bool done = p.waitForFinished(60000);
    const QString out = QString::fromUtf8(p.readAll());
    if (output)
        *output = out;
    // isql's exit code is not checked: output containing either marker fails the call even when
    // isql finished.
    return done && !out.contains(QStringLiteral("Statement failed")) &&
           !out.contains(QStringLiteral("SQLSTATE"));
}

void TestServer::dropAttachments(const QString &user) const
{
    // Deleting rows of MON$ATTACHMENTS ends those connections; CURRENT_CONNECTION spares isql's
    // own. The result is ignored.
    isql(QStringLiteral("SYSDBA"), qEnvironmentVariable("VORN_SYSDBA_PASSWORD"),
         QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$USER = '%1' AND MON$ATTACHMENT_ID <> "
                        "CURRENT_CONNECTION;\nCOMMIT;\n")
             .arg(user));
}

bool TestServer::start()
{
    return runScript(QStringLiteral("start-server.sh"), {}, nullptr);
}

bool TestServer::stop()
{
    return runScript(QStringLiteral("stop-server.sh"), {}, nullptr);
}

qint64 TestServer::serverPid()
{
    return pidIn(kPidFile);
}

void TestServer::freeze()
{
    // With no pid file nothing is signalled; SIGSTOP leaves the server unanswering until thaw()
    // sends SIGCONT.
    if (const qint64 pid = serverPid())
        ::kill(pid_t(pid), SIGSTOP);
}

void TestServer::thaw()
{
    if (const qint64 pid = serverPid())
        ::kill(pid_t(pid), SIGCONT);
}

bool TestServer::startGate()
{
    // The same --gate choice as at setup, so a restart runs the same binary.
    return runScript(QStringLiteral("start-gate.sh"), gateArgs(), nullptr);
}

bool TestServer::stopGate()
{
    return runScript(QStringLiteral("stop-gate.sh"), {}, nullptr);
}

qint64 TestServer::gatePid()
{
    return pidIn(kGatePidFile);
}
