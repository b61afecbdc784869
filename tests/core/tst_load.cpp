// A short load run on the local server: clients of several clubs, some on the same lists, add, edit,
// delete and renumber entries through the program's gateway at once, while the server runs, is
// killed and started again, or is frozen past the calls' deadline. Afterwards the database must
// agree with what every client was told (the same run as bench/bench_load, shorter).
#include "data/DbError.h"
#include "load/LoadRun.h"
#include "support/CoreTestMain.h"
#include "support/TestServer.h"

using namespace load;

class TestLoad : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestServer> m_server;

    static int count(const Result &r, Op op, Outcome outcome)
    {
        return int(std::count_if(r.records.begin(), r.records.end(),
                                 [&](const Record &x) { return x.op == op && x.outcome == outcome; }));
    }

private slots:
    void initTestCase() { VORN_START_TEST_SERVER(m_server); }
    void cleanup() { TestServer::thaw(); }

    void everyInvariantHolds_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("deadline");
        QTest::addColumn<int>("restartDelay");
        QTest::newRow("server running") << Mode::Normal << 10 << 15 << 0;
        QTest::newRow("server killed and started again") << Mode::Kill << 10 << 15 << 0;
        // Back only after the run's planned end: the run goes on until every client has written.
        QTest::newRow("server killed, started again late") << Mode::Kill << 8 << 15 << 8;
        QTest::newRow("server frozen past the deadline") << Mode::Freeze << 17 << 2 << 0;
    }
    void everyInvariantHolds()
    {
        QFETCH(Mode, mode);
        QFETCH(int, seconds);
        QFETCH(int, deadline);
        QFETCH(int, restartDelay);
        Options o;
        o.restartDelaySeconds = restartDelay;
        o.clients = 6;
        o.share = 2; // two clubs of each kind, two clients on one of them
        o.seconds = seconds;
        o.mode = mode;
        o.timeoutSeconds = deadline;
        o.faultAt = 0.3;
        // The other suites running beside this one (and the sanitizers) delay the gateway's cancel
        // steps by a second or more; a call that waited for the thaw still ends far past the bound.
        o.deadlineGraceMs = 3500;
        o.freezeSeconds = 9;
        const Result r = run({m_server->directClient(), m_server->admin()}, o);
        for (const QString &line : r.report())
            qInfo().noquote() << line;
        QVERIFY2(r.ready, qPrintable(r.setupError));
        for (const Invariant &i : r.invariants)
            QVERIFY2(i.ok || i.info, qPrintable(i.name + QStringLiteral(": ") + i.detail));

        // The run did its work: every kind of change was answered as done, and clients met each
        // other's deletions (so the edits checked against them were real).
        for (Op op : {Op::Add, Op::Edit, Op::Delete, Op::Renumber})
            QVERIFY(count(r, op, Outcome::Done) > 0);
        QVERIFY(std::any_of(r.records.begin(), r.records.end(), [](const Record &x) {
            return x.errorKind == int(data::DbError::Kind::NotFound);
        }));
        if (mode != Mode::Normal)
            QVERIFY2(r.faultInjected, qPrintable(r.faultError));
        if (restartDelay > 0) {
            QVERIFY(r.faultEnd > seconds);
            QVERIFY(r.extended);
        }
    }
};

VORN_CORE_TEST_MAIN(TestLoad)
#include "tst_load.moc"
