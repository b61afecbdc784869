/*
 * Finds, signals and restarts the local Firebird server and the gateway service as processes, and
 * runs the project's shell scripts that start them and build the demo database. Process ids come
 * from the pid files the start scripts write and are checked against /proc before use; the
 * server's lookup falls back to the socket table. Each script runs synchronously through runScript
 * with merged output and a two-minute limit, so every call blocks its thread. validate runs the
 * server's own validation through fbsvcmgr as SYSDBA, with the password from the environment that
 * unavailable requires to be set.
 */
#include "load/ServerProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace load::server {

namespace {

const char kPidFile[] = "/run/firebird3.0/vorn-test.pid";
const char kServerBinary[] = "/usr/sbin/firebird";
const char kGatePidFile[] = "/run/vorn-gate/vorn-gate.pid";
const char kGateUser[] = "vorn-gate";

// A pid counts as the server only when its /proc exe link resolves to the Firebird binary, so a
// recycled pid now held by another program is rejected; 0 or a negative value, as from an empty or
// unreadable file, fails at once.
bool isServer(qint64 pid)
{
    return pid > 0 &&
           QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == QLatin1String(kServerBinary);
}

// The script is server/<name> under sourceDir(). True only when it finished within 120 s, exited
// normally and returned 0; the merged stdout and stderr are handed back even on failure, for the
// caller to report.
bool runScript(const QString &name, const QStringList &args, QString *output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QDir(sourceDir()).filePath(QStringLiteral("server/") + name), args);
    const bool done = p.waitForFinished(120000);
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

// Checks the effective uid and the firebird account first, then each password variable in turn;
// the first unmet requirement is the reason returned, so an empty result means all of them were
// met.
QString unavailable()
{
    if (::geteuid() != 0 || !getpwnam("firebird"))
        return QStringLiteral("needs root and the firebird user (the server's process is killed and frozen)");
    for (const char *var : {"VORN_SYSDBA_PASSWORD", "VORN_CLIENT_PASSWORD", "VORN_STAFF_PASSWORD"}) {
        if (qEnvironmentVariableIsEmpty(var))
            return QStringLiteral("%1 is not set (the server's passwords come from the environment)")
                .arg(QLatin1String(var));
    }
    return {};
}

QString sourceDir()
{
    // The environment variable wins over the path compiled in as VORN_SOURCE_DIR, so a moved build
    // can still find the server/ scripts.
    const QString env = qEnvironmentVariable("VORN_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(VORN_SOURCE_DIR) : env;
}

qint64 pid()
{
    QFile f(QString::fromLatin1(kPidFile));
    if (f.open(QIODevice::ReadOnly)) {
        // Trimmed text that is not a number converts to 0, which isServer rejects.
        const qint64 recorded = f.readAll().trimmed().toLongLong();
        if (isServer(recorded))
            return recorded;
    }
    // A server started otherwise (or whose record was lost) is found by its socket.
    QProcess ss;
    // -H drops the header, -l lists listeners, -t TCP only, -n numeric ports, -p the owning
    // process; a run longer than 5 s yields 0 rather than waiting on.
    ss.start(QStringLiteral("ss"), {QStringLiteral("-Hltnp"), QStringLiteral("sport = :3050")});
    if (!ss.waitForFinished(5000))
        return 0;
    static const QRegularExpression pidField(QStringLiteral("pid=(\\d+)"));
    const QString out = QString::fromLocal8Bit(ss.readAllStandardOutput());
    for (const QString &line : out.split(u'\n')) {
        // Only the loopback listener counts; each candidate's pid= field still has to pass
        // isServer, and the first line that does wins.
        if (!line.contains(QLatin1String("127.0.0.1:3050")))
            continue;
        const qint64 found = pidField.match(line).captured(1).toLongLong();
        if (isServer(found))
            return found;
    }
    return 0;
}

bool signal(qint64 pid, int sig)
{
    // Guarded so that 0 or a negative number never reaches kill, where those values address
    // process groups rather than one process.
    return pid > 0 && ::kill(pid_t(pid), sig) == 0;
}

bool waitGone(qint64 pid, int ms)
{
    // Polls every 20 ms with signal 0, which only probes existence; ms = 1000 gives up to 50
    // probes plus one final check after the loop, so a process that ends during the last sleep
    // still reports gone.
    for (int waited = 0; waited < ms; waited += 20) {
        if (::kill(pid_t(pid), 0) != 0)
            return true;
        QThread::msleep(20);
    }
    return ::kill(pid_t(pid), 0) != 0;
}

bool start(QString *output)
{
    return runScript(QStringLiteral("start-server.sh"), {}, output);
}

bool createDatabase(const QString &path, const QString &gate, QString *output)
{
    // The service is bound to the database at gateAddress(); the script's exit status alone
    // decides success.
    return runScript(QStringLiteral("setup-server.sh"),
                     {QStringLiteral("--demo"), QStringLiteral("--database"), path,
                      QStringLiteral("--listen"), gateAddress(), QStringLiteral("--gate"), gate},
                     output);
}

QString gateAddress()
{
    // Loopback only: the benchmark's demo database is nobody else's business.
    return QStringLiteral("127.0.0.1:%1").arg(gatePort());
}

quint16 gatePort()
{
    return 8443;
}

QString gateConfig()
{
    return QStringLiteral("/etc/vorn/vorn-gate.conf");
}

QString gateCertificate()
{
    return QStringLiteral("/etc/vorn/gate.crt");
}

QString gateLog()
{
    return QStringLiteral("/var/log/vorn-gate.log");
}

QString gateProgram()
{
    // A named binary is returned without any check; the built one beside the benchmark must exist
    // and be executable, and comes back canonical, with symbolic links resolved.
    if (const QString named = qEnvironmentVariable("VORN_GATE_BINARY"); !named.isEmpty())
        return named;
    const QString built =
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../gate/vorn-gate"));
    return QFileInfo(built).isExecutable() ? QFileInfo(built).canonicalFilePath() : QString();
}

qint64 gatePid()
{
    QFile f(QString::fromLatin1(kGatePidFile));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const qint64 recorded = f.readAll().trimmed().toLongLong();
    // A number left from an earlier run may name anything by now: only the service's user's own.
    const QFileInfo proc(QStringLiteral("/proc/%1").arg(recorded));
    // Anything else (zero, no /proc entry, another owner) reads as 0, the same as no service
    // running.
    return recorded > 0 && proc.exists() && proc.owner() == QLatin1String(kGateUser) ? recorded : 0;
}

bool startGate(const QString &gate, QString *output)
{
    return runScript(QStringLiteral("start-gate.sh"),
                     {QStringLiteral("--config"), gateConfig(), QStringLiteral("--gate"), gate}, output);
}

bool validate(const QString &path, QString *output)
{
    QProcess p;
    // ISC_USER and ISC_PASSWORD are the Firebird client's credentials from the environment, so the
    // password stays off the command line.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("ISC_PASSWORD"), qEnvironmentVariable("VORN_SYSDBA_PASSWORD"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("fbsvcmgr"), {QStringLiteral("127.0.0.1/3050:service_mgr"),
                                         QStringLiteral("action_validate"), QStringLiteral("dbname"), path});
    const bool done = p.waitForFinished(120000);
    const QString out = QString::fromLocal8Bit(p.readAll());
    if (output)
        *output = out;
    // Success needs all three: exit code 0, the "Validation finished" line, and no "error"
    // anywhere in any letter case; a timeout leaves done false.
    return done && p.exitCode() == 0 && out.contains(QLatin1String("Validation finished")) &&
           !out.contains(QLatin1String("error"), Qt::CaseInsensitive);
}

} // namespace load::server
