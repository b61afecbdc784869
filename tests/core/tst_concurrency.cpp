// Several clients on the same data at once, through the gateway on a fresh embedded demo database:
// an entry removed by one is never reported saved by another, team members go with their entry,
// a renumbering that meets another client's change waits and tries again, and keys made by the
// clients never collide.
#include "common/EntryKey.h"
#include "data/DbError.h"
#include "data/StoredProc.h"
#include "data/UDataModule1.h"
#include "support/CoreTestMain.h"
#include "support/DemoLogins.h"
#include "support/TestDb.h"

#include <QSet>
#include <thread>

using namespace data;

namespace {

int insertEntry(Connection &c, const QString &guid, const QString &jumin)
{
    demo::insertEntry(c, guid, jumin);
    return demo::entryId(c, guid);
}

DbError::Kind outcome(const std::function<void()> &f, QString *message = nullptr)
{
    try {
        f();
    } catch (const DbError &e) {
        if (message)
            *message = e.message();
        return e.kind();
    }
    return DbError::Kind(-1);
}

} // namespace

class TestConcurrency : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDb> m_db;

    std::unique_ptr<Connection> client(const data::Binding &who)
    {
        auto c = std::make_unique<Connection>();
        c->setSettings(m_db->settings());
        c->setBinding(who);
        return c;
    }

private slots:
    void init() { m_db = std::make_unique<TestDb>(); }
    void cleanup() { m_db.reset(); }

    void entryRemovedByAnotherClientIsNeverReportedSaved()
    {
        auto a = client(demo::binding(demo::kApproved));
        auto b = client(demo::binding(demo::kApproved));
        const int id = insertEntry(*a, QStringLiteral("20261213000000201"),
                                   demo::validJumin(QStringLiteral("100101300201")));
        QVERIFY(id > 0);
        StoredProc del(a.get(), QStringLiteral("APPLIED_ATHLETE_DEL"));
        del.setParam(QStringLiteral("ID"), id);
        del.execute();

        // B still shows the entry: its edit and its delete are told the entry is gone.
        QString message;
        StoredProc upd(b.get(), QStringLiteral("APPLIED_ATHLETE_UPD"));
        upd.setParam(QStringLiteral("ID"), id);
        upd.setParam(QStringLiteral("A_NAME"), QStringLiteral("고침"));
        upd.setParam(QStringLiteral("A_JUMIN"), demo::validJumin(QStringLiteral("100101300201")));
        QCOMPARE(outcome([&] { upd.execute(); }, &message), DbError::Kind::NotFound);
        QCOMPARE(message, QStringLiteral("이미 삭제된 자료입니다. 목록을 새로 고칩니다."));
        StoredProc del2(b.get(), QStringLiteral("APPLIED_ATHLETE_DEL"));
        del2.setParam(QStringLiteral("ID"), id);
        QCOMPARE(outcome([&] { del2.execute(); }), DbError::Kind::NotFound);
        QCOMPARE(
            m_db->adminValue(QStringLiteral("SELECT COUNT(*) FROM APPLIED_ATHLETE WHERE ID = %1").arg(id))
                .toInt(),
            0);
    }

    void teamMembersCannotOutliveOrChangeTheirEntry()
    {
        auto a = client(demo::binding(demo::kHanmaum));
        auto b = client(demo::binding(demo::kHanmaum));
        const QString team = QStringLiteral("20260806101000444"); // 한마음A, three members
        // B starts rewriting the team's members; A deletes the team meanwhile and commits first.
        StoredProc delTeam(a.get(), QStringLiteral("APPLIED_ATHLETE2_DEL"));
        delTeam.setParam(QStringLiteral("ID"), 4);
        delTeam.execute();
        StoredProc member(b.get(), QStringLiteral("APPLIED_TEAM_ATHLETE_INS"));
        member.setParam(QStringLiteral("JONGMOK"), 1);
        member.setParam(QStringLiteral("A_NAME"), QStringLiteral("늦은팀원"));
        member.setParam(QStringLiteral("A_IDX"), 4);
        member.setParam(QStringLiteral("A_GUID"), team);
        QCOMPARE(outcome([&] { member.execute(); }), DbError::Kind::NotFound);
        QCOMPARE(
            m_db->adminValue(
                    QStringLiteral("SELECT COUNT(*) FROM APPLIED_TEAM_ATHLETE WHERE A_GUID = '%1'").arg(team))
                .toInt(),
            0);
        // The table itself refuses a member without its entry, whoever writes it.
        QVERIFY(m_db->adminValue(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE "
                                                "RDB$CONSTRAINT_NAME = 'FK_TEAM_ATHLETE_ENTRY'"))
                    .toInt() == 1);
    }

    void renumberingThatMeetsAnotherChangeWaitsAndRetries()
    {
        TDataModule1 dm(m_db->settings(), demo::binding(demo::kApproved));
        StoredProc &list = dm.proc(QStringLiteral("APPLIED_ATHLETE_SEL"));
        list.setParam(QStringLiteral("COMPET"), 1);
        list.setParam(QStringLiteral("DIRECTOR"), 1);
        list.setParam(QStringLiteral("SCHOOL"), 3);
        list.open();
        QCOMPARE(list.recordCount(), 3);

        // Another client holds one of the rows in a transaction it has not finished.
        auto other = client(demo::binding(demo::kApproved));
        auto holding = std::make_unique<UnitOfWork>(*other);
        StoredProc idx(other.get(), QStringLiteral("APPLIED_ATHLETE_UPD_INDEX"));
        idx.setParam(QStringLiteral("ID"), list.value(2, QStringLiteral("ID")));
        idx.setParam(QStringLiteral("A_IDX"), 3);
        idx.execute();

        bool renumbered = false;
        QString error;
        std::thread renumber([&] {
            try {
                dm.UpdateAthleteIndexNo();
                renumbered = true;
            } catch (const DbError &e) {
                error = e.message();
            }
        });
        QThread::msleep(1500); // the renumbering now waits for the row
        holding->commit();
        renumber.join();
        QVERIFY2(renumbered, qPrintable(error));
        list.refresh();
        for (int r = 0; r < list.recordCount(); ++r)
            QCOMPARE(list.value(r, QStringLiteral("A_IDX")).toInt(), r + 1);
    }

    void renumberingGivesUpWithAKoreanSentence()
    {
        TDataModule1 dm(m_db->settings(), demo::binding(demo::kApproved));
        StoredProc &list = dm.proc(QStringLiteral("APPLIED_ATHLETE_SEL"));
        list.setParam(QStringLiteral("COMPET"), 1);
        list.setParam(QStringLiteral("DIRECTOR"), 1);
        list.setParam(QStringLiteral("SCHOOL"), 3);
        list.open();
        // A row held for longer than the renumbering keeps trying.
        auto other = client(demo::binding(demo::kApproved));
        UnitOfWork holding(*other);
        StoredProc idx(other.get(), QStringLiteral("APPLIED_ATHLETE_UPD_INDEX"));
        idx.setParam(QStringLiteral("ID"), list.value(0, QStringLiteral("ID")));
        idx.setParam(QStringLiteral("A_IDX"), 7);
        idx.execute();
        QString message;
        QCOMPARE(outcome([&] { dm.UpdateAthleteIndexNo(); }, &message), DbError::Kind::Conflict);
        QCOMPARE(message, QStringLiteral("다른 사용자가 같은 자료를 고치고 있습니다. 잠시 후 다시 하세요."));
        // The numbers stay as they were.
        list.refresh();
        QCOMPARE(list.value(0, QStringLiteral("A_IDX")).toInt(), 0);
    }

    void keysMadeByClientsDoNotCollide()
    {
        // Twenty clients making keys in the same instant.
        QSet<QString> keys;
        std::mutex m;
        std::vector<std::thread> clients;
        for (int t = 0; t < 20; ++t)
            clients.emplace_back([&] {
                for (int i = 0; i < 500; ++i) {
                    const QString k = EntryGuid();
                    std::lock_guard lock(m);
                    keys.insert(k);
                }
            });
        for (std::thread &t : clients)
            t.join();
        QCOMPARE(keys.size(), 20 * 500);
        for (const QString &k : std::as_const(keys))
            QCOMPARE(k.size(), 17);
        // The server refuses a key used twice instead of merging two entries under it.
        auto a = client(demo::binding(demo::kApproved));
        insertEntry(*a, QStringLiteral("SAMEKEY0000000001"),
                    demo::validJumin(QStringLiteral("100101300301")));
        auto b = client(demo::binding(demo::kApproved));
        try {
            insertEntry(*b, QStringLiteral("SAMEKEY0000000001"),
                        demo::validJumin(QStringLiteral("100101300302")));
            QFAIL("a second entry took the same key");
        } catch (const DbError &e) {
            QVERIFY(e.isDuplicateKey());
            QCOMPARE(e.constraint(), QStringLiteral("UQ_APPLIED_ATHLETE_GUID"));
        }
    }
};

VORN_CORE_TEST_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
