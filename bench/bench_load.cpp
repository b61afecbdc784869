// Many clubs at once against the association's server on this machine: N clients (officials and
// dojangs, several on the same lists) add, edit, delete and renumber entries through the program's
// gateway and the association's service (vorn-gate), as the programs do, for a bounded time: while
// everything runs (normal), while the service is killed with kill -9 and started again
// (gate-kill), while Firebird is killed with kill -9 and started again (kill), or while Firebird is
// frozen with SIGSTOP for longer than the calls' deadline (freeze). Each client reaches the service
// from a loopback address of its own, as clubs do from theirs (--one-address: all from 127.0.0.1).
// Prints operations per second, errors by kind, how many renumberings succeeded and one line per
// invariant checked afterwards. Works on a fresh demo database of its own with this build's
// service (server/setup-server.sh); needs root and the server's passwords.
#include "common/Log.h"
#include "load/AddressRelay.h"
#include "load/LoadRun.h"
#include "load/ServerProcess.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

data::ConnectionSettings on(const QString &database, const QString &user, const char *passwordVariable)
{
    data::ConnectionSettings s;
    s.server = QStringLiteral("127.0.0.1");
    s.port = 3050;
    s.database = database;
    s.user = user;
    s.password = qEnvironmentVariable(passwordVariable);
    return s;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("vorn"));
    app.setApplicationName(QStringLiteral("vorn-bench-load"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Load run of many clients against the local server."));
    parser.addHelpOption();
    const QCommandLineOption clients(QStringLiteral("clients"), QStringLiteral("Clients (default 20)."),
                                     QStringLiteral("n"), QStringLiteral("20"));
    const QCommandLineOption seconds(QStringLiteral("seconds"),
                                     QStringLiteral("Length of the run (default 60)."), QStringLiteral("s"),
                                     QStringLiteral("60"));
    const QCommandLineOption mode(QStringLiteral("mode"),
                                  QStringLiteral("normal, gate-kill, kill or freeze (default normal)."),
                                  QStringLiteral("mode"), QStringLiteral("normal"));
    const QCommandLineOption timeout(
        QStringLiteral("timeout"),
        QStringLiteral("Deadline of every call in seconds (default 15; 3 in freeze mode)."),
        QStringLiteral("s"));
    const QCommandLineOption share(
        QStringLiteral("share"),
        QStringLiteral("Clients logged in as the same official or dojang (default 3)."), QStringLiteral("n"),
        QStringLiteral("3"));
    const QCommandLineOption think(QStringLiteral("think-ms"),
                                   QStringLiteral("Average pause between a client's operations (default 0)."),
                                   QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the clients' choices (default 1)."),
                                  QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption oneAddress(
        QStringLiteral("one-address"),
        QStringLiteral("Every client from 127.0.0.1, as many PCs behind one address would be."));
    const QCommandLineOption restartDelay(
        QStringLiteral("restart-delay"),
        QStringLiteral("Kill mode: seconds the server stays down beyond a moment (default 0), as on a "
                       "busy machine."),
        QStringLiteral("s"), QStringLiteral("0"));
    const QCommandLineOption oneList(
        QStringLiteral("one-list"),
        QStringLiteral("Every client on one school list as one official (a club's staff at once)."));
    parser.addOptions(
        {clients, seconds, mode, timeout, share, think, seed, oneAddress, restartDelay, oneList});
    parser.process(app);

    load::Options o;
    bool ok = parser.value(clients).toInt() > 0 && parser.value(seconds).toInt() > 0 &&
              load::parseMode(parser.value(mode), &o.mode);
    o.clients = std::min(parser.value(clients).toInt(), 999);
    o.seconds = parser.value(seconds).toInt();
    o.timeoutSeconds = parser.isSet(timeout)          ? parser.value(timeout).toInt()
                       : o.mode == load::Mode::Freeze ? 3
                                                      : 15;
    o.share = parser.value(share).toInt();
    o.thinkMs = parser.value(think).toInt();
    o.seed = parser.value(seed).toUInt();
    o.restartDelaySeconds = std::max(0, parser.value(restartDelay).toInt());
    o.oneList = parser.isSet(oneList);
    if (!ok || o.timeoutSeconds <= 0 || o.share <= 0 || o.thinkMs < 0) {
        say(QStringLiteral("bench_load: bad arguments (see --help)"));
        return 2;
    }
    if (const QString why = load::server::unavailable(); !why.isEmpty()) {
        say(QStringLiteral("bench_load: skipped: ") + why);
        return 0;
    }

    const QString gate = load::server::gateProgram();
    if (gate.isEmpty()) {
        say(QStringLiteral("bench_load: skipped: the service program is not built (gate/vorn-gate beside "
                           "bench/; or name it in VORN_GATE_BINARY)"));
        return 0;
    }

    QTemporaryDir dir;
    // The server runs as user firebird: it must reach the file.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther);
    const QString database = dir.filePath(QStringLiteral("vornmain.fdb"));
    // VORN_BENCH_KEEP=1 keeps the database for a look afterwards.
    if (qEnvironmentVariableIsSet("VORN_BENCH_KEEP")) {
        dir.setAutoRemove(false);
        say(QStringLiteral("database kept: ") + database);
    }
    QString output;
    if (!load::server::createDatabase(database, gate, &output)) {
        say(QStringLiteral("bench_load: could not set up the database: ") + output.trimmed());
        return 2;
    }
    // The gateway's own log (conflicts retried, calls cancelled) stays for a look afterwards.
    const QString logFile =
        QDir::temp().filePath(QStringLiteral("vorn-bench-load-%1.log").arg(load::modeName(o.mode)));
    QFile::remove(logFile);
    Log::setFile(logFile);

    load::Target target;
    target.client.address = load::server::gateAddress();
    target.client.certificate = load::server::gateCertificate();
    target.admin = on(database, QStringLiteral("SYSDBA"), "VORN_SYSDBA_PASSWORD");
    target.gateProgram = gate;
    target.gateLog = load::server::gateLog();
    std::unique_ptr<load::AddressRelay> relay;
    if (!parser.isSet(oneAddress)) {
        relay = std::make_unique<load::AddressRelay>(load::server::gatePort(), o.clients);
        if (!relay->error().isEmpty()) {
            say(QStringLiteral("bench_load: ") + relay->error());
            return 2;
        }
        for (int i = 0; i < o.clients; ++i) {
            data::ConnectionSettings s = target.client;
            s.address = relay->listenAddress(i);
            target.clients << s;
            target.addresses << relay->clientAddress(i);
        }
    }
    const load::Result result = load::run(target, o);
    for (const QString &line : result.report())
        say(line);
    say(QStringLiteral("log: ") + logFile + QStringLiteral(", the service's: ") + target.gateLog);
    return result.violations() == 0 ? 0 : 1;
}
