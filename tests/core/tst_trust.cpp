// What the server lets a logged-in club do, through the gateway as the program's own login
// (VORN_CLIENT) on a fresh embedded demo database: only its own data, approval and money kept by
// the association, values checked before they are stored, login guessing slowed down.
#include "data/DbError.h"
#include "data/StoredProc.h"
#include "support/CoreTestMain.h"
#include "support/DemoLogins.h"
#include "support/TestDb.h"

using namespace data;

using Inputs = QList<QPair<QString, QVariant>>;

namespace {

// Twelve bytes: four leading bytes and the text " picture". The explicit length fixes the size,
// which the picture test later compares with the stored OCTET_LENGTH.
const QByteArray kJpeg("\xFF\xD8\xFF\xE0 picture", 12);

// Runs a procedure with named inputs; executes, or opens a selectable one.
Connection::Rows call(Connection &c, const QString &name, const QList<QPair<QString, QVariant>> &inputs)
{
    // Each input is set by field name on a StoredProc tied to the given connection. The
    // procedure's definition, not the caller, decides whether it is executed or opened.
    StoredProc p(&c, name);
    for (const auto &[field, value] : inputs)
        p.setParam(field, value);
    // Execute procedures return nothing, so the caller gets an empty Rows. Selectable ones are
    // opened and their rows are handed back as the second member, with the first left default.
    if (p.def().kind == ProcKind::Execute) {
        p.execute();
        return {};
    }
    p.open();
    return {{}, p.rows()};
}

// The kind of error a call ends with; DbError::Kind(-1) when it succeeds.
DbError::Kind outcome(const std::function<void()> &f, QString *message = nullptr)
{
    // Only DbError is caught and turned into a kind. Any other exception leaves the call and fails
    // the test through the test framework.
    try {
        f();
    } catch (const DbError &e) {
        if (message)
            *message = e.message();
        return e.kind();
    }
    // The tests compare against DbError::Kind(-1) to mean the call went through.
    return DbError::Kind(-1);
}

// The order of this list is relied on: storedValuesAreChecked replaces index 3 (A_WEIGHT) and
// index 11 (COMPET_ID) by position. A_PAYED 1 and A_PRICE 1.0 are the client's claims that
// feeAndPaymentAreTheAssociations expects the server to overwrite.
QList<QPair<QString, QVariant>> sparringEntry(const QString &guid, const QString &jumin, int school = 3)
{
    return {{QStringLiteral("CATEGORY_ID"), 0},    {QStringLiteral("A_NAME"), QStringLiteral("새선수")},
            {QStringLiteral("A_JUMIN"), jumin},    {QStringLiteral("A_WEIGHT"), 1},
            {QStringLiteral("A_YEAR"), 2},         {QStringLiteral("REG_DATE"), QStringLiteral("2026-08-10")},
            {QStringLiteral("A_PAYED"), 1},        {QStringLiteral("A_IDX"), 0},
            {QStringLiteral("HAS_PICTURE"), 0},    {QStringLiteral("A_GUID"), guid},
            {QStringLiteral("SCHOOL_ID"), school}, {QStringLiteral("COMPET_ID"), 1},
            {QStringLiteral("PLAYER_GROUP"), 1},   {QStringLiteral("DIRECTOR_ID"), 1},
            {QStringLiteral("A_PRICE"), 1.0}};
}

} // namespace

// Every test slot starts from a new TestDb made in init. m_conn is the connection bound as a demo
// login by as(); tests that need an unbound or second connection make their own locally.
class TestTrust : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDb> m_db;
    // Reset in cleanup before m_db, so the connection is dropped before the database it points at.
    std::unique_ptr<Connection> m_conn;

    // Builds a new connection each time, settings first and then the binding. Calling it again
    // replaces and drops the previous connection.
    void as(const data::Binding &who)
    {
        m_conn = std::make_unique<Connection>();
        m_conn->setSettings(m_db->settings());
        m_conn->setBinding(who);
    }

private slots:
    // A new database per slot, and so per data row, keeps writes and login-failure counts from
    // leaking between rows.
    void init() { m_db = std::make_unique<TestDb>(); }
    void cleanup()
    {
        // The connection must go first; it uses m_db's settings.
        m_conn.reset();
        m_db.reset();
    }

    void nobodyLoggedInReachesNoClubData()
    {
        // No binding is set, so this connection stands for someone who is not logged in.
        Connection c;
        c.setSettings(m_db->settings());
        // Public lookups stay open...
        QVERIFY(!call(c, QStringLiteral("COMPETITIONS_SEL_SHOW"), {}).rows.isEmpty());
        // Both lookups must return rows, so the refusal below comes from the club data, not from a
        // dead connection.
        QVERIFY(!call(c, QStringLiteral("SCHOOL_MEMBER_SEL"), {}).rows.isEmpty());
        // ...a club's data does not.
        QString message;
        QCOMPARE(outcome(
                     [&] {
                         call(c, QStringLiteral("APPLIED_ATHLETE_SEL"),
                              {{QStringLiteral("COMPET"), 1},
                               {QStringLiteral("DIRECTOR"), 1},
                               {QStringLiteral("SCHOOL"), 3}});
                     },
                     &message),
                 DbError::Kind::Refused);
        // Only the start of the message is fixed; anything after it may vary.
        QVERIFY2(message.startsWith(QStringLiteral("권한이 없습니다.")), qPrintable(message));
        // This lookup answers an unbound caller with no rows instead of refusing.
        QVERIFY(call(c, QStringLiteral("REGISTED_DIRECTOR_LOOK"), {}).rows.isEmpty());
    }

    // Each row is a procedure and inputs that the kApproved login must be refused. They cover
    // reads, edits, deletes, renumbering and inserts on other officials', other schools' and
    // dojangs' data.
    void officialReachesOnlyHisOwnEntries_data()
    {
        QTest::addColumn<QString>("proc");
        QTest::addColumn<Inputs>("inputs");
        using In = Inputs;
        QTest::newRow("another official's list")
            << "APPLIED_ATHLETE_SEL" << In{{"COMPET", 1}, {"DIRECTOR", 3}, {"SCHOOL", 9}};
        QTest::newRow("a school not assigned to him")
            << "APPLIED_ATHLETE_SEL" << In{{"COMPET", 1}, {"DIRECTOR", 1}, {"SCHOOL", 4}};
        QTest::newRow("edit another club's entry")
            << "APPLIED_ATHLETE_UPD" << In{{"ID", 6}, {"A_NAME", "바꿈"}, {"A_JUMIN", "1608223557615"}};
        QTest::newRow("delete another club's entry") << "APPLIED_ATHLETE_DEL" << In{{"ID", 6}};
        QTest::newRow("renumber another club's entry")
            << "APPLIED_ATHLETE_UPD_INDEX" << In{{"ID", 6}, {"A_IDX", 9}};
        QTest::newRow("enter for another official")
            << "APPLIED_ATHLETE_INS"
            << In{{"DIRECTOR_ID", 3}, {"SCHOOL_ID", 9}, {"COMPET_ID", 1}, {"A_GUID", "X1"}};
        QTest::newRow("another official's schools")
            << "DIRECTORS_ASSIGNSCHOOL_SEL" << In{{"REG_YEAR", 2026}, {"DIR_ID", 2}};
        QTest::newRow("another official's record")
            << "REGISTED_DIRECTOR_UPD" << In{{"ID", 2}, {"M_NAME", "이서연"}, {"M_JUMIN", "8509232399865"}};
        QTest::newRow("another official's pictures")
            << "REGISTED_DIRECTOR_ATTACH_SEL" << In{{"GUID_NO", "20260120141233456"}};
        QTest::newRow("a dojang's teams") << "APPLIED_ATHLETE2_SEL" << In{{"COMPET", 1}, {"SCHOOL", 1}};
        QTest::newRow("a dojang's record") << "REGISTED_CENTER_PICTURE_SEL" << In{{"C_ID", 1}};
    }
    void officialReachesOnlyHisOwnEntries()
    {
        QFETCH(QString, proc);
        QFETCH(Inputs, inputs);
        as(demo::binding(demo::kApproved));
        // First the login's own list (competition 1, director 1, school 3) must give 3 rows. This
        // shows the binding works and the refusal below is about the target, not a broken login.
        QCOMPARE(call(*m_conn, QStringLiteral("APPLIED_ATHLETE_SEL"),
                      {{QStringLiteral("COMPET"), 1},
                       {QStringLiteral("DIRECTOR"), 1},
                       {QStringLiteral("SCHOOL"), 3}})
                     .rows.size(),
                 3);
        // Every row must end in Refused, not just in an empty result.
        QCOMPARE(outcome([&] { call(*m_conn, proc, inputs); }), DbError::Kind::Refused);
        // Nothing of the other club changed.
        QCOMPARE(m_db->adminValue(
                         QStringLiteral("SELECT A_NAME || ':' || A_IDX FROM APPLIED_ATHLETE WHERE ID = 6"))
                     .toString(),
                 QStringLiteral("오지호:0"));
        // A total of 7 rows shows no refused insert added an entry and no refused delete removed
        // one.
        QCOMPARE(m_db->adminValue(QStringLiteral("SELECT COUNT(*) FROM APPLIED_ATHLETE")).toInt(), 7);
    }

    void dojangReachesOnlyItsOwnTeams()
    {
        // kCheongsol reaches its own school 2, which has one team entry. Each procedure in the
        // loop then aims at school or center 1 and must be refused.
        as(demo::binding(demo::kCheongsol));
        QCOMPARE(call(*m_conn, QStringLiteral("APPLIED_ATHLETE2_SEL"),
                      {{QStringLiteral("COMPET"), 1}, {QStringLiteral("SCHOOL"), 2}})
                     .rows.size(),
                 1);
        // 한마음태권도장's team entry 4 and its members.
        for (const auto &[proc, inputs] : QList<QPair<QString, QList<QPair<QString, QVariant>>>>{
                 {QStringLiteral("APPLIED_ATHLETE2_SEL"),
                  {{QStringLiteral("COMPET"), 1}, {QStringLiteral("SCHOOL"), 1}}},
                 {QStringLiteral("APPLIED_TEAM_ATHLETE_SEL"),
                  {{QStringLiteral("T_JONGMOK"), 1},
                   {QStringLiteral("T_A_GUID"), QStringLiteral("20260806101000444")}}},
                 {QStringLiteral("APPLIED_TEAM_ATHLETE_DEL"),
                  {{QStringLiteral("AGUID"), QStringLiteral("20260806101000444")}}},
                 {QStringLiteral("APPLIED_ATHLETE2_DEL"), {{QStringLiteral("ID"), 4}}},
                 {QStringLiteral("SCHOOL_MEMBER_SEL_CENTERID"), {{QStringLiteral("CENTER_NO"), 1}}},
                 {QStringLiteral("REGISTED_CENTER_PICTURE_IU"),
                  {{QStringLiteral("ID"), 0},
                   {QStringLiteral("CENTER_ID"), 1},
                   {QStringLiteral("C_PICTURE"), kJpeg}}},
             })
            QVERIFY2(outcome([&] { call(*m_conn, proc, inputs); }) == DbError::Kind::Refused,
                     qPrintable(proc));
        // These counts are checked through the admin path after all six refusals. Unchanged totals
        // show neither delete went through.
        QCOMPARE(m_db->adminValue(QStringLiteral("SELECT COUNT(*) FROM APPLIED_TEAM_ATHLETE")).toInt(), 3);
        QCOMPARE(m_db->adminValue(QStringLiteral("SELECT COUNT(*) FROM APPLIED_ATHLETE2")).toInt(), 5);
    }

    // Sign-up runs on an unbound connection. The server must ignore the APPROVED value the client
    // sends, both on insert and on later saves.
    void signUpCannotApproveItselfAndSavingKeepsTheApproval()
    {
        Connection login;
        login.setSettings(m_db->settings());
        // Builds from this prefix a number the server accepts as a jumin, so the insert fails on
        // nothing but approval.
        const QString jumin = demo::validJumin(QStringLiteral("900303123456"));
        const QList<QPair<QString, QVariant>> record{
            {QStringLiteral("REG_YEAR"), 2026},
            {QStringLiteral("M_NAME"), QStringLiteral("자기승인")},
            {QStringLiteral("M_JUMIN"), jumin},
            {QStringLiteral("GUID_NO"), QStringLiteral("20261201000000001")},
            {QStringLiteral("APPROVED"), 1}};
        call(login, QStringLiteral("REGISTED_DIRECTOR_INS"), record);
        const QString approved =
            QStringLiteral("SELECT APPROVED FROM REGISTED_DIRECTOR WHERE GUID_NO = '20261201000000001'");
        // The record asked for APPROVED 1 but is stored with 0.
        QCOMPARE(m_db->adminValue(approved).toInt(), 0);
        const int id = m_db->adminValue(QStringLiteral("SELECT ID FROM REGISTED_DIRECTOR WHERE GUID_NO = "
                                                       "'20261201000000001'"))
                           .toInt();

        // Saving the record with APPROVED 1 approves nothing...
        QList<QPair<QString, QVariant>> save = record;
        // The update needs the row's ID on top of the insert fields; it goes last in the list.
        save << qMakePair(QStringLiteral("ID"), QVariant(id));
        call(login, QStringLiteral("REGISTED_DIRECTOR_UPD"), save);
        QCOMPARE(m_db->adminValue(approved).toInt(), 0);
        // ...and once the association approved, a save with APPROVED 0 keeps the approval.
        m_db->adminExec(QStringLiteral("UPDATE REGISTED_DIRECTOR SET APPROVED = 1 WHERE ID = %1").arg(id));
        save.last() = qMakePair(QStringLiteral("ID"), QVariant(id));
        // Index 4 is APPROVED in the order of record, so this save sends APPROVED 0.
        save[4] = qMakePair(QStringLiteral("APPROVED"), QVariant(0));
        call(login, QStringLiteral("REGISTED_DIRECTOR_UPD"), save);
        // The save with 0 must leave the association's approval at 1.
        QCOMPARE(m_db->adminValue(approved).toInt(), 1);
    }

    // Price and paid state come from the server. An entry claiming paid at 1 won is stored as
    // unpaid at category 0's fee, 50000, giving "0:50000".
    void feeAndPaymentAreTheAssociations()
    {
        as(demo::binding(demo::kApproved));
        // The client says "paid, 1 won"; the server stores unpaid at the category's fee.
        call(*m_conn, QStringLiteral("APPLIED_ATHLETE_INS"),
             sparringEntry(QStringLiteral("20261201000000002"),
                           demo::validJumin(QStringLiteral("100101300000"))));
        QCOMPARE(m_db->adminValue(QStringLiteral("SELECT A_PAYED || ':' || CAST(A_PRICE AS INTEGER) FROM "
                                                 "APPLIED_ATHLETE WHERE A_GUID = '20261201000000002'"))
                     .toString(),
                 QStringLiteral("0:50000"));
        // An edit cannot change the fee either.
        const int id =
            m_db->adminValue(
                    QStringLiteral("SELECT ID FROM APPLIED_ATHLETE WHERE A_GUID = '20261201000000002'"))
                .toInt();
        // The edit changes the weight and sends A_PRICE 0.0. The check after it expects the fee to
        // stay 50000.
        call(*m_conn, QStringLiteral("APPLIED_ATHLETE_UPD"),
             {{QStringLiteral("ID"), id},
              {QStringLiteral("A_NAME"), QStringLiteral("새선수")},
              {QStringLiteral("A_JUMIN"), demo::validJumin(QStringLiteral("100101300000"))},
              {QStringLiteral("A_WEIGHT"), 2},
              {QStringLiteral("A_PRICE"), 0.0}});
        QCOMPARE(m_db->adminValue(
                         QStringLiteral("SELECT CAST(A_PRICE AS INTEGER) FROM APPLIED_ATHLETE WHERE ID = %1")
                             .arg(id))
                     .toInt(),
                 50000);
        // An unapproved official enters nobody, whatever the window lets through.
        m_db->adminExec(QStringLiteral("UPDATE REGISTED_DIRECTOR SET APPROVED = 0 WHERE ID = 1"));
        // Director 1 is now unapproved through the admin path. The kApproved connection, already
        // bound, must then be refused with the association's sentence.
        QString message;
        QCOMPARE(outcome(
                     [&] {
                         call(*m_conn, QStringLiteral("APPLIED_ATHLETE_INS"),
                              sparringEntry(QStringLiteral("20261201000000003"),
                                            demo::validJumin(QStringLiteral("100101300001"))));
                     },
                     &message),
                 DbError::Kind::Refused);
        QCOMPARE(message, QStringLiteral("승인된 임원만 등록을 할 수 있습니다. 협회에 문의 하세요."));
    }

    // One row per candidate entry. stored says whether APPLIED_ATHLETE_INS must succeed; a false
    // row must be refused, with nothing written.
    void storedValuesAreChecked_data()
    {
        QTest::addColumn<QString>("jumin");
        QTest::addColumn<int>("weight");
        QTest::addColumn<int>("competition");
        QTest::addColumn<bool>("stored");
        QTest::newRow("valid number") << demo::validJumin(QStringLiteral("100101300002")) << 1 << 1 << true;
        // Passed as written rather than through validJumin; it must still be accepted.
        QTest::newRow("foreigner's number") << "1001015123456" << 1 << 1 << true;
        QTest::newRow("letters") << "AB1234567" << 1 << 1 << false;
        QTest::newRow("no number") << "" << 1 << 1 << false;
        // A quote and dash in the number must be refused as a value, not stored.
        QTest::newRow("not a number at all") << "800101-12' OR" << 1 << 1 << false;
        QTest::newRow("negative weight")
            << demo::validJumin(QStringLiteral("100101300003")) << -1 << 1 << false;
        // Competition 5 is expected to be closed to entries, so even a valid number is refused.
        QTest::newRow("closed competition")
            << demo::validJumin(QStringLiteral("100101300004")) << 1 << 5 << false;
    }
    void storedValuesAreChecked()
    {
        QFETCH(QString, jumin);
        QFETCH(int, weight);
        QFETCH(int, competition);
        QFETCH(bool, stored);
        as(demo::binding(demo::kApproved));
        auto inputs = sparringEntry(QStringLiteral("20261201000000004"), jumin);
        // Index 3 is A_WEIGHT in sparringEntry's list.
        inputs[3].second = weight;
        // Index 11 is COMPET_ID in sparringEntry's list.
        inputs[11].second = competition;
        QString message;
        const DbError::Kind kind =
            outcome([&] { call(*m_conn, QStringLiteral("APPLIED_ATHLETE_INS"), inputs); }, &message);
        // Success, shown by Kind(-1), must match the stored column exactly.
        QCOMPARE(kind == DbError::Kind(-1), stored);
        if (!stored) {
            QCOMPARE(kind, DbError::Kind::Refused);
            // The refusal text must not contain "VORN_", the prefix of the program's own login
            // name.
            QVERIFY(!message.contains(QStringLiteral("VORN_")));
        }
        // Every row uses the same GUID. The fresh database per row keeps this count at 0 or 1.
        QCOMPARE(m_db->adminValue(QStringLiteral("SELECT COUNT(*) FROM APPLIED_ATHLETE WHERE A_GUID = "
                                                 "'20261201000000004'"))
                     .toInt(),
                 stored ? 1 : 0);
    }

    void picturesMustBeImagesOfAtMostFiveMegabytes()
    {
        as(demo::binding(demo::kCheongsol));
        // Uploads for CENTER_ID 2, kCheongsol's own center, so a refusal here comes from the bytes
        // and not from ownership.
        const auto picture = [&](const QByteArray &bytes) {
            return outcome([&] {
                call(*m_conn, QStringLiteral("REGISTED_CENTER_PICTURE_IU"),
                     {{QStringLiteral("ID"), 0},
                      {QStringLiteral("CENTER_ID"), 2},
                      {QStringLiteral("C_PICTURE"), bytes}});
            });
        };
        QCOMPARE(picture(kJpeg), DbError::Kind(-1));
        // Bytes that do not begin like kJpeg must be refused.
        QCOMPARE(picture(QByteArray("MZ this is a program")), DbError::Kind::Refused);
        // kJpeg plus 5 MiB of 'x' is 5,242,892 bytes. That is 12 over 5 * 1024 * 1024 = 5,242,880,
        // so the limit is exceeded by the header alone.
        QCOMPARE(picture(kJpeg + QByteArray(5 * 1024 * 1024, 'x')), DbError::Kind::Refused);
        // A stored length equal to kJpeg.size() shows only the first upload was kept.
        QCOMPARE(
            m_db->adminValue(QStringLiteral("SELECT OCTET_LENGTH(C_PICTURE) FROM REGISTED_CENTER_PICTURE "
                                            "WHERE CENTER_ID = 2"))
                .toInt(),
            kJpeg.size());
    }

    void sixthWrongLoginIsRefusedUntilTheWindowPasses()
    {
        Connection c;
        c.setSettings(m_db->settings());
        // Returns the number of rows the login search gives, or -1 when the server refuses. A
        // wrong password is thus 0 and a lockout is -1.
        const auto login = [&](const QString &password, QString *message = nullptr) {
            int rows = -1;
            const DbError::Kind kind = outcome(
                [&] {
                    rows = int(call(c, QStringLiteral("REGISTED_DIRECTOR_SEL_SEARCH2"),
                                    {{QStringLiteral("RYEAR"), 2026},
                                     {QStringLiteral("NAME"), QStringLiteral("김민준")},
                                     {QStringLiteral("JUMIN"), password}})
                                   .rows.size());
                },
                message);
            return kind == DbError::Kind(-1) ? rows : -1;
        };
        // Five wrong passwords, "000000" to "000004", each give 0 rows, not an error.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(login(QStringLiteral("00000%1").arg(i)), 0);
        QString message;
        // The sixth try is refused even though the password is correct.
        QCOMPARE(login(QStringLiteral("780412"), &message), -1); // the right password, too late
        QVERIFY2(message.contains(QStringLiteral("15분")), qPrintable(message));
        // The count is the server's: another connection (a restarted program) is refused too.
        Connection other;
        other.setSettings(m_db->settings());
        // A separate connection uses the same name and is refused too, so the count lives on the
        // server, not in the client.
        QCOMPARE(outcome([&] {
                     call(other, QStringLiteral("REGISTED_DIRECTOR_SEL_SEARCH2"),
                          {{QStringLiteral("RYEAR"), 2026},
                           {QStringLiteral("NAME"), QStringLiteral("김민준")},
                           {QStringLiteral("JUMIN"), QStringLiteral("780412")}});
                 }),
                 DbError::Kind::Refused);
        // Other names are not affected.
        QCOMPARE(call(c, QStringLiteral("REGISTED_CENTER_SEL_SEARCH"),
                      {{QStringLiteral("NAME"), QStringLiteral("박지훈")},
                       {QStringLiteral("JUMIN"), QStringLiteral("760215")}})
                     .rows.size(),
                 1);
        // Fifteen minutes later the right password works again.
        m_db->adminExec(
            QStringLiteral("UPDATE LOGIN_FAILURE SET FAILED_AT = DATEADD(-16 MINUTE TO FAILED_AT)"));
        // FAILED_AT was moved back 16 minutes, past the 15-minute window, so the right password
        // must give one row again.
        QCOMPARE(login(QStringLiteral("780412")), 1);
    }

    // Closing the connection must not lose the login. The next call reattaches and runs the
    // binding again, and fails only when the bound record no longer matches.
    void reconnectBindsAgain()
    {
        as(demo::binding(demo::kApproved));
        const QList<QPair<QString, QVariant>> list{
            {QStringLiteral("COMPET"), 1}, {QStringLiteral("DIRECTOR"), 1}, {QStringLiteral("SCHOOL"), 3}};
        QCOMPARE(call(*m_conn, QStringLiteral("APPLIED_ATHLETE_SEL"), list).rows.size(), 3);
        // Closing drops the attachment. The next call must open it again and reapply the binding,
        // or the list would be refused.
        m_conn->close(); // a new attachment knows nobody until the binding runs again
        QCOMPARE(call(*m_conn, QStringLiteral("APPLIED_ATHLETE_SEL"), list).rows.size(), 3);
        // A binding that no longer finds its record stops the connection with a Korean sentence.
        m_db->adminExec(QStringLiteral("UPDATE REGISTED_DIRECTOR SET M_NAME = '개명' WHERE ID = 1"));
        // After the rename, the stored binding no longer matches director 1. Reattaching must fail
        // instead of running unbound.
        m_conn->close();
        QString message;
        QCOMPARE(outcome([&] { call(*m_conn, QStringLiteral("APPLIED_ATHLETE_SEL"), list); }, &message),
                 DbError::Kind::Refused);
        // Only the phrase "다시 시작" is required in the refusal message.
        QVERIFY2(message.contains(QStringLiteral("다시 시작")), qPrintable(message));
    }
};

// Provides the test program's entry point for TestTrust. The moc include after it is needed
// because the Q_OBJECT class is declared in this .cpp file.
VORN_CORE_TEST_MAIN(TestTrust)
#include "tst_trust.moc"
