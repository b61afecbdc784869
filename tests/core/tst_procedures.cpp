// The server procedures through the gateway, against a fresh embedded demo database.
#include "data/DbError.h"
#include "data/StoredProc.h"
#include "data/UDataModule1.h"
#include "support/CoreTestMain.h"
#include "support/DemoLogins.h"
#include "support/TestDb.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <thread>

using namespace data;

namespace {

// The demo competition, category, weight, school and director that insertAthlete files each entry
// under; the entry lists below are opened with the same competition, director and school.
const int kCompet = 1;   // open demo competition
const int kCategory = 1; // sparring category of it
const int kWeight = 1;
const int kSchool = 3;
const int kDirector = 1;
// Four bytes put at the start of the picture blobs below.
const QByteArray kJpegMagic("\xFF\xD8\xFF\xE0", 4);

// Sets every input of APPLIED_ATHLETE_INS on each call. Only the name, the JUMIN value and the
// 17-digit key vary; the entry is filed unpaid, without picture, at number 0 and price 50000,
// under the constants above.
void insertAthlete(Connection &c, const QString &name, const QString &jumin, const QString &guid)
{
    StoredProc ins(&c, QStringLiteral("APPLIED_ATHLETE_INS"));
    ins.setParam(QStringLiteral("CATEGORY_ID"), kCategory);
    ins.setParam(QStringLiteral("A_NAME"), name);
    ins.setParam(QStringLiteral("A_JUMIN"), jumin);
    ins.setParam(QStringLiteral("A_WEIGHT"), kWeight);
    ins.setParam(QStringLiteral("A_YEAR"), 3);
    ins.setParam(QStringLiteral("REG_DATE"), QStringLiteral("2026-08-02"));
    ins.setParam(QStringLiteral("A_PAYED"), 0);
    ins.setParam(QStringLiteral("A_IDX"), 0);
    ins.setParam(QStringLiteral("HAS_PICTURE"), 0);
    ins.setParam(QStringLiteral("A_GUID"), guid);
    ins.setParam(QStringLiteral("SCHOOL_ID"), kSchool);
    ins.setParam(QStringLiteral("COMPET_ID"), kCompet);
    ins.setParam(QStringLiteral("PLAYER_GROUP"), kCategory);
    ins.setParam(QStringLiteral("DIRECTOR_ID"), kDirector);
    ins.setParam(QStringLiteral("A_PRICE"), 50000.0);
    ins.execute();
}

// Returns ID_CNT, the count SP_GET_ATHLETE_EXIST gives for this number in the demo competition; 0
// means no entry has it there.
int existCount(Connection &c, const QString &jumin)
{
    StoredProc exist(&c, QStringLiteral("SP_GET_ATHLETE_EXIST"));
    exist.setParam(QStringLiteral("C_ID"), kCompet);
    exist.setParam(QStringLiteral("JUMIN"), jumin);
    exist.open();
    exist.refresh();
    return exist.fieldInt(QStringLiteral("ID_CNT"));
}

} // namespace

// Each test gets a fresh demo database and a connection bound as the approved official, made in
// init and dropped in cleanup, so no test sees another test's entries.
class TestProcedures : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<Connection> m_conn;

private slots:
    void init()
    {
        m_db = std::make_unique<TestDb>();
        m_conn = std::make_unique<Connection>();
        m_conn->setSettings(m_db->settings());
        m_conn->setBinding(demo::binding(demo::kApproved));
    }
    void cleanup()
    {
        // The connection is released before the database it is attached to.
        m_conn.reset();
        m_db.reset();
    }

    // A list read in parts gives the same rows as one read whole, however it is asked for, and
    // leaves the statement usable; a rest lost with its link empties the list with a message.
    void listInParts()
    {
        // Adds 1200 entries to school 5; the count checked below is 1201, one more than added.
        m_db->addSparringEntries(5, 1200);
        const auto make = [this] {
            auto p = std::make_unique<StoredProc>(m_conn.get(), QStringLiteral("APPLIED_ATHLETE_SEL"));
            p->setParam(QStringLiteral("COMPET"), 1);
            p->setParam(QStringLiteral("DIRECTOR"), 1);
            p->setParam(QStringLiteral("SCHOOL"), 5);
            return p;
        };
        auto whole = make();
        whole->open();
        const int n = whole->recordCount();
        QCOMPARE(n, 1201);
        // The whole read is the reference that every later read must equal, row for row.
        const QVector<QVector<QVariant>> all = whole->rows();

        auto part = make();
        part->setFetchInParts(true);
        QSignalSpy done(part.get(), &StoredProc::completed);
        // With fetching in parts, open returns after the first part: some rows are loaded,
        // completed has not fired, and the recordCount call below is what pulls in the rest.
        part->open();
        QVERIFY(!part->isComplete());
        QVERIFY(part->loadedCount() > 0 && part->loadedCount() < n);
        QCOMPARE(done.count(), 0);
        QCOMPARE(part->recordCount(), n); // asking for all rows fetches the rest
        QVERIFY(part->isComplete());
        QCOMPARE(done.count(), 1);
        QCOMPARE(part->rows(), all);
        // The deferred fetch still runs once the event loop turns; it finds the rest already in
        // and must not emit completed a second time.
        QTest::qWait(30); // the deferred fetch finds nothing left
        QCOMPARE(done.count(), 1);
        QCOMPARE(part->loadedRows(), all);

        // Other readers of the same procedure while a rest is pending, a run again, a reader gone.
        part->refresh();
        whole->refresh();
        QCOMPARE(whole->rows(), all);
        QCOMPARE(part->rows(), all);
        // Two refreshes in a row, the first one's rest never fetched, still end on the full list.
        part->refresh();
        part->refresh();
        QCOMPARE(part->rows(), all);
        // Left incomplete on purpose: destroying part with its rest pending must not disturb
        // whole's next run.
        part->refresh();
        QVERIFY(!part->isComplete());
        part.reset();
        whole->refresh();
        QCOMPARE(whole->rows(), all);

        // Left alone, the rest arrives once the event loop runs.
        auto later = make();
        later->setFetchInParts(true);
        later->open();
        QVERIFY(!later->isComplete());
        // QTRY_VERIFY spins the event loop until the deferred fetch has read the rest, with no
        // call asking for rows.
        QTRY_VERIFY(later->isComplete());
        QCOMPARE(later->loadedRows(), all);

        auto lost = make();
        lost->setFetchInParts(true);
        QSignalSpy failed(lost.get(), &StoredProc::restFailed);
        lost->open();
        QVERIFY(!lost->isComplete());
        // The connection closes while lost's rest is unread. Asking for all rows then gives 0
        // without throwing, and restFailed fires once with a message about the list.
        m_conn->close();
        QCOMPARE(lost->recordCount(), 0);
        QCOMPARE(failed.count(), 1);
        QVERIFY(failed.at(0).at(0).toString().contains(QStringLiteral("목록")));
        // Opening again attaches a new link and reads all 1201 rows.
        lost->open(); // a new link
        QCOMPARE(lost->recordCount(), n);
    }

    // Each row gives the year, the name, the six digits used as the password, and the number of
    // rows the login lookup must return; only the exact match finds the official.
    void directorLogin_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("rows");
        QTest::newRow("match") << 2026 << "김민준"
                               << "780412" << 1;
        QTest::newRow("wrong password") << 2026 << "김민준"
                                        << "780413" << 0;
        QTest::newRow("other year") << 2025 << "김민준"
                                    << "780412" << 0;
        QTest::newRow("name must match exactly") << 2026 << "김민"
                                                 << "780412" << 0;
    }
    void directorLogin()
    {
        QFETCH(int, year);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(int, rows);
        StoredProc p(m_conn.get(), QStringLiteral("REGISTED_DIRECTOR_SEL_SEARCH2"));
        p.setParam(QStringLiteral("RYEAR"), year);
        p.setParam(QStringLiteral("NAME"), name);
        p.setParam(QStringLiteral("JUMIN"), password);
        p.open();
        p.refresh();
        QCOMPARE(p.recordCount(), rows);
        if (rows) {
            QCOMPARE(p.fieldInt(QStringLiteral("id")), kDirector);
            // The password is checked against the first six characters of M_JUMIN, and the
            // official found is the approved one with the director id used throughout.
            QCOMPARE(p.fieldString(QStringLiteral("M_JUMIN")).left(6), password);
            QCOMPARE(p.fieldInt(QStringLiteral("approved")), 1);
        }
    }

    void loginFindsTheOneOfficialWithItsKey()
    {
        // A second official with the same year, name and birth digits is refused: the login's key
        // names one record.
        StoredProc ins(m_conn.get(), QStringLiteral("REGISTED_DIRECTOR_INS"));
        ins.setParam(QStringLiteral("REG_YEAR"), 2026);
        ins.setParam(QStringLiteral("M_NAME"), QStringLiteral("김민준"));
        // Same year and name as the demo official, and a number starting with the same six digits,
        // so it would share the login's key; the server refuses the insert.
        ins.setParam(QStringLiteral("M_JUMIN"), demo::validJumin(QStringLiteral("780412100000")));
        ins.setParam(QStringLiteral("GUID_NO"), QStringLiteral("20260801120000001"));
        ins.setParam(QStringLiteral("APPROVED"), 0);
        QVERIFY_THROWS_EXCEPTION(DbError, ins.execute());
        StoredProc p(m_conn.get(), QStringLiteral("REGISTED_DIRECTOR_SEL_SEARCH2"));
        p.setParam(QStringLiteral("RYEAR"), 2026);
        p.setParam(QStringLiteral("NAME"), QStringLiteral("김민준"));
        p.setParam(QStringLiteral("JUMIN"), QStringLiteral("780412"));
        p.open();
        // The lookup still finds exactly one row, the demo official with ID 1.
        QCOMPARE(p.recordCount(), 1);
        QCOMPARE(p.fieldInt(QStringLiteral("ID")), 1);
    }

    void centerLogin()
    {
        StoredProc p(m_conn.get(), QStringLiteral("REGISTED_CENTER_SEL_SEARCH"));
        p.setParam(QStringLiteral("NAME"), QStringLiteral("박지훈"));
        p.setParam(QStringLiteral("JUMIN"), QStringLiteral("760215"));
        p.open();
        QCOMPARE(p.recordCount(), 1);
        QCOMPARE(p.fieldString(QStringLiteral("center_name")), QStringLiteral("한마음태권도장"));
        // The center lookup returns seven columns. Changing JUMIN and refreshing reruns it with
        // the new input, and the wrong digits find nothing.
        QCOMPARE(p.columnCount(), 7);
        p.setParam(QStringLiteral("JUMIN"), QStringLiteral("000000"));
        p.refresh();
        QCOMPARE(p.recordCount(), 0);
    }

    void duplicateCountIgnoresEmptyNumbers()
    {
        const QString jumin = QStringLiteral("1001013000006");
        QCOMPARE(existCount(*m_conn, jumin), 0);
        insertAthlete(*m_conn, QStringLiteral("홍길동"), jumin, QStringLiteral("20260802100000001"));
        QCOMPARE(existCount(*m_conn, jumin), 1);
        // An athlete needs a number; an empty one never counts as entered.
        QVERIFY_THROWS_EXCEPTION(DbError, insertAthlete(*m_conn, QStringLiteral("무번호"), QString(),
                                                        QStringLiteral("20260802100000002")));
        // Both an empty and an all-blank number count 0.
        QCOMPARE(existCount(*m_conn, QString()), 0);
        QCOMPARE(existCount(*m_conn, QStringLiteral("  ")), 0);
    }

    void sameAthleteTwiceIsRefusedByTheServer()
    {
        const QString jumin = QStringLiteral("1001013000006");
        insertAthlete(*m_conn, QStringLiteral("홍길동"), jumin, QStringLiteral("20260802100000001"));
        try {
            // The keys differ, so only the number clashes. The second entry fails as a server
            // error flagged as a duplicate key.
            insertAthlete(*m_conn, QStringLiteral("홍길동"), jumin, QStringLiteral("20260802100000002"));
            QFAIL("second insert of the same number succeeded");
        } catch (const DbError &e) {
            QVERIFY(e.isDuplicateKey());
            QCOMPARE(e.kind(), DbError::Kind::Server);
        }
    }

    void concurrentDuplicateInsertOneWins()
    {
        // Both clients passed the duplicate test; the server lets only the first insert through.
        Connection other;
        other.setSettings(m_db->settings());
        other.setBinding(demo::binding(demo::kApproved));
        const QString jumin = QStringLiteral("1001013000006");
        QCOMPARE(existCount(*m_conn, jumin), 0);
        QCOMPARE(existCount(other, jumin), 0);

        // The first insert stays uncommitted inside the unit, so the second connection's insert of
        // the same number waits on it.
        UnitOfWork first(*m_conn);
        insertAthlete(*m_conn, QStringLiteral("홍길동"), jumin, QStringLiteral("20260802100000001"));
        bool duplicate = false;
        QString otherError;
        // duplicate and otherError are written only by the thread and read after join, which
        // orders the writes before the reads.
        std::thread second([&] {
            try {
                insertAthlete(other, QStringLiteral("홍길동"), jumin, QStringLiteral("20260802100000002"));
            } catch (const DbError &e) {
                duplicate = e.isDuplicateKey();
                otherError = e.message();
            }
        });
        QThread::msleep(300); // the second insert now waits for the first transaction
        // Committing lets the waiting insert go on, and it fails as a duplicate key. Had the
        // thread not reached the wait by then, it would meet the committed row and fail the same
        // way.
        first.commit();
        second.join();
        QVERIFY2(duplicate, qPrintable(otherError));
        // One entry holds the number: the first one.
        QCOMPARE(existCount(*m_conn, jumin), 1);
    }

    void entriesListAndRenumber()
    {
        TDataModule1 dm(m_db->settings(), demo::binding(demo::kApproved));
        // Three entries with distinct numbers and keys, on the module's own connection.
        for (int i = 0; i < 3; ++i)
            insertAthlete(*dm.UniConnection1, QStringLiteral("선수%1").arg(i),
                          demo::validJumin(QStringLiteral("10010130000%1").arg(i)),
                          QStringLiteral("2026080210000000%1").arg(i));
        StoredProc &list = dm.proc(QStringLiteral("APPLIED_ATHLETE_SEL"));
        list.setParam(QStringLiteral("COMPET"), kCompet);
        list.setParam(QStringLiteral("DIRECTOR"), kDirector);
        list.setParam(QStringLiteral("SCHOOL"), kSchool);
        list.open();
        list.refresh();
        const int before = list.recordCount();
        QVERIFY(before >= 3);
        // Delete the second row, renumber: 1..n without gaps, in the server's order.
        StoredProc &del = dm.proc(QStringLiteral("APPLIED_ATHLETE_DEL"));
        // The second row's ID, so a middle number goes and renumbering has a gap to close: with 4
        // rows numbered 1 to 4, deleting row 2 leaves 1, 3, 4, which must become 1, 2, 3.
        del.setParam(QStringLiteral("ID"), list.value(1, QStringLiteral("ID")));
        del.execute();
        // UpdateAthleteIndexNo leaves the list reread: its row count drops with no refresh here,
        // and the model for the list in dm.source follows it.
        dm.UpdateAthleteIndexNo();
        QCOMPARE(list.recordCount(), before - 1);
        for (int r = 0; r < list.recordCount(); ++r)
            QCOMPARE(list.value(r, QStringLiteral("A_IDX")).toInt(), r + 1);
        QCOMPARE(dm.source(QStringLiteral("APPLIED_ATHLETE_SEL"))->rowCount(), before - 1);
    }

    void unitOfWorkRollsBackEverything()
    {
        TDataModule1 dm(m_db->settings(), demo::binding(demo::kApproved));
        StoredProc &list = dm.proc(QStringLiteral("APPLIED_ATHLETE_SEL"));
        list.setParam(QStringLiteral("COMPET"), kCompet);
        list.setParam(QStringLiteral("DIRECTOR"), kDirector);
        list.setParam(QStringLiteral("SCHOOL"), kSchool);
        list.open();
        // Two rows are needed, one for each write below.
        QVERIFY(list.recordCount() >= 2);
        QList<int> numbers;
        for (int r = 0; r < list.recordCount(); ++r)
            numbers << list.value(r, QStringLiteral("A_IDX")).toInt();
        {
            // Both writes run in one unit: the first succeeds, the second is refused, and leaving
            // the scope without a commit must undo the first as well.
            UnitOfWork work(*dm.UniConnection1);
            StoredProc &idx = dm.proc(QStringLiteral("APPLIED_ATHLETE_UPD_INDEX"));
            idx.setParam(QStringLiteral("ID"), list.value(0, QStringLiteral("ID")));
            idx.setParam(QStringLiteral("A_IDX"), 99);
            idx.execute();
            idx.setParam(QStringLiteral("ID"), list.value(1, QStringLiteral("ID")));
            idx.setParam(QStringLiteral("A_IDX"), 100000); // out of smallint range: refused
            QVERIFY_THROWS_EXCEPTION(DbError, idx.execute());
        }
        // After the refresh every row has its number from before, so the 99 written to the first
        // row did not survive.
        list.refresh();
        for (int r = 0; r < list.recordCount(); ++r)
            QCOMPARE(list.value(r, QStringLiteral("A_IDX")).toInt(), numbers[r]);
    }

    void teamMembersGoWithTheirEntry()
    {
        const QString guid = QStringLiteral("20260802110000001");
        // Closed before the binding changes, so the next call attaches under the Hanmaum binding.
        m_conn->close();
        m_conn->setBinding(demo::binding(demo::kHanmaum));
        StoredProc ins(m_conn.get(), QStringLiteral("APPLIED_ATHLETE2_INS"));
        ins.setParam(QStringLiteral("CATEGORY_ID"), 8);
        ins.setParam(QStringLiteral("A_NAME"), QStringLiteral("한마음A팀"));
        // A team entry is stored with an empty A_JUMIN, which the single entries of insertAthlete
        // may not have.
        ins.setParam(QStringLiteral("A_JUMIN"), QString());
        ins.setParam(QStringLiteral("A_WEIGHT"), 35);
        ins.setParam(QStringLiteral("A_GUID"), guid);
        ins.setParam(QStringLiteral("SCHOOL_ID"), 1);
        ins.setParam(QStringLiteral("COMPET_ID"), kCompet);
        ins.setParam(QStringLiteral("PLAYER_GROUP"), 8);
        ins.setParam(QStringLiteral("A_GROUP"), 0);
        ins.setParam(QStringLiteral("TEAM_NO"), 1);
        ins.setParam(QStringLiteral("A_PRICE"), 50000.0);
        ins.execute();
        StoredProc member(m_conn.get(), QStringLiteral("APPLIED_TEAM_ATHLETE_INS"));
        // Two members are tied to the team entry by its A_GUID and JONGMOK 35, with A_IDX 1 and 2.
        for (int i = 1; i <= 2; ++i) {
            member.setParam(QStringLiteral("JONGMOK"), 35);
            member.setParam(QStringLiteral("A_NAME"), QStringLiteral("팀원%1").arg(i));
            member.setParam(QStringLiteral("A_JUMIN"),
                            demo::validJumin(QStringLiteral("10010130000%1").arg(i)));
            member.setParam(QStringLiteral("A_IDX"), i);
            member.setParam(QStringLiteral("TEAM_NO"), 1);
            member.setParam(QStringLiteral("TEAM_NAME"), QStringLiteral("한마음A팀"));
            member.setParam(QStringLiteral("A_GUID"), guid);
            member.execute();
        }
        StoredProc members(m_conn.get(), QStringLiteral("APPLIED_TEAM_ATHLETE_SEL"));
        members.setParam(QStringLiteral("T_JONGMOK"), 35);
        members.setParam(QStringLiteral("T_A_GUID"), guid);
        members.open();
        QCOMPARE(members.recordCount(), 2);
        // The second row is the member filed second.
        QCOMPARE(members.value(1, QStringLiteral("A_NAME")).toString(), QStringLiteral("팀원2"));

        StoredProc list(m_conn.get(), QStringLiteral("APPLIED_ATHLETE2_SEL"));
        list.setParam(QStringLiteral("COMPET"), kCompet);
        list.setParam(QStringLiteral("SCHOOL"), 1);
        list.open();
        // locate moves to the team entry's row by its key, so field("ID") below reads that row's
        // ID.
        QVERIFY(list.locate(QStringLiteral("A_GUID"), guid));
        StoredProc del(m_conn.get(), QStringLiteral("APPLIED_ATHLETE2_DEL"));
        del.setParam(QStringLiteral("ID"), list.field(QStringLiteral("ID")));
        del.execute();
        members.refresh();
        // Deleting the team entry leaves no members under its key.
        QCOMPARE(members.recordCount(), 0);
    }

    void centerPictureUpsertKeepsOneRow()
    {
        m_conn->close();
        m_conn->setBinding(demo::binding(demo::kCheongsol));
        StoredProc iu(m_conn.get(), QStringLiteral("REGISTED_CENTER_PICTURE_IU"));
        StoredProc sel(m_conn.get(), QStringLiteral("REGISTED_CENTER_PICTURE_SEL"));
        sel.setParam(QStringLiteral("C_ID"), 2);
        // The same center's picture is written twice with ID 0; the procedure keeps one row per
        // center, holding the last bytes.
        for (const QByteArray &bytes : {kJpegMagic + "first", kJpegMagic + "second"}) {
            iu.setParam(QStringLiteral("ID"), 0);
            iu.setParam(QStringLiteral("CENTER_ID"), 2);
            iu.setParam(QStringLiteral("C_PICTURE"), bytes);
            iu.execute();
        }
        sel.open();
        sel.refresh();
        QCOMPARE(sel.recordCount(), 1);
        QCOMPARE(sel.fieldBytes(QStringLiteral("C_PICTURE")), kJpegMagic + "second");
    }

    void blobRoundTripIsByteIdentical()
    {
        // 300 KiB plus 7 bytes of reproducible noise from seed 42, starting with the four marker
        // bytes, so the blob is large and any byte the round trip changed would show.
        QByteArray big(300 * 1024 + 7, Qt::Uninitialized);
        QRandomGenerator gen(42);
        for (char &c : big)
            c = char(gen.bounded(256));
        big.replace(0, kJpegMagic.size(), kJpegMagic);
        const QString guid = QStringLiteral("20260106093015123"); // the bound official's key
        StoredProc ins(m_conn.get(), QStringLiteral("REGISTED_DIRECTOR_ATTACH_INS"));
        ins.setParam(QStringLiteral("A_GUID"), guid);
        ins.setParam(QStringLiteral("A_PICTURE"), big);
        // The four other attachments are set to empty byte arrays, and the first of them must come
        // back empty.
        for (const char *a : {"ATTACH1", "ATTACH2", "ATTACH3", "ATTACH4"})
            ins.setParam(QLatin1String(a), QByteArray());
        ins.execute();
        StoredProc sel(m_conn.get(), QStringLiteral("REGISTED_DIRECTOR_ATTACH_SEL"));
        sel.setParam(QStringLiteral("GUID_NO"), guid);
        sel.open();
        QCOMPARE(sel.recordCount(), 1);
        // The whole array is compared, so a cut or padded blob fails as well as a changed byte.
        QCOMPARE(sel.fieldBytes(QStringLiteral("A_PICTURE")), big);
        QVERIFY(sel.fieldBytes(QStringLiteral("ATTACH1")).isEmpty());
    }

    void koreanTextIntactAndOverlongRefused()
    {
        const QString name = QStringLiteral("김태권도선수이름열자"); // exactly 10 characters
        insertAthlete(*m_conn, name, QStringLiteral("1001013000006"), QStringLiteral("20260802130000001"));
        StoredProc list(m_conn.get(), QStringLiteral("APPLIED_ATHLETE_SEL"));
        list.setParam(QStringLiteral("COMPET"), kCompet);
        list.setParam(QStringLiteral("DIRECTOR"), kDirector);
        list.setParam(QStringLiteral("SCHOOL"), kSchool);
        list.open();
        // The ten Korean characters are found in the list exactly as sent.
        QVERIFY(list.locate(QStringLiteral("A_NAME"), name));
        const int rows = list.recordCount();

        try {
            // One character over: the refusal is Kind::Input naming A_NAME, and the list keeps its
            // row count, so nothing was stored.
            insertAthlete(*m_conn, name + u'!', QStringLiteral("1001013000014"),
                          QStringLiteral("20260802130000002"));
            QFAIL("an 11-character name was accepted");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Input);
            QVERIFY2(e.message().contains(QStringLiteral("A_NAME")), qPrintable(e.message()));
        }
        list.refresh();
        QCOMPARE(list.recordCount(), rows);
    }

    void unassignedInputsAreNullAndAssignedOnesStay()
    {
        StoredProc p(m_conn.get(), QStringLiteral("APPLIED_KIND_SEL"));
        p.setParam(QStringLiteral("C_ID"), kCompet);
        p.setParam(QStringLiteral("KIND"), 0);
        // Opened with KIND 0 to get a count to compare with.
        p.open();
        const int sparring = p.recordCount();
        QVERIFY(sparring > 0);
        p.setParam(QStringLiteral("KIND"), 1);
        p.refresh(); // C_ID kept from before
        QVERIFY(p.recordCount() > 0);
        // Either the count changed with KIND or the first row's K_KIND is 1: the new input was
        // used.
        QVERIFY(p.recordCount() != sparring || p.value(0, QStringLiteral("K_KIND")).toInt() == 1);
        // Every row is still of competition kCompet, so C_ID kept the value set before the
        // refresh.
        for (int r = 0; r < p.recordCount(); ++r)
            QCOMPARE(p.value(r, QStringLiteral("COMPET_ID")).toInt(), kCompet);
        // An input or column name the procedure does not have throws DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, p.setParam(QStringLiteral("NO_SUCH_INPUT"), 1));
        QVERIFY_THROWS_EXCEPTION(DbError, p.field(QStringLiteral("NO_SUCH_COLUMN")));
    }

    void lookupsOpenAtCreation()
    {
        TDataModule1 dm(m_db->settings(), demo::binding(demo::kApproved));
        // These three lookups are open, with rows, as soon as the module exists.
        for (const char *name : {"ATHLETE_WEIGHT_LOOKUP", "APPLIED_KIND_LOOKUP", "REGISTED_DIRECTOR_LOOK"}) {
            QVERIFY(dm.proc(QLatin1String(name)).isOpen());
            QVERIFY(dm.proc(QLatin1String(name)).recordCount() > 0);
        }
        // The whole school list is nobody's view here: fetched only on demand.
        QVERIFY(!dm.proc(QStringLiteral("SCHOOL_MEMBER_SEL")).isOpen());
        // While dm lives, the global DataModule1 points at it.
        QCOMPARE(DataModule1, &dm);
    }

    // Reads asked together give each procedure the rows it gives alone, in order, and leave each
    // open on them; a write among them is refused before anything runs.
    void readsTogetherMatchReadsAlone()
    {
        StoredProc kinds(m_conn.get(), QStringLiteral("APPLIED_KIND_SEL"));
        kinds.setParam(QStringLiteral("C_ID"), 1);
        kinds.setParam(QStringLiteral("KIND"), 0);
        StoredProc weights(m_conn.get(), QStringLiteral("ATHLETE_WEIGHT_SEL"));
        weights.setParam(QStringLiteral("CAT_ID"), 1);
        StoredProc none(m_conn.get(), QStringLiteral("ATHLETE_WEIGHT_SEL"));
        none.setParam(QStringLiteral("CAT_ID"), -1);
        // Three reads are requeried together, including one with CAT_ID -1 that finds nothing.
        StoredProc::requeryTogether({&kinds, &weights, &none});
        // alone runs a procedure by itself through Connection::call with positional inputs; its
        // rows are the reference for what a single read returns.
        const auto alone = [this](const char *name, const QVector<QVariant> &inputs) {
            return m_conn->call(*findProc(QLatin1String(name)), inputs).rows;
        };
        QVERIFY(kinds.recordCount() > 0 && weights.recordCount() > 0);
        QCOMPARE(kinds.rows(), alone("APPLIED_KIND_SEL", {1, 0}));
        QCOMPARE(weights.rows(), alone("ATHLETE_WEIGHT_SEL", {1}));
        // A read with no rows is still left open.
        QVERIFY(none.isOpen());
        QCOMPARE(none.recordCount(), 0);

        // A write among the reads: refused, and the entry it names is still there.
        insertAthlete(*m_conn, QStringLiteral("함께읽기"), demo::validJumin(QStringLiteral("100101300009")),
                      QStringLiteral("20260802100000099"));
        const QVector<QVariant> listInputs{kCompet, kDirector, kSchool};
        const QVector<QVector<QVariant>> entries = alone("APPLIED_ATHLETE_SEL", listInputs);
        QVERIFY(!entries.isEmpty());
        StoredProc del(m_conn.get(), QStringLiteral("APPLIED_ATHLETE_DEL"));
        del.setParam(QStringLiteral("ID"), entries.first().value(0));
        // A procedure that writes, among the reads, makes requeryTogether throw. The list read
        // again is unchanged, so the delete never ran, and kinds keeps its rows.
        QVERIFY_THROWS_EXCEPTION(DbError, StoredProc::requeryTogether({&kinds, &del}));
        QCOMPARE(alone("APPLIED_ATHLETE_SEL", listInputs), entries);
        QCOMPARE(kinds.rows(), alone("APPLIED_KIND_SEL", {1, 0}));

        // The rows read together come back for the same inputs without the database.
        const QVector<QVector<QVariant>> read = alone("ATHLETE_WEIGHT_SEL", {1});
        weights.setParam(QStringLiteral("CAT_ID"), -1);
        // weights now holds the empty result for CAT_ID -1.
        weights.requery();
        QCOMPARE(weights.recordCount(), 0);
        ConnectionSettings gone = m_db->settings();
        gone.database = m_db->path() + QStringLiteral(".gone");
        // The connection's settings now point at a database file that does not exist, so any read
        // that reaches the database fails.
        m_conn->setSettings(gone);
        weights.setParam(QStringLiteral("CAT_ID"), 1);
        // CAT_ID 1 was read before with these inputs, so requeryCached gives back the earlier
        // rows. CAT_ID 2 never was, so it must reach the database and throws.
        weights.requeryCached();
        QCOMPARE(weights.rows(), read);
        weights.setParam(QStringLiteral("CAT_ID"), 2);
        QVERIFY_THROWS_EXCEPTION(DbError, weights.requeryCached());
    }

    void missingDatabaseIsAConnectionError()
    {
        ConnectionSettings s = m_db->settings();
        // A database path that does not exist fails as a connection error whose message holds the
        // path.
        s.database = QStringLiteral("/nonexistent/dir/none.fdb");
        Connection c;
        c.setSettings(s);
        StoredProc p(&c, QStringLiteral("COMPETITIONS_SEL_SHOW"));
        try {
            p.open();
            QFAIL("opened a missing database");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Connection);
            QVERIFY(e.message().contains(s.database));
        }
    }
};

VORN_CORE_TEST_MAIN(TestProcedures)
#include "tst_procedures.moc"
