// Calls made without waiting, on a fresh embedded demo database: the answer comes back later on
// the event loop and only to a caller still there, a unit submitted as one job is all or nothing,
// a cancel before the commit stores nothing, and a call past its deadline is given up without
// holding the loop.
#include "data/DbError.h"
#include "data/StoredProc.h"
#include "support/CoreTestMain.h"
#include "support/DemoLogins.h"
#include "support/TestDb.h"

#include <QElapsedTimer>
#include <future>

using namespace data;

namespace {

QVector<QVariant> newEntry(const QString &guid, const QString &jumin)
{
    return demo::entryInputs(guid, jumin, QStringLiteral("비동기선수"));
}

int weightInput()
{
    const ProcDef *def = findProc(QStringLiteral("APPLIED_ATHLETE_INS"));
    for (std::size_t i = 0; i < def->inputs.size(); ++i)
        if (QLatin1String(def->inputs[i].name) == QLatin1String("A_WEIGHT"))
            return int(i);
    return -1;
}

// Waits on the loop for the call's end; the test fails when it never comes.
bool waitFor(PendingCall *call)
{
    return QTest::qWaitFor([call] { return call->isFinished(); }, 30000);
}

} // namespace

class TestAsync : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<Connection> m_conn;

    int entries()
    {
        return m_db
            ->adminValue(QStringLiteral("SELECT COUNT(*) FROM APPLIED_ATHLETE WHERE A_NAME = '비동기선수'"))
            .toInt();
    }

private slots:
    void initTestCase() { m_db = std::make_unique<TestDb>(); }
    void init()
    {
        m_conn = std::make_unique<Connection>();
        m_conn->setSettings(m_db->settings());
        m_conn->setBinding(demo::binding(demo::kApproved));
    }
    void cleanup()
    {
        m_conn.reset();
        m_db->adminExec(QStringLiteral("DELETE FROM APPLIED_ATHLETE WHERE A_NAME = '비동기선수'"));
    }

    void answerComesLaterAndOnlyToALiveCaller()
    {
        StoredProc list(m_conn.get(), QStringLiteral("COMPETITIONS_SEL_SHOW"));
        bool answered = false;
        PendingCall *call = list.requeryAsync(this, [&] { answered = true; });
        // Never inside the caller, even on a quick link.
        QVERIFY(!answered);
        QVERIFY(!call->isFinished());
        QVERIFY(waitFor(call));
        QVERIFY(answered);
        QVERIFY(!call->error());
        QVERIFY(list.recordCount() > 0);

        // A caller gone before the answer hears nothing, and nothing breaks.
        auto *gone = new QObject;
        bool heard = false;
        m_conn->callAsync(*findProc(QStringLiteral("COMPETITIONS_SEL_SHOW")), {}, gone,
                          [&](Connection::Rows) { heard = true; });
        delete gone;
        // The link takes its jobs in order: once the next is answered, the first one was too.
        PendingCall *after = list.requeryAsync(this);
        QVERIFY(waitFor(after));
        QCoreApplication::processEvents();
        QVERIFY(!heard);

        // A later load makes an earlier one's answer void.
        StoredProc athletes(m_conn.get(), QStringLiteral("APPLIED_ATHLETE_SEL"));
        athletes.setParam(QStringLiteral("COMPET"), 1);
        athletes.setParam(QStringLiteral("DIRECTOR"), 1);
        athletes.setParam(QStringLiteral("SCHOOL"), 3);
        int first = 0, second = 0;
        athletes.requeryAsync(this, [&] { ++first; });
        PendingCall *last = athletes.requeryAsync(this, [&] { ++second; });
        QVERIFY(waitFor(last));
        QCOMPARE(first, 0);
        QCOMPARE(second, 1);
    }

    void unitIsOneJobAllOrNothing()
    {
        const QString jumin = demo::validJumin(QStringLiteral("100101300301"));
        // The second insert breaks a rule of the server's (a weight class of no category): the
        // first goes back with it.
        PendingCall *failed = m_conn->workAsync(
            QStringLiteral("두 선수"),
            [&](UnitCalls &unit) {
                unit.call(QStringLiteral("APPLIED_ATHLETE_INS"),
                          newEntry(QStringLiteral("20261215000000301"), jumin));
                QVector<QVariant> bad = newEntry(QStringLiteral("20261215000000302"),
                                                 demo::validJumin(QStringLiteral("100101300302")));
                bad[weightInput()] = 9999;
                unit.call(QStringLiteral("APPLIED_ATHLETE_INS"), bad);
            },
            this, [] {});
        QVERIFY(waitFor(failed));
        QVERIFY(failed->error());
        QCOMPARE(failed->error()->kind(), DbError::Kind::Refused);
        QVERIFY(!failed->error()->message().isEmpty());
        QCOMPARE(entries(), 0);

        bool done = false;
        PendingCall *ok = m_conn->workAsync(
            QStringLiteral("한 선수"),
            [&](UnitCalls &unit) {
                unit.call(QStringLiteral("APPLIED_ATHLETE_INS"),
                          newEntry(QStringLiteral("20261215000000303"), jumin));
            },
            this, [&] { done = true; });
        QVERIFY(waitFor(ok));
        QVERIFY2(!ok->error(), ok->error() ? qPrintable(ok->error()->message()) : "");
        QVERIFY(done);
        QCOMPARE(entries(), 1);
    }

    void cancelledSaveStoresNothing()
    {
        // The body holds after its insert until the test has cancelled: the commit never comes.
        std::promise<void> cancelled;
        std::shared_future<void> gate = cancelled.get_future().share();
        bool done = false;
        PendingCall *save = m_conn->workAsync(
            QStringLiteral("저장"),
            [gate](UnitCalls &unit) {
                unit.call(QStringLiteral("APPLIED_ATHLETE_INS"),
                          newEntry(QStringLiteral("20261215000000311"),
                                   demo::validJumin(QStringLiteral("100101300311"))));
                gate.wait();
            },
            this, [&] { done = true; });
        save->cancel();
        cancelled.set_value();
        QVERIFY(waitFor(save));
        QVERIFY(!done);
        QVERIFY(save->error());
        QCOMPARE(save->error()->kind(), DbError::Kind::Cancelled);
        QCOMPARE(save->error()->message(),
                 QStringLiteral("저장을 취소했습니다. 아무것도 저장되지 않았습니다."));
        QCOMPARE(entries(), 0);

        // The connection goes on working.
        StoredProc key(m_conn.get(), QStringLiteral("APPLIED_ATHLETE_INS"));
        const QVector<QVariant> in =
            newEntry(QStringLiteral("20261215000000312"), demo::validJumin(QStringLiteral("100101300312")));
        for (int i = 0; i < in.size(); ++i)
            key.setParam(QLatin1String(key.def().inputs[std::size_t(i)].name), in[i]);
        PendingCall *again = key.executeAsync(this, {}, QStringLiteral("A_GUID"));
        QVERIFY(waitFor(again));
        QVERIFY(!again->error());
        QCOMPARE(entries(), 1);
    }

    void callPastItsDeadlineIsGivenUpWithoutHoldingTheLoop()
    {
        m_conn->setDeadline(300);
        std::promise<void> release;
        std::shared_future<void> gate = release.get_future().share();
        PendingCall *stuck = m_conn->workAsync(
            QStringLiteral("멈춘 저장"), [gate](UnitCalls &) { gate.wait(); }, this, [] {});
        // The loop keeps turning meanwhile: a timer set after the call fires before its end.
        bool ticked = false;
        QTimer::singleShot(50, this, [&] { ticked = true; });
        QVERIFY(waitFor(stuck));
        QVERIFY(ticked);
        QVERIFY(stuck->error());
        QCOMPARE(stuck->error()->kind(), DbError::Kind::Timeout);
        QVERIFY(stuck->error()->message().contains(QStringLiteral("저장되었는지")));
        release.set_value();

        // The next call runs on a new link.
        m_conn->setDeadline(15000);
        StoredProc list(m_conn.get(), QStringLiteral("COMPETITIONS_SEL_SHOW"));
        PendingCall *next = list.requeryAsync(this);
        QVERIFY(waitFor(next));
        QVERIFY(!next->error());
    }
};

VORN_CORE_TEST_MAIN(TestAsync)
#include "tst_async.moc"
