// The server's own rules, called as a logged-in club would call them directly (embedded demo
// database): identity, approval, money, stored values and the login's bookkeeping.
#include "data/DbError.h"
#include "data/StoredProc.h"
#include "support/CoreTestMain.h"
#include "support/DemoLogins.h"
#include "support/TestDb.h"

using namespace data;

namespace {

// Competition id used by every entry built here and by the existence lookup.
const int kCompet = 1;
// Exact text the tests expect when any change or deletion of a paid entry is refused.
const QString kPaidMessage =
    QStringLiteral("입금이 확인된 참가자는 변경하거나 삭제할 수 없습니다. 협회에 문의하세요.");

using Params = QList<QPair<QString, QVariant>>;

// Sets each pair in list order, so the changes appended by the builders are set after the defaults
// they repeat.
void put(StoredProc &p, const Params &params)
{
    for (const auto &[name, value] : params)
        p.setParam(name, value);
}

// A sparring entry of the approved demo official for school 3, with changes on top.
Params sparring(const Params &changes = {})
{
    // SCHOOL_ID 3 and DIRECTOR_ID 1 place the entry under the approved demo official; other tests
    // look up the stored row by this A_GUID.
    Params p{{QStringLiteral("CATEGORY_ID"), 0},
             {QStringLiteral("A_NAME"), QStringLiteral("신규")},
             {QStringLiteral("A_JUMIN"), demo::validJumin(QStringLiteral("100101300001"))},
             {QStringLiteral("A_WEIGHT"), 1},
             {QStringLiteral("A_YEAR"), 3},
             {QStringLiteral("REG_DATE"), QStringLiteral("2026-08-02")},
             {QStringLiteral("A_PAYED"), 0},
             {QStringLiteral("A_IDX"), 0},
             {QStringLiteral("HAS_PICTURE"), 0},
             {QStringLiteral("A_GUID"), QStringLiteral("20260802100000001")},
             {QStringLiteral("SCHOOL_ID"), 3},
             {QStringLiteral("COMPET_ID"), kCompet},
             {QStringLiteral("PLAYER_GROUP"), 1},
             {QStringLiteral("DIRECTOR_ID"), 1},
             {QStringLiteral("A_PRICE"), 0.0}};
    p += changes; // later values win
    return p;
}

// A pumsae entry of dojang 1: an individual of category 7 (event 30), with changes on top.
Params pumsae(const Params &changes = {})
{
    // feeFollowsTheCategory reads A_PRICE back by this A_GUID, so rows built from these defaults
    // must keep it.
    Params p{{QStringLiteral("CATEGORY_ID"), 0},
             {QStringLiteral("A_NAME"), QStringLiteral("품새")},
             {QStringLiteral("A_JUMIN"), demo::validJumin(QStringLiteral("100101400001"))},
             {QStringLiteral("A_WEIGHT"), 30},
             {QStringLiteral("A_YEAR"), 0},
             {QStringLiteral("REG_DATE"), QStringLiteral("2026-08-02")},
             {QStringLiteral("A_PAYED"), 0},
             {QStringLiteral("A_IDX"), 0},
             {QStringLiteral("HAS_PICTURE"), 0},
             {QStringLiteral("A_GUID"), QStringLiteral("20260802110000001")},
             {QStringLiteral("SCHOOL_ID"), 1},
             {QStringLiteral("COMPET_ID"), kCompet},
             {QStringLiteral("PLAYER_GROUP"), 7},
             {QStringLiteral("A_GROUP"), 0},
             {QStringLiteral("TEAM_NO"), 0},
             {QStringLiteral("A_PRICE"), 0.0}};
    p += changes;
    return p;
}

// The official record of the approved demo official as his window saves it, with changes.
Params official(const Params &changes = {})
{
    // ID 1 is the approved demo official's own record; tests that change ID, name or number build
    // on these defaults.
    Params p{{QStringLiteral("ID"), 1},
             {QStringLiteral("SCHOOL_ID"), 0},
             {QStringLiteral("REG_YEAR"), 2026},
             {QStringLiteral("REG_DATE"), QStringLiteral("2026-01-06")},
             {QStringLiteral("M_KIND"), 1},
             {QStringLiteral("M_NAME"), QStringLiteral("김민준")},
             {QStringLiteral("M_JIGWI"), 0},
             {QStringLiteral("M_JUMIN"), QStringLiteral("7804121158810")},
             {QStringLiteral("M_TEL"), QStringLiteral("010-3456-7890")},
             {QStringLiteral("M_DAN"), 5},
             {QStringLiteral("M_JUDGE"), 2},
             {QStringLiteral("HAS_PICTURE"), 1},
             {QStringLiteral("ATTACH1"), 1},
             {QStringLiteral("ATTACH2"), 0},
             {QStringLiteral("GUID_NO"), QStringLiteral("20260106093015123")}};
    p += changes;
    return p;
}

// Takes the list by value and removes every pair with that name; the _INS_CENTER calls use it to
// drop ID.
Params without(Params p, const QString &name)
{
    p.removeIf([&name](const auto &param) { return param.first == name; });
    return p;
}

// Returns the DbError message, "(no message)" when that message is empty so a silent refusal still
// reads as non-empty, or an empty string when nothing was thrown; exceptions of other types pass
// through.
QString refusal(const std::function<void()> &call)
{
    try {
        call();
    } catch (const DbError &e) {
        return e.message().isEmpty() ? QStringLiteral("(no message)") : e.message();
    }
    return {};
}

} // namespace

class TestRules : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDb> m_db;

    // Each call builds a separate Connection on the same test database with its own binding, so
    // one test can act as several logins at once; tests pass an empty binding for a caller with no
    // login.
    std::unique_ptr<Connection> as(const Binding &binding)
    {
        auto c = std::make_unique<Connection>();
        c->setSettings(m_db->settings());
        c->setBinding(binding);
        return c;
    }

    // Runs a procedure without reading a result; a DbError from the server reaches the caller,
    // which refusal() turns into its message.
    void exec(Connection &c, const char *proc, const Params &params)
    {
        StoredProc p(&c, QString::fromLatin1(proc));
        put(p, params);
        p.execute();
    }

    // Opens a selecting procedure and returns how many rows it gave.
    int rowsOf(Connection &c, const char *proc, const Params &params)
    {
        StoredProc p(&c, QString::fromLatin1(proc));
        put(p, params);
        p.open();
        return p.recordCount();
    }

    // Reads one value through m_db->adminValue rather than a bound connection and converts it to
    // int; used for counts and flags.
    int count(const QString &sql) { return m_db->adminValue(sql).toInt(); }

private slots:
    // A fresh TestDb for each test function, so changes made by one test never reach the next;
    // cleanup destroys it.
    void init() { m_db = std::make_unique<TestDb>(); }
    void cleanup() { m_db.reset(); }

    // No two officials of a year share name and birth date, no two dojangs head name and birth
    // date: the colleague's next login can never land in another's record.
    void loginKeyStaysUnique()
    {
        // The unapproved official's binding is used to rewrite record 2.
        auto unapproved = as(demo::binding(demo::kUnapproved));
        // 이서연 renames herself to 김민준 with a number of his birth date.
        const QString hisBirth = demo::validJumin(QStringLiteral("780412200000"));
        // Record 2 takes the approved official's default name and a number built from his birth
        // date; the update must be refused with the name-and-birth-date message.
        QVERIFY(refusal([&] {
                    exec(*unapproved, "REGISTED_DIRECTOR_UPD",
                         official({{QStringLiteral("ID"), 2},
                                   {QStringLiteral("M_JUMIN"), hisBirth},
                                   {QStringLiteral("GUID_NO"), QStringLiteral("20260120141233456")}}));
                }).contains(QStringLiteral("같은 이름과 생년월일")));
        // A sign-up with the same key.
        auto nobody = as({});
        // An insert with no ID by a caller with no login, using the same name and number, is
        // refused the same way.
        QVERIFY(refusal([&] {
                    exec(*nobody, "REGISTED_DIRECTOR_INS",
                         official({{QStringLiteral("ID"), QVariant()},
                                   {QStringLiteral("M_JUMIN"), hisBirth},
                                   {QStringLiteral("APPROVED"), 0},
                                   {QStringLiteral("GUID_NO"), QStringLiteral("20261214000000001")}}));
                }).contains(QStringLiteral("같은 이름과 생년월일")));
        // Another year is another key.
        exec(*nobody, "REGISTED_DIRECTOR_INS",
             official({{QStringLiteral("ID"), QVariant()},
                       {QStringLiteral("REG_YEAR"), 2027},
                       {QStringLiteral("GUID_NO"), QStringLiteral("20261214000000002")}}));
        // A dojang taking the other's head name and birth date.
        auto cheongsol = as(demo::binding(demo::kCheongsol));
        // A dojang update that takes the other dojang's head name and birth date is refused with
        // the head-name message.
        QVERIFY(refusal([&] {
                    exec(*cheongsol, "REGISTED_CENTER_UPD",
                         {{QStringLiteral("ID"), 2},
                          {QStringLiteral("C_NAME"), QStringLiteral("박지훈")},
                          {QStringLiteral("BIRTH_DAY"), demo::validJumin(QStringLiteral("760215200000"))},
                          {QStringLiteral("CENTER_NAME"), QStringLiteral("청솔태권도장")}});
                }).contains(QStringLiteral("관장명과 생년월일")));
        // Exactly one dojang still has that head name, so the refused update changed nothing.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM REGISTED_CENTER WHERE C_NAME = '박지훈'")), 1);
    }

    // A new name, number or year is a person the association approves anew; the session stays on
    // the record and its owner's next login with the new values counts no failure.
    void ownChangeKeepsTheSessionAndAsksForApproval()
    {
        // A phone change alone keeps APPROVED at 1; a change of name and year then resets it to 0.
        auto c = as(demo::binding(demo::kApproved));
        exec(*c, "REGISTED_DIRECTOR_UPD",
             official({{QStringLiteral("M_TEL"), QStringLiteral("010-1111-2222")}}));
        QCOMPARE(count(QStringLiteral("SELECT APPROVED FROM REGISTED_DIRECTOR WHERE ID = 1")), 1);

        exec(*c, "REGISTED_DIRECTOR_UPD",
             official(
                 {{QStringLiteral("M_NAME"), QStringLiteral("김민수")}, {QStringLiteral("REG_YEAR"), 2027}}));
        QCOMPARE(count(QStringLiteral("SELECT APPROVED FROM REGISTED_DIRECTOR WHERE ID = 1")), 0);
        // Still bound to the record, in its new year.
        StoredProc schools(c.get(), QStringLiteral("DIRECTORS_ASSIGNSCHOOL_SEL"));
        schools.setParam(QStringLiteral("REG_YEAR"), 2027);
        schools.setParam(QStringLiteral("DIR_ID"), 1);
        // The open must not throw: the session is still bound to record 1 after its year became
        // 2027.
        schools.open();
        // The record window's lookup and a reconnect with the new values find him.
        QCOMPARE(rowsOf(*c, "REGISTED_DIRECTOR_SEL_SEARCH",
                        {{QStringLiteral("RYEAR"), 2027},
                         {QStringLiteral("NAME"), QStringLiteral("김민수")},
                         {QStringLiteral("JUMIN"), QStringLiteral("780412-1158810")}}),
                 1);
        // A new binding built from the changed year, name and number finds the record, and neither
        // lookup may add a LOGIN_FAILURE row.
        auto again = as(Binding::official(2027, QStringLiteral("김민수"), QStringLiteral("7804121158810")));
        QCOMPARE(rowsOf(*again, "REGISTED_DIRECTOR_LOOK", {}), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM LOGIN_FAILURE")), 0);
    }

    // A dojang's own official works only through his dojang: no login of his own, no schools.
    void dojangsOfficialHasNoLoginOfHisOwn()
    {
        auto hanmaum = as(demo::binding(demo::kHanmaum));
        const QString jumin = demo::validJumin(QStringLiteral("900101100000"));
        // ID is dropped and CENTER_ID 1 is added, which attaches the new official to the dojang
        // that inserts him.
        exec(*hanmaum, "REGISTED_DIRECTOR_INS_CENTER",
             without(official({{QStringLiteral("M_NAME"), QStringLiteral("도장코치")},
                               {QStringLiteral("M_JUMIN"), jumin},
                               {QStringLiteral("APPROVED"), 0},
                               {QStringLiteral("GUID_NO"), QStringLiteral("20261214000000003")},
                               {QStringLiteral("CENTER_ID"), 1}}),
                     QStringLiteral("ID")));
        // A caller with no login finds the dojang's official neither by the six-digit birth prefix
        // nor by the full number.
        auto coach = as({});
        QCOMPARE(rowsOf(*coach, "REGISTED_DIRECTOR_SEL_SEARCH2",
                        {{QStringLiteral("RYEAR"), 2026},
                         {QStringLiteral("NAME"), QStringLiteral("도장코치")},
                         {QStringLiteral("JUMIN"), jumin.left(6)}}),
                 0);
        QCOMPARE(rowsOf(*coach, "REGISTED_DIRECTOR_SEL_SEARCH",
                        {{QStringLiteral("RYEAR"), 2026},
                         {QStringLiteral("NAME"), QStringLiteral("도장코치")},
                         {QStringLiteral("JUMIN"), jumin}}),
                 0);
        // Nor can he enter school-team athletes through a session he never gets.
        QVERIFY(!refusal([&] {
                     // An entry with DIRECTOR_ID 3 through the connection with no login must be
                     // refused with some message.
                     exec(*coach, "APPLIED_ATHLETE_INS", sparring({{QStringLiteral("DIRECTOR_ID"), 3}}));
                 }).isEmpty());
    }

    void feeFollowsTheCategory_data()
    {
        QTest::addColumn<Params>("entry");
        // A non-empty value must occur in the refusal message; price is compared only for rows
        // that are stored.
        QTest::addColumn<QString>("refused"); // part of the message; empty: stored
        QTest::addColumn<double>("price");
        // An individual in category 7, event 30, is stored at 30000; a team in category 9, event
        // 37, is stored at 50000.
        QTest::newRow("individual") << pumsae() << QString() << 30000.0;
        QTest::newRow("team under a team category") << pumsae({{QStringLiteral("A_JUMIN"), QString()},
                                                               {QStringLiteral("PLAYER_GROUP"), 9},
                                                               {QStringLiteral("A_WEIGHT"), 37},
                                                               {QStringLiteral("TEAM_NO"), 1}})
                                                    << QString() << 50000.0;
        // Each mismatch between team, athlete, category and event is refused; the 0.0 price of
        // these rows is never compared.
        QTest::newRow("team under the individual category")
            << pumsae({{QStringLiteral("A_JUMIN"), QString()}, {QStringLiteral("TEAM_NO"), 1}})
            << QStringLiteral("단체 출전구분으로만") << 0.0;
        QTest::newRow("athlete under a team category")
            << pumsae({{QStringLiteral("PLAYER_GROUP"), 9}, {QStringLiteral("A_WEIGHT"), 37}})
            << QStringLiteral("팀으로만") << 0.0;
        QTest::newRow("event of another category")
            << pumsae({{QStringLiteral("A_WEIGHT"), 37}}) << QStringLiteral("선택한 출전구분의 것이 아닙니다")
            << 0.0;
        QTest::newRow("event that does not exist")
            << pumsae({{QStringLiteral("A_WEIGHT"), 99999}})
            << QStringLiteral("선택한 출전구분의 것이 아닙니다") << 0.0;
    }

    // Only rows with an empty refusal reach the A_PRICE check, which finds the row by the GUID set
    // in pumsae().
    void feeFollowsTheCategory()
    {
        QFETCH(Params, entry);
        QFETCH(QString, refused);
        QFETCH(double, price);
        auto hanmaum = as(demo::binding(demo::kHanmaum));
        const QString message = refusal([&] { exec(*hanmaum, "APPLIED_ATHLETE2_INS", entry); });
        if (!refused.isEmpty()) {
            QVERIFY2(message.contains(refused), qPrintable(message));
            return;
        }
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QCOMPARE(m_db->adminValue(QStringLiteral("SELECT A_PRICE FROM APPLIED_ATHLETE2 "
                                                 "WHERE A_GUID = '20260802110000001'"))
                     .toDouble(),
                 price);
    }

    // A team made an individual entry takes its members with it: none stay behind the athlete.
    void teamMadeIndividualLeavesNoMembers()
    {
        auto hanmaum = as(demo::binding(demo::kHanmaum));
        const QString guid = QStringLiteral("20260806101000444"); // 한마음A, category 9
        const QString members =
            QStringLiteral("SELECT COUNT(*) FROM APPLIED_TEAM_ATHLETE WHERE A_GUID = '%1'").arg(guid);
        // The demo data must hold members of this team, or the zero count after the update would
        // prove nothing.
        QVERIFY(count(members) > 0);
        // Updating entry 4 to category 7, event 30, makes it an individual entry; afterwards no
        // members remain and the price is the individual fee of 30000.
        exec(*hanmaum, "APPLIED_ATHLETE2_UPD",
             {{QStringLiteral("ID"), 4},
              {QStringLiteral("A_NAME"), QStringLiteral("한마음A")},
              {QStringLiteral("A_JUMIN"), demo::validJumin(QStringLiteral("100101400009"))},
              {QStringLiteral("A_WEIGHT"), 30},
              {QStringLiteral("PLAYER_GROUP"), 7},
              {QStringLiteral("A_GROUP"), 0}});
        QCOMPARE(count(members), 0);
        QCOMPARE(
            m_db->adminValue(QStringLiteral("SELECT A_PRICE FROM APPLIED_ATHLETE2 WHERE ID = 4")).toDouble(),
            30000.0);
    }

    // Members join team entries only; a sparring weight class must be its category's.
    void membersAndWeightClassesBelongWhereTheyAre()
    {
        auto hanmaum = as(demo::binding(demo::kHanmaum));
        // The trailing comment marks this A_GUID as an individual entry, so adding a member to it
        // is refused with the team-category message.
        const Params member{{QStringLiteral("JONGMOK"), 1},
                            {QStringLiteral("TEAM_ID"), 0},
                            {QStringLiteral("A_NAME"), QStringLiteral("팀원")},
                            {QStringLiteral("A_JUMIN"), demo::validJumin(QStringLiteral("100101300009"))},
                            {QStringLiteral("A_IDX"), 1},
                            {QStringLiteral("TEAM_NO"), 1},
                            {QStringLiteral("A_GUID"), QStringLiteral("20260806100000111")}}; // an individual
        QVERIFY(refusal([&] {
                    exec(*hanmaum, "APPLIED_TEAM_ATHLETE_INS", member);
                }).contains(QStringLiteral("단체 출전구분")));

        auto kim = as(demo::binding(demo::kApproved));
        // Both 12 and a nonexistent 99999 must be refused as events outside the entry's category.
        for (const int weight : {12, 99999}) {
            const QString m = refusal([&] {
                exec(*kim, "APPLIED_ATHLETE_INS", sparring({{QStringLiteral("A_WEIGHT"), weight}}));
            });
            QVERIFY2(m.contains(QStringLiteral("선택한 출전구분의 것이 아닙니다")), qPrintable(m));
        }
        // The A_PRICE of 1.0 sent with the entry is not kept: the stored fee is 50000.
        exec(*kim, "APPLIED_ATHLETE_INS", sparring({{QStringLiteral("A_PRICE"), 1.0}}));
        QCOMPARE(m_db->adminValue(QStringLiteral("SELECT A_PRICE FROM APPLIED_ATHLETE WHERE A_GUID = "
                                                 "'20260802100000001'"))
                     .toDouble(),
                 50000.0);
    }

    // A paid entry keeps its athlete, category and fee, and stays, whatever its club sends.
    void paidEntryStaysAsPaid()
    {
        // Sparring entry 1 and pumsae entries 1 and 4 are marked paid through the admin side
        // before the clubs act.
        m_db->adminExec(QStringLiteral("UPDATE APPLIED_ATHLETE SET A_PAYED = 1 WHERE ID = 1"));
        m_db->adminExec(QStringLiteral("UPDATE APPLIED_ATHLETE2 SET A_PAYED = 1 WHERE ID IN (1, 4)"));
        auto kim = as(demo::binding(demo::kApproved));
        const Params same{{QStringLiteral("ID"), 1},
                          {QStringLiteral("A_NAME"), QStringLiteral("정우진")},
                          {QStringLiteral("A_JUMIN"), QStringLiteral("1203183417076")},
                          {QStringLiteral("A_WEIGHT"), 12},
                          {QStringLiteral("A_YEAR"), 2}};
        // Starts from entry 1's current values so each call changes only the fields it passes.
        auto with = [&same](const Params &changes) {
            Params p = same;
            p += changes;
            return p;
        };
        // Changing the name, changing the number and deleting the entry each give exactly the
        // paid-entry message.
        QCOMPARE(refusal([&] {
                     exec(*kim, "APPLIED_ATHLETE_UPD",
                          with({{QStringLiteral("A_NAME"), QStringLiteral("다른선수")}}));
                 }),
                 kPaidMessage);
        QCOMPARE(
            refusal([&] {
                exec(*kim, "APPLIED_ATHLETE_UPD",
                     with({{QStringLiteral("A_JUMIN"), demo::validJumin(QStringLiteral("100101300002"))}}));
            }),
            kPaidMessage);
        QCOMPARE(refusal([&] {
                     exec(*kim, "APPLIED_ATHLETE_DEL", {{QStringLiteral("ID"), 1}});
                 }),
                 kPaidMessage);
        // Another weight class of the same category is still the club's to choose, at the paid fee.
        m_db->adminExec(QStringLiteral("UPDATE APPLIED_KIND SET UPRICE = 90000 WHERE ID = 3"));
        // Weight 13 is accepted, and although UPRICE of APPLIED_KIND 3 was raised to 90000 first,
        // the entry keeps 50000.
        exec(*kim, "APPLIED_ATHLETE_UPD", with({{QStringLiteral("A_WEIGHT"), 13}}));
        QCOMPARE(
            m_db->adminValue(QStringLiteral("SELECT A_PRICE FROM APPLIED_ATHLETE WHERE ID = 1")).toDouble(),
            50000.0);

        auto hanmaum = as(demo::binding(demo::kHanmaum));
        // Changing a paid pumsae entry, deleting one, or deleting its team members by GUID is
        // refused with the same message.
        QCOMPARE(refusal([&] {
                     exec(*hanmaum, "APPLIED_ATHLETE2_UPD",
                          {{QStringLiteral("ID"), 1},
                           {QStringLiteral("A_NAME"), QStringLiteral("문채원")},
                           {QStringLiteral("A_JUMIN"), QStringLiteral("1506304689761")},
                           {QStringLiteral("A_WEIGHT"), 37},
                           {QStringLiteral("PLAYER_GROUP"), 9},
                           {QStringLiteral("A_GROUP"), 0}});
                 }),
                 kPaidMessage);
        QCOMPARE(refusal([&] {
                     exec(*hanmaum, "APPLIED_ATHLETE2_DEL", {{QStringLiteral("ID"), 4}});
                 }),
                 kPaidMessage);
        QCOMPARE(refusal([&] {
                     exec(*hanmaum, "APPLIED_TEAM_ATHLETE_DEL",
                          {{QStringLiteral("AGUID"), QStringLiteral("20260806101000444")}});
                 }),
                 kPaidMessage);
        // Both paid pumsae entries still exist after every refused call.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM APPLIED_ATHLETE2 WHERE ID IN (1, 4)")), 2);
    }

    void storedValuesAreChecked_data()
    {
        QTest::addColumn<Params>("entry");
        QTest::addColumn<QString>("refused");
        // A wrong check digit, letters, fourteen digits and an empty number all give the same
        // invalid-number refusal.
        QTest::newRow("wrong check digit")
            << sparring({{QStringLiteral("A_JUMIN"), QStringLiteral("1203183417075")}})
            << QStringLiteral("주민번호가 올바르지 않습니다");
        QTest::newRow("letters") << sparring({{QStringLiteral("A_JUMIN"), QStringLiteral("ABC")}})
                                 << QStringLiteral("주민번호가 올바르지 않습니다");
        QTest::newRow("fourteen digits")
            << sparring({{QStringLiteral("A_JUMIN"), QStringLiteral("01203183417076")}})
            << QStringLiteral("주민번호가 올바르지 않습니다");
        QTest::newRow("no number") << sparring({{QStringLiteral("A_JUMIN"), QString()}})
                                   << QStringLiteral("주민번호가 올바르지 않습니다");
        // Negative grade, sex and picture values are each refused by the range check that names
        // the field.
        QTest::newRow("negative grade")
            << sparring({{QStringLiteral("A_YEAR"), -1}}) << QStringLiteral("학년의 값이");
        QTest::newRow("sex out of range")
            << sparring({{QStringLiteral("A_SEX"), -3}}) << QStringLiteral("성별의 값이");
        QTest::newRow("picture flag")
            << sparring({{QStringLiteral("HAS_PICTURE"), -1}}) << QStringLiteral("사진의 값이");
        // Line breaks, escape, NUL and the right-to-left override in a name are all refused as
        // characters the name may not contain.
        QTest::newRow("line break") << sparring({{QStringLiteral("A_NAME"), QStringLiteral("홍\n길동")}})
                                    << QStringLiteral("선수명에 쓸 수 없는 문자");
        QTest::newRow("escape") << sparring({{QStringLiteral("A_NAME"), QStringLiteral("홍\x1b길동")}})
                                << QStringLiteral("선수명에 쓸 수 없는 문자");
        QTest::newRow("NUL") << sparring({{QStringLiteral("A_NAME"),
                                           QStringLiteral("홍") + QChar(0) + QStringLiteral("동")}})
                             << QStringLiteral("선수명에 쓸 수 없는 문자");
        QTest::newRow("right-to-left override")
            << sparring({{QStringLiteral("A_NAME"), QStringLiteral("홍\u202e동")}})
            << QStringLiteral("선수명에 쓸 수 없는 문자");
        // Text and a day that does not exist are refused as not being dates.
        QTest::newRow("date that is text")
            << sparring({{QStringLiteral("REG_DATE"), QStringLiteral("언제든")}})
            << QStringLiteral("접수일이(가) 날짜가 아닙니다");
        QTest::newRow("day that does not exist")
            << sparring({{QStringLiteral("REG_DATE"), QStringLiteral("2026-02-30")}})
            << QStringLiteral("접수일이(가) 날짜가 아닙니다");
        // Both short date forms are expected to be stored, while a year-first string must still be
        // a real day even with a leading blank.
        QTest::newRow("workstation short date")
            << sparring({{QStringLiteral("REG_DATE"), QStringLiteral("12/14/26")}}) << QString();
        QTest::newRow("short date with the month's name")
            << sparring({{QStringLiteral("REG_DATE"), QStringLiteral("02-Aug-26")}}) << QString();
        QTest::newRow("year-first day that does not exist")
            << sparring({{QStringLiteral("REG_DATE"), QStringLiteral(" 2026-2-30")}})
            << QStringLiteral("접수일이(가) 날짜가 아닙니다");
        // This number is expected to pass the number check and be stored.
        QTest::newRow("foreigner's number")
            << sparring({{QStringLiteral("A_JUMIN"), QStringLiteral("1001015123456")}}) << QString();
    }

    // A refused entry must leave no row with the builder's GUID, and an accepted one must leave
    // exactly one.
    void storedValuesAreChecked()
    {
        QFETCH(Params, entry);
        QFETCH(QString, refused);
        auto kim = as(demo::binding(demo::kApproved));
        const QString message = refusal([&] { exec(*kim, "APPLIED_ATHLETE_INS", entry); });
        if (refused.isEmpty())
            QVERIFY2(message.isEmpty(), qPrintable(message));
        else
            QVERIFY2(message.contains(refused), qPrintable(message));
        QCOMPARE(
            count(QStringLiteral("SELECT COUNT(*) FROM APPLIED_ATHLETE WHERE A_GUID = '20260802100000001'")),
            refused.isEmpty() ? 1 : 0);
    }

    // Hyphens and blanks are not part of the number: one athlete is one athlete however written.
    void numberIsStoredAndComparedWithoutHyphens()
    {
        auto kim = as(demo::binding(demo::kApproved));
        // The existence check finds the demo athlete when the number is given with a hyphen, and
        // inserting that hyphenated number fails as a duplicate key.
        StoredProc exist(kim.get(), QStringLiteral("SP_GET_ATHLETE_EXIST"));
        exist.setParam(QStringLiteral("C_ID"), kCompet);
        exist.setParam(QStringLiteral("JUMIN"), QStringLiteral("120318-3417076"));
        exist.open();
        QCOMPARE(exist.fieldInt(QStringLiteral("ID_CNT")), 1);
        try {
            exec(*kim, "APPLIED_ATHLETE_INS",
                 sparring({{QStringLiteral("A_JUMIN"), QStringLiteral("120318-3417076")}}));
            QFAIL("the same athlete was entered twice");
        } catch (const DbError &e) {
            QVERIFY(e.isDuplicateKey());
        }
        const QString jumin = demo::validJumin(QStringLiteral("100101300001"));
        // A blank between the six-digit prefix and the rest is not kept: the stored A_JUMIN equals
        // the number without it.
        exec(*kim, "APPLIED_ATHLETE_INS",
             sparring({{QStringLiteral("A_JUMIN"), jumin.left(6) + QStringLiteral(" ") + jumin.mid(6)}}));
        QCOMPARE(m_db->adminValue(QStringLiteral("SELECT A_JUMIN FROM APPLIED_ATHLETE WHERE A_GUID = "
                                                 "'20260802100000001'"))
                     .toString(),
                 jumin);
        // A dojang's own official signs up with a year that is one.
        auto hanmaum = as(demo::binding(demo::kHanmaum));
        // A negative registration year is refused by the range check even though the number is
        // empty.
        QVERIFY(refusal([&] {
                    exec(*hanmaum, "REGISTED_DIRECTOR_INS_CENTER",
                         without(official({{QStringLiteral("REG_YEAR"), -2026},
                                           {QStringLiteral("M_NAME"), QStringLiteral("음수")},
                                           {QStringLiteral("M_JUMIN"), QString()},
                                           {QStringLiteral("GUID_NO"), QStringLiteral("20261214000000004")},
                                           {QStringLiteral("CENTER_ID"), 1}}),
                                 QStringLiteral("ID")));
                }).contains(QStringLiteral("등록년도의 값이")));
    }

    // A failure is counted even when the caller undoes his work; nothing of the bookkeeping holds
    // another login back, and old failures go only when the housekeeping purges them.
    void loginBookkeepingStandsOnItsOwn()
    {
        // A failure from two days back is seeded so that the purge later has an old row to remove.
        m_db->adminExec(QStringLiteral("INSERT INTO LOGIN_FAILURE (LOGIN_KIND, LOGIN_NAME, FAILED_AT) "
                                       "VALUES ('D', '옛날', DATEADD(-2 DAY TO CURRENT_TIMESTAMP))"));
        auto holder = as({});
        {
            // The failed lookup runs inside a UnitOfWork that is never committed.
            UnitOfWork work(*holder);
            QCOMPARE(rowsOf(*holder, "REGISTED_DIRECTOR_SEL_SEARCH2",
                            {{QStringLiteral("RYEAR"), 2026},
                             {QStringLiteral("NAME"), QStringLiteral("없는사람")},
                             {QStringLiteral("JUMIN"), QStringLiteral("000000")}}),
                     0);
            // While that transaction stays open, another user logs in at once.
            auto other = as({});
            // A second connection's login must succeed while the first transaction is still open.
            QCOMPARE(rowsOf(*other, "REGISTED_DIRECTOR_SEL_SEARCH2",
                            {{QStringLiteral("RYEAR"), 2026},
                             {QStringLiteral("NAME"), QStringLiteral("김민준")},
                             {QStringLiteral("JUMIN"), QStringLiteral("780412")}}),
                     1);
            // the unit ends without commit: rolled back
        }
        // The failure survives the rollback, so it is recorded outside the caller's transaction.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM LOGIN_FAILURE WHERE LOGIN_NAME = '없는사람'")),
                 1);
        // The order matters here: the old failure is still present until VORN_LOGIN_PURGE is
        // selected, the purge reports one row, and afterwards only the new failure remains.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM LOGIN_FAILURE WHERE LOGIN_NAME = '옛날'")), 1);
        QCOMPARE(m_db->adminValue(QStringLiteral("SELECT PURGED FROM VORN_LOGIN_PURGE")).toInt(), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM LOGIN_FAILURE")), 1);
    }
};

VORN_CORE_TEST_MAIN(TestRules)
#include "tst_rules.moc"
