// A short load run on the local server: clients of several clubs, some on the same lists, add, edit,
// delete and renumber entries through the program's gateway at once, while the server runs, is
// killed and started again, or is frozen past the calls' deadline. Afterwards the database must
// agree with what every client was told (the same run as bench/bench_load, shorter).
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/StoredProc.h"
#include "load/LoadRun.h"
#include "support/CoreTestMain.h"
#include "support/DemoLogins.h"
#include "support/TestServer.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <atomic>
#include <barrier>

using namespace load;

namespace {

// What one client was told of its delete, and how long it waited.
struct Told
{
    Outcome outcome = Outcome::Failed;
    qint64 ms = 0;
    QString message;
};

// A client's own thread and connection, deleting the round's entry when the round starts.
class Deleter
{
public:
    Deleter(const data::ConnectionSettings &s, std::barrier<> &start, std::barrier<> &end)
        : m_thread(QThread::create([this, s, &start, &end] {
              data::Connection c;
              c.setSettings(s);
              c.setBinding(demo::binding(demo::kApproved));
              data::StoredProc del(&c, QStringLiteral("APPLIED_ATHLETE_DEL"));
              data::StoredProc picture(&c, QStringLiteral("APPLIED_ATHLETE_PICTURE_DEL"));
              for (;;) {
                  start.arrive_and_wait();
                  if (m_stop)
                      return;
                  QElapsedTimer t;
                  t.start();
                  // As the entry window deletes: the entry and its photo in one unit.
                  try {
                      data::runInUnit(c, [&] {
                          del.setParam(QStringLiteral("ID"), m_id.load());
                          del.execute();
                          picture.setParam(QStringLiteral("A_GUID"), m_guid);
                          picture.execute();
                      });
                      m_told = {Outcome::Done, t.elapsed(), {}};
                  } catch (const data::DbError &e) {
                      const bool lost = e.kind() == data::DbError::Kind::Timeout ||
                                        e.kind() == data::DbError::Kind::Connection;
                      m_told = {lost ? Outcome::Unknown : Outcome::Failed, t.elapsed(), e.message()};
                  }
                  end.arrive_and_wait();
              }
          }))
    {
        m_thread->start();
    }
    ~Deleter() { m_thread->wait(); }

    void aim(int id, const QString &guid)
    {
        m_id = id;
        m_guid = guid;
    }
    void stop() { m_stop = true; }
    Told told() const { return m_told; }

private:
    std::atomic<int> m_id = 0;
    QString m_guid;
    std::atomic<bool> m_stop = false;
    Told m_told;
    std::unique_ptr<QThread> m_thread;
};

} // namespace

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

    // Two clients delete the same entry at once while the server freezes past their deadline
    // and thaws, round after round until the freeze has caught deletes in flight: at most one is
    // told it deleted the entry, that one only when the entry is gone, and every call ends at
    // its deadline plus the cancel's own bound.
    void oneDeleteToldAcrossAFreeze_data()
    {
        QTest::addColumn<bool>("service");
        QTest::newRow("straight to Firebird") << false;
        QTest::newRow("through the service") << true;
    }
    void oneDeleteToldAcrossAFreeze()
    {
        QFETCH(bool, service);
        data::ConnectionSettings s = service ? m_server->client() : m_server->directClient();
        s.timeoutSeconds = 1;
        // The cancel's own bound, with room for the other suites and the sanitizers beside.
        const qint64 boundMs = 1000 + 3500;

        data::Connection setup;
        setup.setSettings(m_server->directClient());
        setup.setBinding(demo::binding(demo::kApproved));
        std::barrier<> start(3), end(3);
        Deleter a(s, start, end), b(s, start, end);
        const auto stopAll = qScopeGuard([&] {
            TestServer::thaw();
            a.stop();
            b.stop();
            start.arrive_and_wait();
        });

        // Before each round both attach and log in (again, after a freeze cut them off) on an
        // entry that is not there, so that the freeze falls on the deletes themselves.
        const auto prime = [&] {
            QElapsedTimer t;
            t.start();
            do {
                a.aim(-1, QString());
                b.aim(-1, QString());
                start.arrive_and_wait();
                end.arrive_and_wait();
            } while ((a.told().outcome != Outcome::Failed || b.told().outcome != Outcome::Failed) &&
                     t.elapsed() < 15000);
            return a.told().message + QLatin1Char('/') + b.told().message;
        };

        QElapsedTimer run;
        run.start();
        int rounds = 0, caught = 0, deleted = 0;
        qint64 span = 20;
        const int seq = int(QDateTime::currentSecsSinceEpoch() % 100000);
        while ((caught < 3 || deleted < 2) && run.elapsed() < 60000) {
            ++rounds;
            const QString guid = QStringLiteral("7%1%2")
                                     .arg(seq, 5, 10, QLatin1Char('0'))
                                     .arg(rounds + (service ? 5000 : 0), 11, 10, QLatin1Char('0'));
            demo::insertEntry(
                setup, guid,
                demo::validJumin(
                    QStringLiteral("1001013%1").arg(rounds + (service ? 50000 : 0), 5, 10, QLatin1Char('0'))),
                QStringLiteral("얼음선수"));
            setup.flush();
            const int id = demo::entryId(setup, guid);
            QVERIFY(id > 0);
            const QString primed = prime();
            QVERIFY2(a.told().outcome == Outcome::Failed && b.told().outcome == Outcome::Failed,
                     qPrintable(primed));
            a.aim(id, guid);
            b.aim(id, guid);

            start.arrive_and_wait();
            // The freeze falls before, within or after the deletes, their conflict and retry:
            // within as long as the deletes took when no freeze caught them.
            QThread::usleep(QRandomGenerator::global()->bounded(quint32(span) * 1000u));
            TestServer::freeze();
            QThread::msleep(1500);
            TestServer::thaw();
            end.arrive_and_wait();

            const Told ta = a.told(), tb = b.told();
            for (const Told &t : {ta, tb})
                QVERIFY2(t.ms <= boundMs, qPrintable(QStringLiteral("round %1: a delete waited %2 ms: %3")
                                                         .arg(rounds)
                                                         .arg(t.ms)
                                                         .arg(t.message)));
            const int done = int(ta.outcome == Outcome::Done) + int(tb.outcome == Outcome::Done);
            const int unknown = int(ta.outcome == Outcome::Unknown) + int(tb.outcome == Outcome::Unknown);
            // A call cut off by the freeze may still commit once the server runs again.
            bool gone = false;
            for (int i = 0; i < 20 && !(gone = demo::entryId(setup, guid) == 0) && unknown > 0; ++i)
                QThread::msleep(100);
            const QString what = QStringLiteral("round %1: told %2 / %3 (%4 / %5), entry %6")
                                     .arg(rounds)
                                     .arg(int(ta.outcome))
                                     .arg(int(tb.outcome))
                                     .arg(ta.message, tb.message)
                                     .arg(gone ? QStringLiteral("gone") : QStringLiteral("stored"));
            QVERIFY2(done <= 1, qPrintable(what));
            QVERIFY2(done == 0 || gone, qPrintable(what));
            QVERIFY2(!gone || done + unknown >= 1, qPrintable(what));
            caught += unknown > 0 ? 1 : 0;
            if (unknown == 0)
                span = std::max({span, ta.ms, tb.ms});
            deleted += done;
        }
        qInfo("%d rounds, %d caught by the freeze, %d deletes told done", rounds, caught, deleted);
        QVERIFY2(caught > 0, "the freeze never caught a delete in flight");
        QVERIFY(deleted > 0);
    }
};

VORN_CORE_TEST_MAIN(TestLoad)
#include "tst_load.moc"
