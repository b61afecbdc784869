/*
 * Runs one load test end to end and turns what it saw into a text report. run() builds the
 * fixture, starts one Client thread per client, all sharing a single Start, and waits for their
 * logins. It then starts the clock and, in a fault mode, kills or freezes a server in the middle
 * of the run, stretching the run until the clients have written again. Once every thread has been
 * joined, it gathers the records, counts gateway sessions from the service's log, and checks the
 * invariants over a fresh administrator link. Result::report() summarises the records by
 * operation, error kind, delete latency, renumbering and fault.
 */
#include "load/LoadRun.h"

#include "data/DbError.h"
#include "load/AdminLink.h"
#include "load/Check.h"
#include "load/Client.h"
#include "load/Fixture.h"
#include "load/ServerProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>

#include <csignal>
#include <memory>
#include <vector>

namespace load {

namespace {

// The order in which report() prints its per-operation lines.
const Op kOps[] = {Op::List, Op::Add, Op::Edit, Op::Delete, Op::Renumber, Op::Login, Op::Foreign};
// The order of the "errors by kind" line; kOtherError comes last, and every kind is printed, even
// at zero.
const int kKinds[] = {int(data::DbError::Kind::Server),   int(data::DbError::Kind::Connection),
                      int(data::DbError::Kind::Input),    int(data::DbError::Kind::Timeout),
                      int(data::DbError::Kind::Conflict), int(data::DbError::Kind::Refused),
                      int(data::DbError::Kind::NotFound), kOtherError};

// For example, 3 of 8 gives "37.5 %"; a whole of zero gives "-" instead of dividing.
QString percent(int part, int whole)
{
    return whole > 0 ? QString::number(100.0 * part / whole, 'f', 1) + QStringLiteral(" %")
                     : QStringLiteral("-");
}

// Ceiling division: 5 clients with a share of 2 need 3 teams.
int teamsFor(int clients, int share)
{
    return clients > 0 ? (clients + share - 1) / share : 0;
}

// Kills the service and starts it again with start-gate.sh, as a crash and its restart would.
void killGate(const Target &target, const Start &start, Result &res)
{
    // A pid of 0 means no process was found through the PID file.
    const qint64 pid = server::gatePid();
    if (pid == 0) {
        res.faultError = QStringLiteral("the service is not running (no process in its PID file)");
        return;
    }
    // The fault times are in seconds since go().
    res.faultStart = start.now() / 1e9;
    // Waits up to 10 s for the killed process to disappear before starting a new one.
    if (!server::signal(pid, SIGKILL) || !server::waitGone(pid, 10000)) {
        res.faultError = QStringLiteral("the service (%1) did not end on kill -9").arg(pid);
        return;
    }
    // One retry after a second's pause; faultInjected stays false on every early return, and
    // faultError says why.
    QThread::msleep(1000);
    QString output;
    if (!server::startGate(target.gateProgram, &output)) {
        QThread::msleep(1000);
        if (!server::startGate(target.gateProgram, &output)) {
            res.faultError = QStringLiteral("start-gate.sh failed: ") + output.trimmed();
            return;
        }
    }
    // faultEnd marks the moment the restarted service was launched, which is the point clients
    // must write after.
    res.faultEnd = start.now() / 1e9;
    res.faultInjected = true;
}

// Kills or freezes Firebird, or kills the service, once the run has gone faultAt of its way.
void injectFault(const Target &target, const Options &o, const Start &start, Result &res)
{
    // The fault moment as a fraction of the planned run; for example, faultAt 0.5 of 60 s is 30e9
    // ns, polled every 10 ms.
    const qint64 at = qint64(o.faultAt * o.seconds * 1e9);
    while (start.now() < at)
        QThread::msleep(10);
    if (o.mode == Mode::GateKill) {
        killGate(target, start, res);
        return;
    }
    const qint64 pid = server::pid();
    if (pid == 0) {
        res.faultError = QStringLiteral("no server process listens on 127.0.0.1:3050");
        return;
    }
    res.faultStart = start.now() / 1e9;
    if (o.mode == Mode::Kill) {
        if (!server::signal(pid, SIGKILL) || !server::waitGone(pid, 10000)) {
            res.faultError = QStringLiteral("the server (%1) did not end on kill -9").arg(pid);
            return;
        }
        // Down for a moment, as a crashed server is until somebody starts it again (or longer, as
        // on a busy machine).
        QThread::msleep(1000u + unsigned(std::max(0, o.restartDelaySeconds)) * 1000u);
        QString output;
        if (!server::start(&output)) {
            QThread::msleep(1000);
            if (!server::start(&output)) {
                res.faultError = QStringLiteral("start-server.sh failed: ") + output.trimmed();
                return;
            }
        }
    } else {
        // Freeze mode stops the process, holds it for frozenFor() seconds, and then resumes it
        // with SIGCONT.
        if (!server::signal(pid, SIGSTOP)) {
            res.faultError = QStringLiteral("the server (%1) could not be stopped").arg(pid);
            return;
        }
        QThread::msleep(unsigned(o.frozenFor()) * 1000u);
        server::signal(pid, SIGCONT);
    }
    res.faultEnd = start.now() / 1e9;
    res.faultInjected = true;
}

// "2026-12-14T10:00:00.000+09:00 127.1.0.5: session opened for D:12:2026" lines of the service's
// log from the byte at, counted by client address.
QHash<QString, int> sessionsOpened(const QString &file, qint64 at, QString *error)
{
    // Reads from byte at, so only sessions opened during this run are counted. On an open or seek
    // failure it sets *error (which must not be null) and returns an empty map.
    QHash<QString, int> opened;
    QFile log(file);
    if (!log.open(QIODevice::ReadOnly) || !log.seek(at)) {
        *error = QStringLiteral("cannot read %1: %2").arg(file, log.errorString());
        return opened;
    }
    // Captures the second whitespace-separated field without its trailing colon, which is the
    // client address.
    static const QRegularExpression line(QStringLiteral("^\\S+ (\\S+): session opened for \\S+$"));
    while (!log.atEnd()) {
        // trimmed() drops the line's newline so that the $ anchor can match.
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(log.readLine()).trimmed());
        if (m.hasMatch())
            ++opened[m.captured(1)];
    }
    return opened;
}

} // namespace

// parseMode() matches text against these names, so a new Mode needs a name here as well as an
// entry in parseMode's list.
QString modeName(Mode mode)
{
    switch (mode) {
    case Mode::Normal:
        return QStringLiteral("normal");
    case Mode::Kill:
        return QStringLiteral("kill");
    case Mode::Freeze:
        return QStringLiteral("freeze");
    case Mode::GateKill:
        return QStringLiteral("gate-kill");
    }
    return {};
}

// Unknown text returns false and leaves *mode untouched.
bool parseMode(const QString &text, Mode *mode)
{
    for (Mode m : {Mode::Normal, Mode::Kill, Mode::Freeze, Mode::GateKill}) {
        if (text == modeName(m)) {
            *mode = m;
            return true;
        }
    }
    return false;
}

QString opName(Op op)
{
    switch (op) {
    case Op::Login:
        return QStringLiteral("login");
    case Op::List:
        return QStringLiteral("list");
    case Op::Add:
        return QStringLiteral("add");
    case Op::Edit:
        return QStringLiteral("edit");
    case Op::Delete:
        return QStringLiteral("delete");
    case Op::Renumber:
        return QStringLiteral("renumber");
    case Op::Foreign:
        return QStringLiteral("foreign");
    }
    return {};
}

// Any value not listed, such as -1 for no error, is named "none".
QString errorKindName(int kind)
{
    using K = data::DbError::Kind;
    switch (kind) {
    case int(K::Server):
        return QStringLiteral("Server");
    case int(K::Connection):
        return QStringLiteral("Connection");
    case int(K::Input):
        return QStringLiteral("Input");
    case int(K::Timeout):
        return QStringLiteral("Timeout");
    case int(K::Conflict):
        return QStringLiteral("Conflict");
    case int(K::Refused):
        return QStringLiteral("Refused");
    case int(K::NotFound):
        return QStringLiteral("NotFound");
    case kOtherError:
        return QStringLiteral("other");
    }
    return QStringLiteral("none");
}

// A failed setup counts as one violation; info entries never count, however they came out.
int Result::violations() const
{
    int n = ready ? 0 : 1;
    for (const Invariant &i : invariants)
        if (!i.ok && !i.info)
            ++n;
    return n;
}

// When setup failed, only the header and the setup error are printed. officials * 2 follows from
// each official serving two schools.
QStringList Result::report() const
{
    const Options &o = options;
    QStringList out;
    out << QStringLiteral(
               "load: mode %1, %2 clients (%3 as %4 officials on %5 school lists, %6 as %7 dojangs), "
               "%8 s, deadline %9 s, think %10 ms, %11")
               .arg(modeName(o.mode))
               .arg(o.clients)
               .arg(sparringClients)
               .arg(officials)
               .arg(officials * 2)
               .arg(pumsaeClients)
               .arg(dojangs)
               .arg(o.seconds)
               .arg(o.timeoutSeconds)
               .arg(o.thinkMs)
               .arg(throughGate ? QStringLiteral("through the service")
                                : QStringLiteral("straight to Firebird"));
    if (!ready) {
        out << QStringLiteral("setup failed: ") + setupError;
        return out;
    }

    // The totals leave out logins and the deliberate requests for other clubs' lists; done counts
    // only the Done outcomes.
    int total = 0, done = 0;
    QMap<int, int> byKind;
    for (const Record &r : records) {
        if (r.op != Op::Login && r.op != Op::Foreign) {
            ++total;
            done += r.outcome == Outcome::Done;
        }
        // The refusals of another club's list are what the clients asked for.
        if (r.errorKind >= 0 && r.op != Op::Foreign)
            ++byKind[r.errorKind];
    }
    // The 0.001 s floor keeps the rates finite if the run measured zero seconds.
    out << QStringLiteral("operations: %1 in %2 s = %3/s; answered as done: %4 = %5/s")
               .arg(total)
               .arg(seconds, 0, 'f', 1)
               .arg(total / std::max(seconds, 0.001), 0, 'f', 1)
               .arg(done)
               .arg(done / std::max(seconds, 0.001), 0, 'f', 1);
    // n[0] counts sparring records and n[1] pumsae records; operations with no records print no
    // line.
    for (Op op : kOps) {
        int n[2] = {0, 0}, ok = 0, failed = 0, unknown = 0;
        for (const Record &r : records) {
            if (r.op != op)
                continue;
            ++n[r.area == Area::Sparring ? 0 : 1];
            ok += r.outcome == Outcome::Done;
            failed += r.outcome == Outcome::Failed;
            unknown += r.outcome == Outcome::Unknown;
        }
        if (n[0] + n[1] == 0)
            continue;
        out << QStringLiteral("  %1: %2 (sparring %3, pumsae %4): done %5, failed %6, no answer %7")
                   .arg(opName(op), -8)
                   .arg(n[0] + n[1])
                   .arg(n[0])
                   .arg(n[1])
                   .arg(ok)
                   .arg(failed)
                   .arg(unknown);
    }
    // How long a delete waits when others work on the same list, and how many gave up on them.
    QVector<qint64> deletes;
    int conflicts = 0;
    for (const Record &r : records) {
        if (r.op != Op::Delete)
            continue;
        deletes << r.endNs - r.startNs;
        conflicts += r.errorKind == int(data::DbError::Kind::Conflict);
    }
    if (!deletes.isEmpty()) {
        std::sort(deletes.begin(), deletes.end());
        // at(q) takes the element at floor(q * size), clamped to the last one. With 10 deletes,
        // p50 is element 5 and p95 is element 9.
        const auto at = [&deletes](double q) {
            return deletes[std::min(qsizetype(q * double(deletes.size())), deletes.size() - 1)] / 1e9;
        };
        out << QStringLiteral("contention: delete p50 %1 s, p95 %2 s, max %3 s; ended with the conflict "
                              "message: %4 of %5")
                   .arg(at(0.5), 0, 'f', 3)
                   .arg(at(0.95), 0, 'f', 3)
                   .arg(deletes.last() / 1e9, 0, 'f', 3)
                   .arg(conflicts)
                   .arg(deletes.size());
    }
    QStringList kinds;
    for (int k : kKinds)
        kinds << QStringLiteral("%1 %2").arg(errorKindName(k)).arg(byKind.value(k));
    out << QStringLiteral("errors by kind: ") + kinds.join(QStringLiteral(", ")) +
               QStringLiteral(" (without the refused lists of other clubs)");
    // Unlike the line above, these per-operation counts include the refusals of Foreign requests.
    for (Op op : kOps) {
        QMap<int, int> kindsOfOp;
        for (const Record &r : records)
            if (r.op == op && r.errorKind >= 0)
                ++kindsOfOp[r.errorKind];
        if (kindsOfOp.isEmpty())
            continue;
        QStringList parts;
        for (auto it = kindsOfOp.cbegin(); it != kindsOfOp.cend(); ++it)
            parts << QStringLiteral("%1 %2").arg(errorKindName(it.key())).arg(it.value());
        out << QStringLiteral("  %1: %2").arg(opName(op), -8).arg(parts.join(QStringLiteral(", ")));
    }

    // Indexed by afterDelete, 0 for a renumbering on its own and 1 for one after a delete. A
    // non-Done record without an error kind is listed as "none".
    int renumbered[2] = {0, 0}, renumberings[2] = {0, 0};
    QMap<int, int> renumberFailures;
    for (const Record &r : records) {
        if (r.op != Op::Renumber)
            continue;
        ++renumberings[r.afterDelete];
        if (r.outcome == Outcome::Done)
            ++renumbered[r.afterDelete];
        else
            ++renumberFailures[r.errorKind];
    }
    QStringList failures;
    for (auto it = renumberFailures.cbegin(); it != renumberFailures.cend(); ++it)
        failures << QStringLiteral("%1 %2").arg(errorKindName(it.key())).arg(it.value());
    out << QStringLiteral("renumbering: %1 of %2 succeeded (%3); on its own %4/%5, after a delete %6/%7%8")
               .arg(renumbered[0] + renumbered[1])
               .arg(renumberings[0] + renumberings[1])
               .arg(percent(renumbered[0] + renumbered[1], renumberings[0] + renumberings[1]))
               .arg(renumbered[0])
               .arg(renumberings[0])
               .arg(renumbered[1])
               .arg(renumberings[1])
               .arg(failures.isEmpty() ? QString() : QStringLiteral("; failed: ") + failures.join(u", "));

    // The fault line appears only in a fault mode: either the fault's times or the reason it was
    // not injected.
    if (o.mode != Mode::Normal) {
        if (faultInjected)
            out << QStringLiteral("fault: %1 at %2 s, running again at %3 s")
                           .arg(o.mode == Mode::Kill ? QStringLiteral("Firebird killed (kill -9)")
                                : o.mode == Mode::GateKill
                                    ? QStringLiteral("the service killed (kill -9), started "
                                                     "again by start-gate.sh")
                                    : QStringLiteral("Firebird frozen (SIGSTOP) for %1 s").arg(o.frozenFor()))
                           .arg(faultStart, 0, 'f', 1)
                           .arg(faultEnd, 0, 'f', 1) +
                       (extended ? QStringLiteral("; the run went on to %1 s until every client had written "
                                                  "after it")
                                       .arg(seconds, 0, 'f', 1)
                                 : QString());
        else
            out << QStringLiteral("fault: not injected: ") + faultError;
    }
    for (const Invariant &i : invariants) {
        if (i.info)
            out << QStringLiteral("info %1: %2").arg(i.name, i.detail);
        else
            out << QStringLiteral("invariant %1: %2%3")
                       .arg(i.name, i.ok ? QStringLiteral("ok") : QStringLiteral("VIOLATED"),
                            i.detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(i.detail));
    }
    out << QStringLiteral("violations: %1 (logins took %2 s, the checks %3 s)")
               .arg(violations())
               .arg(loginSeconds, 0, 'f', 1)
               .arg(checkSeconds, 0, 'f', 1);
    return out;
}

Result run(const Target &target, const Options &options)
{
    Result res;
    res.options = options;
    res.throughGate = target.throughGate();
    res.database = target.admin.database;
    // With oneList, share equals clients, so each kind gets at most one team. Otherwise, with 10
    // clients and a share of 3, there are 5 sparring and 5 pumsae clients, 2 officials and 2
    // dojangs.
    const int share = options.oneList ? options.clients : std::max(1, options.share);
    // An odd client goes to sparring: 7 clients give 4 sparring and 3 pumsae. With oneList there
    // are no pumsae clients and no dojangs.
    res.sparringClients = options.oneList ? options.clients : (options.clients + 1) / 2;
    res.pumsaeClients = options.clients - res.sparringClients;
    res.officials = teamsFor(res.sparringClients, share);
    res.dojangs = teamsFor(res.pumsaeClients, share);

    Fixture fixture;
    // The administrator link lives only in this block, so it is closed before any client connects.
    try {
        AdminLink admin(target.admin);
        fixture = makeFixture(admin, res.officials, res.dojangs);
    } catch (const std::exception &e) {
        res.setupError =
            QStringLiteral("making the fixture as the administrator: ") + QString::fromLocal8Bit(e.what());
        return res;
    }

    QElapsedTimer phase;
    phase.start();
    // The service's log from here on names every session it opens.
    qint64 gateLogFrom = 0;
    if (res.throughGate) {
        QFile log(target.gateLog);
        if (log.exists())
            gateLogFrom = log.size();
    }
    // Every client holds this Start by reference. clients is declared after it and cleared
    // explicitly, so each thread is gone before start is destroyed.
    Start start;
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < options.clients; ++i) {
        // Neighbouring clients share an official or a dojang: the same lists, real conflicts.
        const bool sparring = i < res.sparringClients;
        // Client n of its kind uses team n % teams.size(); for example, 5 sparring clients on 2
        // officials get teams 0, 1, 0, 1, 0.
        const int n = sparring ? i : i - res.sparringClients;
        const QVector<Team> &teams = sparring ? fixture.officials : fixture.dojangs;
        const Team &team = teams.at(n % teams.size());
        // Another club of the same kind, whose list the client asks for now and then.
        const Team *other = teams.size() > 1 ? &teams.at((n + 1) % teams.size()) : nullptr;
        // Per-client connection settings by index, falling back to the common ones.
        const data::ConnectionSettings &settings =
            i < target.clients.size() ? target.clients.at(i) : target.client;
        clients.push_back(std::make_unique<Client>(i, team, other, fixture.stamp, settings, options, start));
        // Each thread starts at once, logs in, reports arrived() and then blocks in wait() until
        // go().
        clients.back()->start();
    }
    // Every club logs in first; one that cannot keeps trying during the run.
    start.waitArrived(options.clients, 120000);
    res.loginSeconds = phase.elapsed() / 1000.0;
    // The planned run length in nanoseconds.
    start.go(qint64(options.seconds) * 1000000000LL);
    if (options.mode != Mode::Normal) {
        // Nobody stops while the server is away: the run goes on until every client has written
        // after it came back, however long that took (within a bound), so the check does not
        // depend on how fast the server returns.
        const qint64 plannedEnd = start.endNs();
        // Pushes the end 600 s further so that no client stops while the fault is under way;
        // setEnd() below brings it back.
        start.extendTo(plannedEnd + 600LL * 1000000000LL);
        injectFault(target, options, start, res);
        if (res.faultInjected) {
            const qint64 back = qint64(res.faultEnd * 1e9);
            const qint64 bound = back + 60LL * 1000000000LL;
            // Holds once every client still running has begun a successful write at or after the
            // moment the server was back.
            const auto allWrote = [&] {
                for (const auto &c : clients)
                    if (c->lastWriteStart() < back && !c->isFinished())
                        return false;
                return true;
            };
            // Always runs to the planned end, then longer only while some client has not yet
            // written, and never past 60 s after the server was back.
            while (start.now() < plannedEnd || (!allWrote() && start.now() < bound))
                QThread::msleep(20);
        }
        // Counts as extended only when the run went more than 0.1 s past its planned end.
        res.extended = start.now() > plannedEnd + 100000000LL;
        // Ends the run now, or restores the planned end if the fault failed early. This also
        // undoes the 600 s extension, so the clients can stop.
        start.setEnd(std::max(plannedEnd, start.now()));
    }
    // Records are read only after each thread has been joined.
    for (const auto &c : clients)
        c->wait();
    res.seconds = start.now() / 1e9;
    for (const auto &c : clients) {
        res.records += c->records();
        res.logins << c->logins();
    }
    clients.clear();
    res.ready = true;
    if (res.throughGate) {
        // One address per client, in client order, defaulting to 127.0.0.1.
        for (int i = 0; i < options.clients; ++i)
            res.addresses << target.addresses.value(i, QStringLiteral("127.0.0.1"));
        res.sessionsOpened = sessionsOpened(target.gateLog, gateLogFrom, &res.gateLogError);
    }

    phase.restart();
    // If the check throws, the failure is stored as a non-info invariant, so violations() counts
    // it.
    try {
        AdminLink admin(target.admin);
        res.invariants = checkInvariants(admin, fixture, res);
    } catch (const std::exception &e) {
        Invariant i;
        i.name = QStringLiteral("the database can be read afterwards");
        i.ok = false;
        i.detail = QString::fromLocal8Bit(e.what());
        res.invariants << i;
    }
    res.checkSeconds = phase.elapsed() / 1000.0;
    return res;
}

} // namespace load
