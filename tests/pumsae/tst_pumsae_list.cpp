/*
 * Tests the pumsae entry list window by opening a TfmAthletesPum per slot, driving its grids and
 * buttons, and checking the grids, the fee total, the recorded messages and the rows fetched
 * straight from the server. Editor dialogs never wait for a user: TfmAthletesPum::EditorRunner is
 * set to a function that gets the editor, fills it, presses one of its buttons and returns the
 * dialog result, and the helpers in the anonymous namespace build such runners. Qt Test runs init
 * before and cleanup after every slot, so each slot gets a started fixture, and cleanup clears the
 * runner, deletes the window and stops the fixture. testsession::settle follows each action so
 * pending loads finish before anything is checked.
 */
#include "PumsaeFixture.h"
#include "app/WorkWindows.h"
#include "common/AssociationInfo.h"
#include "data/DbError.h"
#include "pumsae/UPumsaeFee.h"
#include "pumsae/UfmAthletePumEdit.h"
#include "pumsae/UfmAthletesPum.h"
#include "support/DemoLogins.h"
#include "support/TestMain.h"
#include "support/TestSession.h"
#include "widgets/MessageService.h"
#include "widgets/ResultGrid.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

using namespace GlobalVars;

// The pumsae entry list of the demo dojang 한마음태권도장. Competitions in display order:
// row 0 id 1 (status 1, the dojang's three individuals and team 한마음A), row 1 id 2 (status 0),
// row 2 id 3 (status 1, empty), row 3 id 4 (status 3, empty), row 4 id 5 (status 2).
namespace {

// One team member as typed into the editor's member grid; a default-constructed Member is an empty
// row.
struct Member
{
    QString name;
    QString jumin;
};

// Returns the ResultGrid child with this object name, or null when there is none; every caller
// dereferences the result directly.
ResultGrid *grid(QWidget *w, const char *name)
{
    return w->findChild<ResultGrid *>(QLatin1String(name));
}

// Editor runners: pick category and event by key, fill one page and press its "저장".
std::function<int(TfmAthletePumEdit &)> individual(int category, int weight, int group, const QString &name,
                                                   const QString &jumin, const QString &school = {})
{
    // Everything is captured by value, so the runner stays valid after this function returns and
    // can sit in EditorRunner for later add or edit clicks.
    return [=](TfmAthletePumEdit &e) {
        // The editor is shown and loaded first, so the category and event grids hold rows that
        // locate can find by ID.
        testsession::showLoaded(e);
        grid(&e, "gridCategory")->locate(QStringLiteral("ID"), category);
        grid(&e, "gridWeight")->locate(QStringLiteral("ID"), weight);
        // The individual page uses cbJo and btnSave, while the team page uses cbJo2 and btnSave2;
        // in these tests group value 0 is shown as A조 and 1 as B조.
        TfmAthletePumEdit::setGroupValue(e.cbJo, group);
        e.EditName->setText(name);
        e.EditJumin->setText(jumin);
        // The default empty school clears any school the editor loaded from the entry being
        // edited.
        e.EditSchoolName->setText(school);
        // The dialog's result code after the click becomes the runner's return value, which the
        // window reads to tell a save from a cancel.
        e.findChild<QPushButton *>(QStringLiteral("btnSave"))->click();
        return e.result();
    };
}

// Team runner; with replaceMembers false the member grid keeps whatever the editor loaded or the
// caller already typed into it.
std::function<int(TfmAthletePumEdit &)> team(int category, int weight, int group, int teamNo,
                                             const QString &name, const QList<Member> &members,
                                             bool replaceMembers = true)
{
    return [=](TfmAthletePumEdit &e) {
        testsession::showLoaded(e);
        grid(&e, "gridCategory")->locate(QStringLiteral("ID"), category);
        grid(&e, "gridWeight")->locate(QStringLiteral("ID"), weight);
        TfmAthletePumEdit::setGroupValue(e.cbJo2, group);
        e.edtTeamNo->setValue(teamNo);
        e.edtTeamName->setText(name);
        if (replaceMembers) {
            // Every one of the kRows rows is written; members.value(r) gives an empty Member past
            // the end of the list, so unused rows are cleared rather than kept from the loaded
            // team.
            for (int r = 0; r < TMemberGrid::kRows; ++r)
                e.memberGrid()->setMember(r, members.value(r).name, members.value(r).jumin);
        }
        e.findChild<QPushButton *>(QStringLiteral("btnSave2"))->click();
        return e.result();
    };
}

// The runner once; when the editor comes back (a refused save), it is counted and cancelled, after
// checking that it kept the typed number and has the focus on it.
std::function<int(TfmAthletePumEdit &)> thenCancel(std::function<int(TfmAthletePumEdit &)> first,
                                                   int *reopened)
{
    // n lives in the mutable lambda, so each copy assigned to EditorRunner starts at zero. The
    // first call runs the given runner; every later call is the editor reopened after a refused
    // save.
    return [first, reopened, n = 0](TfmAthletePumEdit &e) mutable {
        if (n++ == 0)
            return first(e);
        ++*reopened;
        testsession::showLoaded(e);
        // QVERIFY and QCOMPARE return from the function they sit in when they fail, so they are
        // wrapped in an immediately called void lambda and the runner can still return an int.
        [&e] {
            QVERIFY(!e.EditJumin->text().isEmpty());
            QCOMPARE(e.focusWidget(), e.EditJumin);
        }();
        // Cancelling ends the loop; without it the refused save would keep reopening the editor.
        e.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
        return e.result();
    };
}

// Runner that only shows the editor and cancels it, leaving the data untouched.
std::function<int(TfmAthletePumEdit &)> cancel()
{
    return [](TfmAthletePumEdit &e) {
        testsession::showLoaded(e);
        e.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
        return e.result();
    };
}

} // namespace

// The fixture and the window pointer are shared by the helper members below; every slot opens its
// own window.
class TestPumsaeList : public QObject
{
    Q_OBJECT

    PumsaeFixture fx;
    // A QPointer becomes null once the window deletes itself, so cleanup's delete and the isNull
    // checks stay valid after a close.
    QPointer<TfmAthletesPum> w;

    // Opens a new window on the competition at competRow. Row 0 needs no focus move because the
    // window starts on the first competition, and settle lets the list of a newly focused
    // competition finish loading.
    TfmAthletesPum *open(int competRow = 0)
    {
        w = new TfmAthletesPum;
        w->resize(1200, 700);
        testsession::showLoaded(*w);
        if (competRow != 0)
            grid(w, "gridCompet")->focusRow(competRow);
        testsession::settle(*w);
        return w;
    }
    ResultGrid *athletes() const { return w->athleteGrid(); }
    // Reads the fee total label as shown, for example "140,000원".
    QString total() const { return w->findChild<QLabel *>(QStringLiteral("pnlTotal"))->text(); }
    void click(const char *button) { w->findChild<QPushButton *>(QLatin1String(button))->click(); }
    // Display texts of one athlete grid column from top to bottom, in the formatted or masked form
    // the user sees.
    QStringList column(const char *name) const
    {
        QStringList out;
        for (int r = 0; r < athletes()->rowCount(); ++r)
            out << athletes()->displayText(r, QLatin1String(name));
        return out;
    }
    // The rows of the stored list of the dojang in a competition, straight from the server.
    QVector<QVector<QVariant>> stored(int compet)
    {
        // Fetches through the fixture, bypassing the window, so checks see what the server stored;
        // school 1 is the demo dojang, matching CurSchoolId after open.
        return fx.select(QStringLiteral("APPLIED_ATHLETE2_SEL"),
                         {{QStringLiteral("COMPET"), compet}, {QStringLiteral("SCHOOL"), 1}});
    }

private slots:
    void init() { fx.start(); }
    void cleanup()
    {
        // The runner is cleared so that a lambda capturing locals of a finished slot cannot be
        // called from a later one.
        TfmAthletesPum::EditorRunner = nullptr;
        delete w;
        fx.stop();
    }

    // A window closed while another opens in its place (it is freed a moment later) does not
    // load its entries again when the new window refreshes the shared competitions.
    void closedWindowLeavesSharedLists()
    {
        open();
        // The window's entries procedure is found by its object name, which is the stored
        // procedure's name.
        auto *entries = w->findChild<data::StoredProc *>(QStringLiteral("APPLIED_ATHLETE2_SEL"));
        QVERIFY(entries);
        QSignalSpy loads(entries, &data::StoredProc::refreshed);
        data::StoredProc &compet = fx.dm->proc(QStringLiteral("COMPETITIONS_SEL_SHOW"));
        compet.refresh();
        testsession::settle(*w);
        QCOMPARE(loads.count(), 1); // an open window follows the shared competitions
        // After close the window may still exist until its deferred deletion, which is why the
        // check accepts either a null pointer or an idle window.
        QVERIFY(w->close());
        compet.refresh();
        QVERIFY(w.isNull() || w->isIdle()); // no load of its own started
        QCOMPARE(loads.count(), 1);
    }

    void opensOnFirstCompetitionAndDojang()
    {
        open();
        // The window publishes the chosen competition, its status and the dojang in GlobalVars.
        QCOMPARE(CurCompetId, 1);
        QCOMPARE(CurCompetStatus, 1);
        QCOMPARE(CurSchoolId, 1);
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lblCompetName"))->text(),
                 QStringLiteral("온라인 대회접수(품새) - 제20회 협회장기 태권도대회"));
        QCOMPARE(grid(w, "gridCenter")->displayText(0, "gridCenterCENTER_NAME"),
                 QStringLiteral("한마음태권도장"));
        // Sorted by group, category, event; the team's price counts once.
        QCOMPARE(column("gridAthleteA_NAME"), (QStringList{"문채원", "임시우", "한마음A", "배수아"}));
        QCOMPARE(column("gridAthleteA_GROUP"), (QStringList{"A조", "A조", "A조", "B조"}));
        QCOMPARE(column("gridAthletePLAYER_GROUP"),
                 (QStringList{"개인전", "개인전", "단체전(3인)", "개인전"}));
        QCOMPARE(column("gridAthleteA_WEIGHT"),
                 (QStringList{"초등고학년", "중등부", "초등부 단체", "일반부"}));
        QCOMPARE(column("gridAthleteTEAM_NO"), (QStringList{"", "", "1", ""}));
        QCOMPARE(total(), QStringLiteral("140,000원"));
        // The first entry is an individual: no members.
        QCOMPARE(w->teamGrid()->rowCount(), 0);
        // Row 2 is the team in sorted order; focusing it loads its three members into the team
        // grid.
        athletes()->focusRow(2);
        QCOMPARE(w->teamGrid()->rowCount(), 3);
        QCOMPARE(w->teamGrid()->displayText(1, "gridTeamA_NAME"), QStringLiteral("조민재"));
    }

    // Checks that moving the competition focus reloads the list, resets the total and enables the
    // add and delete buttons only for statuses 1 and 3.
    void focusChangesReloadAndGateButtons()
    {
        open();
        auto *add = w->findChild<QPushButton *>(QStringLiteral("btnAthleteAdd"));
        // Competition 5 has status 2 and no entries of this dojang, so the grid empties and the
        // total reads zero instead of keeping 140,000.
        grid(w, "gridCompet")->focusRow(4); // status 2
        testsession::settle(*w);
        QCOMPARE(CurCompetId, 5);
        QVERIFY(!add->isEnabled());
        QCOMPARE(athletes()->rowCount(), 0);
        QCOMPARE(total(), QStringLiteral("0원")); // no total left over from the other competition
        grid(w, "gridCompet")->focusRow(1);       // status 0 keeps them as they were
        testsession::settle(*w);
        QCOMPARE(CurCompetStatus, 0);
        QVERIFY(!add->isEnabled());
        // Status 3 is a correction period: adding and deleting are allowed again.
        grid(w, "gridCompet")->focusRow(3); // status 3
        testsession::settle(*w);
        QVERIFY(add->isEnabled());
        QVERIFY(w->findChild<QPushButton *>(QStringLiteral("btnAthleteDel"))->isEnabled());
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lblCompetName"))->text(),
                 QStringLiteral("온라인 대회접수(품새) - 2026 춘계 태권도대회"));
    }

    // For status 0 and status 2, adding shows the closed-competition message before any editor
    // opens.
    void closedCompetitionsRefuse()
    {
        for (int row : {1, 4}) { // status 0 and 2
            open(row);
            MessageService::Recorder rec;
            bool editorOpened = false;
            // Only records whether an editor was created; the refusal must come before it.
            TfmAthletesPum::EditorRunner = [&](TfmAthletePumEdit &) {
                editorOpened = true;
                return int(TfmAthletePumEdit::ResultCancel);
            };
            w->btnAthleteAddClick();
            testsession::settle(*w);
            QCOMPARE(rec.texts(),
                     QStringList{QStringLiteral("접수마감된 대회자료는 추가/수정 작업을 할 수 없습니다.")});
            // Editing and deleting an empty list do nothing, silently.
            w->btnAthleteEditClick();
            testsession::settle(*w);
            w->btnAthleteDelClick();
            testsession::settle(*w);
            // Across add, edit and delete only the add refusal was shown; edit and delete on an
            // empty list return without a message.
            QCOMPARE(rec.shown.size(), 1);
            QVERIFY(!editorOpened);
            // The window is deleted before the next loop pass opens another; the QPointer then
            // reads null.
            delete w;
        }
        // A closed competition with entries: edit and delete refuse with the message.
        fx.stop();
        fx.db = std::make_unique<TestDb>();
        PumsaeFixture::runSql(fx.db->path(),
                              QStringLiteral("UPDATE COMPETITIONS SET IS_ACTIVE = 2 WHERE ID = 1;"));
        fx.dm = std::make_unique<TDataModule1>(fx.db->settings(), GlobalVars::SessionBinding());
        open();
        MessageService::Recorder rec;
        // A Yes is queued in case the delete asks for confirmation first; the two messages and the
        // four stored rows show that both edit and delete were refused instead.
        rec.answers << QMessageBox::Yes;
        w->btnAthleteEditClick();
        testsession::settle(*w);
        w->btnAthleteDelClick();
        testsession::settle(*w);
        QCOMPARE(rec.shown.size(), 2);
        QCOMPARE(rec.shown.at(1).text,
                 QStringLiteral("접수마감된 대회자료는 추가/수정 작업을 할 수 없습니다."));
        QCOMPARE(stored(1).size(), 4);
    }

    // One row per open status: the grid row and id of an empty competition, and category and event
    // keys for one individual and one team in it.
    void addInOpenAndCorrectionStatus_data()
    {
        QTest::addColumn<int>("competRow");
        QTest::addColumn<int>("compet");
        QTest::addColumn<int>("individualCat");
        QTest::addColumn<int>("individualWeight");
        QTest::addColumn<int>("teamCat");
        QTest::addColumn<int>("teamWeight");
        QTest::newRow("status 1") << 2 << 3 << 25 << 109 << 27 << 116;
        QTest::newRow("status 3") << 3 << 4 << 34 << 148 << 36 << 155;
    }
    void addInOpenAndCorrectionStatus()
    {
        QFETCH(int, competRow);
        QFETCH(int, compet);
        QFETCH(int, individualCat);
        QFETCH(int, individualWeight);
        QFETCH(int, teamCat);
        QFETCH(int, teamWeight);
        MessageService::Recorder rec;
        open(competRow);
        QCOMPARE(CurCompetId, compet);
        QCOMPARE(athletes()->rowCount(), 0);
        QCOMPARE(total(), QStringLiteral("0원"));

        // One individual in group 1 with a school; at 30,000 it is the only fee so far.
        TfmAthletesPum::EditorRunner =
            individual(individualCat, individualWeight, 1, QStringLiteral("홍길동"),
                       QStringLiteral("1201013123453"), QStringLiteral("새솔초등학교"));
        w->btnAthleteAddClick();
        testsession::settle(*w);
        QCOMPARE(athletes()->rowCount(), 1);
        QCOMPARE(total(), QStringLiteral("30,000원"));

        // Rows 1, 2 and 4 are complete; 3 has no number and 5 no name.
        QList<Member> members{{QStringLiteral("김하나"), QStringLiteral("1202024123455")},
                              {QStringLiteral("이두리"), QStringLiteral("1103033123454")},
                              {QStringLiteral("박세찬"), QString()},
                              {QStringLiteral("최네온"), QStringLiteral("123")},
                              {QString(), QStringLiteral("1305053123457")}};
        // A member's number the server would refuse is refused while the team is still open, with
        // every typed member kept and the focus on the refused cell.
        TfmAthletesPum::EditorRunner = [&](TfmAthletePumEdit &e) {
            const int result = team(teamCat, teamWeight, 0, 2, QStringLiteral("한마음B"), members)(e);
            [&] {
                QVERIFY(e.isVisible());
                QCOMPARE(e.edtTeamName->text(), QStringLiteral("한마음B"));
                for (int r = 0; r < members.size(); ++r) {
                    QCOMPARE(e.memberGrid()->memberName(r), members[r].name);
                    QCOMPARE(e.memberGrid()->memberJumin(r), members[r].jumin);
                }
                // Row index 3 is the fourth member, matching the "4번" in the message.
                QCOMPARE(e.memberGrid()->currentRow(), 3);
                QCOMPARE(e.memberGrid()->currentColumn(), int(TMemberGrid::kJuminColumn));
            }();
            return result;
        };
        w->btnAthleteAddClick();
        testsession::settle(*w);
        QCOMPARE(rec.texts(),
                 QStringList{QStringLiteral("4번 팀원의 주민번호가 올바르지 않습니다. 다시 확인하세요.")});
        QCOMPARE(athletes()->rowCount(), 1);
        rec.clear();
        // A dashed number is accepted and stored without its dash: "140404-4123458" becomes
        // "1404044123458".
        members[3].jumin = QStringLiteral("140404-4123458");
        TfmAthletesPum::EditorRunner = team(teamCat, teamWeight, 0, 2, QStringLiteral("한마음B"), members);
        w->btnAthleteAddClick();
        testsession::settle(*w);
        QVERIFY(rec.shown.isEmpty());
        // 30,000 for the individual plus 50,000 for the team gives 80,000.
        QCOMPARE(total(), QStringLiteral("80,000원"));
        // The new team is focused and its members show.
        QCOMPARE(athletes()->focusedValue(QStringLiteral("A_NAME")).toString(), QStringLiteral("한마음B"));
        QCOMPARE(w->teamGrid()->rowCount(), 3);
        // Members keep their row positions: rows 1, 2 and 4 are stored and shown, and the third
        // row (no number) and the fifth (no name) are dropped, so the third shown member has index
        // 4.
        QCOMPARE(w->teamGrid()->displayText(2, "gridTeamA_IDX"), QStringLiteral("4"));

        const auto rows = stored(compet);
        QCOMPARE(rows.size(), 2);
        // This overload hands back the procedure so its current row can be located and read field
        // by field.
        data::StoredProc *p = nullptr;
        fx.select(QStringLiteral("APPLIED_ATHLETE2_SEL"),
                  {{QStringLiteral("COMPET"), compet}, {QStringLiteral("SCHOOL"), 1}}, &p);
        QVERIFY(p->locate(QStringLiteral("A_NAME"), QStringLiteral("홍길동")));
        // An individual stores CATEGORY_ID 0; the category key goes into PLAYER_GROUP and the
        // event key into A_WEIGHT.
        QCOMPARE(p->fieldInt("CATEGORY_ID"), 0);
        QCOMPARE(p->fieldString("A_JUMIN"), QStringLiteral("1201013123453"));
        QCOMPARE(p->fieldInt("A_WEIGHT"), individualWeight);
        QCOMPARE(p->fieldInt("PLAYER_GROUP"), individualCat);
        QCOMPARE(p->fieldInt("A_GROUP"), 1);
        QCOMPARE(p->fieldInt("TEAM_NO"), 0);
        QCOMPARE(p->fieldInt("A_PAYED"), 0);
        QCOMPARE(p->fieldInt("SCHOOL_ID"), 1);
        QCOMPARE(p->fieldInt("COMPET_ID"), compet);
        // Director and location were not typed in the editor; they are filled in from the dojang.
        QCOMPARE(p->fieldString("DIRECTOR_NAME"), QStringLiteral("박지훈"));
        QCOMPARE(p->fieldString("LOCATION_NAME"), QStringLiteral("강서구"));
        QCOMPARE(p->fieldString("SCHOOL_NAME"), QStringLiteral("새솔초등학교"));
        QCOMPARE(p->fieldDouble("A_PRICE"), 30000.0);
        // A new entry gets a 17-character A_GUID, the same length as the demo entries' GUIDs used
        // further down.
        QCOMPARE(p->fieldString("A_GUID").size(), 17);
        QVERIFY(!p->fieldString("REG_DATE").isEmpty());
        QVERIFY(p->locate(QStringLiteral("A_NAME"), QStringLiteral("한마음B")));
        // A team entry has no resident number of its own; the numbers belong to its members.
        QCOMPARE(p->fieldString("A_JUMIN"), QString());
        QCOMPARE(p->fieldInt("TEAM_NO"), 2);
        QCOMPARE(p->fieldInt("A_GROUP"), 0);
        QCOMPARE(p->fieldInt("PLAYER_GROUP"), teamCat);
        QCOMPARE(p->fieldDouble("A_PRICE"), 50000.0);
        QCOMPARE(fx.members(p->fieldString("A_GUID")),
                 (QStringList{"1 김하나 1202024123455", "2 이두리 1103033123454", "4 최네온 1404044123458"}));
    }

    // A resident number already entered in the same group is refused, whether this dojang or
    // another one entered it, while the same number in the other group is accepted.
    void duplicateTestPerGroup()
    {
        MessageService::Recorder rec;
        open();
        // 문채원 is entered in group A; 신예준 in group A by another dojang.
        int reopened = 0;
        for (const QString &jumin : {QStringLiteral("1506304689761"), QStringLiteral("1803123864881")}) {
            TfmAthletesPum::EditorRunner =
                thenCancel(individual(7, 30, 0, QStringLiteral("중복"), jumin), &reopened);
            w->btnAthleteAddClick();
            testsession::settle(*w);
            QCOMPARE(rec.lastText(),
                     QStringLiteral("동일한 선수가 이미 등록되었습니다. 확인하신 후 다시하세요."));
        }
        // Both refusals left the four stored entries unchanged.
        QCOMPARE(stored(1).size(), 4);
        QCOMPARE(rec.shown.size(), 2);
        QCOMPARE(reopened, 2);
        // Group B is a list of its own.
        TfmAthletesPum::EditorRunner =
            individual(7, 30, 1, QStringLiteral("문채원"), QStringLiteral("1506304689761"));
        w->btnAthleteAddClick();
        testsession::settle(*w);
        QCOMPARE(rec.shown.size(), 2);
        QCOMPARE(stored(1).size(), 5);
        QCOMPARE(athletes()->focusedValue(QStringLiteral("A_GROUP")).toInt(), 1);
        QCOMPARE(athletes()->focusedValue(QStringLiteral("A_WEIGHT")).toInt(), 30);
        // Teams are never tested for duplicates.
        TfmAthletesPum::EditorRunner = team(9, 37, 0, 1, QStringLiteral("한마음A"), {});
        w->btnAthleteAddClick();
        testsession::settle(*w);
        QCOMPARE(rec.shown.size(), 2);
        QCOMPARE(stored(1).size(), 6);
        QCOMPARE(w->teamGrid()->rowCount(), 0); // saved without members
    }

    // Cancelling the add and the edit leaves the server rows, the focused row, the shown members
    // and the total as they were.
    void cancelChangesNothing()
    {
        open();
        athletes()->focusRow(2);
        TfmAthletesPum::EditorRunner = cancel();
        w->btnAthleteAddClick();
        testsession::settle(*w);
        w->btnAthleteEditClick();
        testsession::settle(*w);
        QCOMPARE(stored(1).size(), 4);
        QCOMPARE(athletes()->focusedRow(), 2);
        QCOMPARE(w->teamGrid()->rowCount(), 3);
        QCOMPARE(total(), QStringLiteral("140,000원"));
    }

    // The editor opens with the focused entry's values loaded; they are then replaced and saved as
    // an update.
    void editIndividual()
    {
        MessageService::Recorder rec;
        open();
        athletes()->focusRow(1); // 임시우, group A, 개인전/중등부
        QString seenName, seenSchool;
        // Seeded with values no entry holds, so a runner that never ran cannot pass the checks.
        int seenGroup = -2, seenWeight = 0;
        TfmAthletesPum::EditorRunner = [&](TfmAthletePumEdit &e) {
            testsession::showLoaded(e);
            seenName = e.EditName->text();
            seenGroup = TfmAthletePumEdit::groupValue(e.cbJo);
            seenWeight = grid(&e, "gridWeight")->focusedValue(QStringLiteral("ID")).toInt();
            seenSchool = e.EditSchoolName->text();
            return individual(7, 33, 1, QStringLiteral("임시우"), QStringLiteral("1304193846974"),
                              QStringLiteral("한강고등학교"))(e);
        };
        w->btnAthleteEditClick();
        testsession::settle(*w);
        QCOMPARE(seenName, QStringLiteral("임시우"));
        // Group value 0 is group A, and 32 is the event the entry had before the edit.
        QCOMPARE(seenGroup, 0);
        QCOMPARE(seenWeight, 32);
        QCOMPARE(seenSchool, QStringLiteral("한강중학교"));
        QVERIFY(rec.shown.isEmpty());
        // It moved into group B; the focus follows the edited entry.
        QCOMPARE(athletes()->focusedValue(QStringLiteral("A_NAME")).toString(), QStringLiteral("임시우"));
        QCOMPARE(athletes()->focusedValue(QStringLiteral("A_GROUP")).toInt(), 1);
        QCOMPARE(athletes()->focusedValue(QStringLiteral("A_WEIGHT")).toInt(), 33);
        QCOMPARE(athletes()->focusedValue(QStringLiteral("SCHOOL_NAME")).toString(),
                 QStringLiteral("한강고등학교"));
        // The GUID is unchanged and the stored count stays at four, so the edit updated the entry
        // in place.
        QCOMPARE(athletes()->focusedValue(QStringLiteral("A_GUID")).toString(),
                 QStringLiteral("20260806100200222"));
        QCOMPARE(stored(1).size(), 4);
    }

    // Editing a team replaces its whole member list with what was typed.
    void editTeamReplacesMembers()
    {
        open();
        athletes()->focusRow(2); // 한마음A
        const QString guid = QStringLiteral("20260806101000444");
        QList<QStringList> seen;
        TfmAthletesPum::EditorRunner = [&](TfmAthletePumEdit &e) {
            testsession::showLoaded(e);
            QStringList rows;
            // Four rows are read; the blank fourth name shows that only the three stored members
            // were loaded.
            for (int r = 0; r < 4; ++r)
                rows << e.memberGrid()->memberName(r);
            seen << rows;
            return team(9, 39, 1, 5, QStringLiteral("한마음A2"),
                        {{QStringLiteral("조민재"), QStringLiteral("1509083672735")},
                         {QStringLiteral("새멤버"), QStringLiteral("1202024123455")}})(e);
        };
        w->btnAthleteEditClick();
        testsession::settle(*w);
        QCOMPARE(seen.value(0), (QStringList{"송유나", "조민재", "권나윤", ""}));
        // The old second and third members are gone, so members are replaced and not merged.
        QCOMPARE(fx.members(guid), (QStringList{"1 조민재 1509083672735", "2 새멤버 1202024123455"}));
        // The list shows at once; the focused team's members follow it.
        QTRY_COMPARE(w->teamGrid()->rowCount(), 2);
        QCOMPARE(w->teamGrid()->displayText(0, "gridTeamTEAM_NAME"), QStringLiteral("한마음A2"));
        QCOMPARE(w->teamGrid()->displayText(0, "gridTeamTEAM_NO"), QStringLiteral("5"));
        QCOMPARE(athletes()->focusedValue(QStringLiteral("A_GUID")).toString(), guid);
        QCOMPARE(athletes()->focusedValue(QStringLiteral("A_GROUP")).toInt(), 1);
        QCOMPARE(athletes()->focusedValue(QStringLiteral("TEAM_NO")).toInt(), 5);
        QCOMPARE(athletes()->focusedValue(QStringLiteral("A_JUMIN")).toString(), QString());
        // The total is unchanged: the edited team still counts once at 50,000.
        QCOMPARE(total(), QStringLiteral("140,000원"));
    }

    // A team save that fails partway on the server leaves the stored team and its members as they
    // were, and the editor comes back holding what was typed.
    void failedTeamEditKeepsOldTeam()
    {
        MessageService::Recorder rec;
        open();
        athletes()->focusRow(2);
        const QString guid = QStringLiteral("20260806101000444");
        const QStringList before = fx.members(guid);
        // The second member's name is too long for the server: the call is refused mid-way. The
        // editor then comes back with everything typed, and is cancelled.
        const QString tooLong(25, QChar(u'가'));
        int shown = 0;
        TfmAthletesPum::EditorRunner = [&](TfmAthletePumEdit &e) {
            // The second call is the reopened editor. It checks that the typed name and team name
            // survived and rejects without pressing any button.
            if (++shown == 2) {
                [&] {
                    QCOMPARE(e.memberGrid()->item(1, TMemberGrid::kNameColumn)->text(), tooLong);
                    QCOMPARE(e.findChild<QLineEdit *>(QStringLiteral("edtTeamName"))->text(),
                             QStringLiteral("바뀐팀"));
                }();
                return int(QDialog::Rejected);
            }
            testsession::showLoaded(e);
            // The long name is typed into the loaded second row; replaceMembers false keeps it
            // from being overwritten.
            e.memberGrid()->item(1, TMemberGrid::kNameColumn)->setText(tooLong);
            return team(9, 39, 1, 5, QStringLiteral("바뀐팀"), {}, false)(e);
        };
        auto *edit = w->findChild<QPushButton *>(QStringLiteral("btnAthleteEdit"));
        // The real button is clicked with the mouse, and the counts are checked straight after
        // without a settle.
        QTest::mouseClick(edit, Qt::LeftButton);
        QCOMPARE(shown, 2);
        QCOMPARE(rec.shown.size(), 1);
        QVERIFY(rec.shown.at(0).kind == MessageService::Kind::Error);
        // Members and the team row are as before the edit, so the failed call left nothing
        // half-written.
        QCOMPARE(fx.members(guid), before);
        data::StoredProc *p = nullptr;
        fx.select(QStringLiteral("APPLIED_ATHLETE2_SEL"),
                  {{QStringLiteral("COMPET"), 1}, {QStringLiteral("SCHOOL"), 1}}, &p);
        QVERIFY(p->locate(QStringLiteral("A_GUID"), guid));
        QCOMPARE(p->fieldString("A_NAME"), QStringLiteral("한마음A"));
        QCOMPARE(p->fieldInt("TEAM_NO"), 1);
    }

    // Answering No keeps the team; answering Yes deletes it together with its members.
    void deleteTeamRemovesMembers()
    {
        MessageService::Recorder rec;
        open();
        athletes()->focusRow(2);
        const QString guid = QStringLiteral("20260806101000444");
        rec.answers << QMessageBox::No;
        w->btnAthleteDelClick();
        testsession::settle(*w);
        QCOMPARE(stored(1).size(), 4);
        QCOMPARE(rec.shown.at(0).caption, QStringLiteral("자료삭제"));
        rec.answers << QMessageBox::Yes;
        w->btnAthleteDelClick();
        testsession::settle(*w);
        QCOMPARE(stored(1).size(), 3);
        QVERIFY(fx.members(guid).isEmpty());
        // 140,000 minus the team's 50,000 leaves 90,000.
        QCOMPARE(total(), QStringLiteral("90,000원"));
        QVERIFY(!column("gridAthleteA_NAME").contains(QStringLiteral("한마음A")));
    }

    // Team members are cached per list load: focus moves reuse what was fetched, and only a new
    // list load fetches them again.
    void teamMembersComeFromTheCacheUntilTheListRunsAgain()
    {
        open();
        const QString guid = QStringLiteral("20260806101000444");
        athletes()->focusRow(2); // 한마음A
        QCOMPARE(w->teamGrid()->rowCount(), 3);
        // The same dojang on another PC replaces the team's members.
        data::Connection other;
        other.setSettings(fx.db->settings());
        other.setBinding(demo::binding(demo::kHanmaum));
        data::StoredProc del(&other, QStringLiteral("APPLIED_TEAM_ATHLETE_DEL"));
        del.setParam(QStringLiteral("AGUID"), guid);
        del.execute();
        // Moving away and back shows the team as this window last fetched it: no call per move.
        athletes()->focusRow(0);
        // Focusing the individual shows no members, and refocusing the team shows the three cached
        // ones although they were deleted on the server.
        QCOMPARE(w->teamGrid()->rowCount(), 0);
        athletes()->focusRow(2);
        QCOMPARE(w->teamGrid()->rowCount(), 3);
        // Once the list runs again (another competition and back), the members are fetched anew.
        grid(w, "gridCompet")->focusRow(2);
        testsession::settle(*w);
        grid(w, "gridCompet")->focusRow(0);
        testsession::settle(*w);
        athletes()->locate(QStringLiteral("A_GUID"), guid);
        QCOMPARE(w->teamGrid()->rowCount(), 0);
        // Residents' numbers show masked in both grids.
        athletes()->focusRow(0);
        // Resident numbers are masked after the seventh digit: "1506304689761" shows as
        // "150630-4******".
        QCOMPARE(athletes()->displayText(0, QStringLiteral("gridAthleteA_JUMIN")),
                 QStringLiteral("150630-4******"));
    }

    // Editing an entry that another client deleted shows a message, reloads the list and saves
    // nothing.
    void entryDeletedByAnotherClientIsToldAndTheListShownAgain()
    {
        MessageService::Recorder rec;
        open();
        athletes()->focusRow(0); // 문채원
        const QVariant id = athletes()->focusedValue(QStringLiteral("ID"));
        data::Connection other;
        other.setSettings(fx.db->settings());
        other.setBinding(demo::binding(demo::kHanmaum));
        data::StoredProc del(&other, QStringLiteral("APPLIED_ATHLETE2_DEL"));
        del.setParam(QStringLiteral("ID"), id);
        del.execute();

        TfmAthletesPum::EditorRunner =
            individual(7, 31, 0, QStringLiteral("고친이름"), QStringLiteral("1506304689761"));
        w->btnAthleteEditClick();
        testsession::settle(*w);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("이미 삭제된 자료입니다. 목록을 새로 고칩니다.")});
        QCOMPARE(athletes()->rowCount(), 3);
        QVERIFY(!column("gridAthleteA_NAME").contains(QStringLiteral("고친이름")));
        // The list reloads without the deleted individual: 140,000 - 30,000 = 110,000.
        QCOMPARE(total(), QStringLiteral("110,000원"));
        QCOMPARE(stored(1).size(), 3); // nothing was saved under the old id
    }

    // A failed list load shows one error, leaves an empty grid and a zero total, and does not stop
    // the same choice from loading once the server is back.
    void failedLoadLeavesNothingStaleAndTheSameChoiceLoadsAgain()
    {
        MessageService::Recorder rec;
        // Starting on an empty competition and moving away again makes each later choice of row 0
        // a real focus change.
        open(2); // an empty competition first
        QCOMPARE(total(), QStringLiteral("0원"));
        grid(w, "gridCompet")->focusRow(0);
        testsession::settle(*w);
        QCOMPARE(total(), QStringLiteral("140,000원"));
        grid(w, "gridCompet")->focusRow(2);
        testsession::settle(*w);
        // The server goes away: choosing the first competition cannot load its list.
        fx.dm->UniConnection1->close();
        data::ConnectionSettings gone = fx.db->settings();
        gone.database = fx.db->path() + QStringLiteral(".missing");
        fx.dm->UniConnection1->setSettings(gone);
        // The failure stops at the slot and reaches the user as an error message.
        grid(w, "gridCompet")->focusRow(0);
        testsession::settle(*w);
        QCOMPARE(rec.shown.size(), 1);
        QCOMPARE(rec.shown.last().kind, MessageService::Kind::Error);
        QCOMPARE(athletes()->rowCount(), 0);
        QCOMPARE(total(), QStringLiteral("0원"));
        // Back again: choosing the same competition once more loads it.
        fx.dm->UniConnection1->setSettings(fx.db->settings());
        fx.dm->UniConnection1->setBinding(demo::binding(demo::kHanmaum));
        grid(w, "gridCompet")->focusRow(0);
        testsession::settle(*w);
        QCOMPARE(athletes()->rowCount(), 4);
        QCOMPARE(total(), QStringLiteral("140,000원"));
    }

    // Deleting the only entry sets the total back to "0원" rather than leaving the last sum.
    void deletingLastEntryClearsTotal()
    {
        MessageService::Recorder rec;
        open(2);
        TfmAthletesPum::EditorRunner =
            individual(25, 108, 0, QStringLiteral("홍길동"), QStringLiteral("1201013123453"));
        w->btnAthleteAddClick();
        testsession::settle(*w);
        QCOMPARE(total(), QStringLiteral("30,000원"));
        rec.answers << QMessageBox::Yes;
        w->btnAthleteDelClick();
        testsession::settle(*w);
        QCOMPARE(athletes()->rowCount(), 0);
        QCOMPARE(total(), QStringLiteral("0원"));
    }

    // Entries are added out of order. Within one event they keep their entry order, so 팀2 comes
    // before 팀1a and 팀1b, and 나 in group B comes last.
    void mergedCellsAndRowNumbers()
    {
        open(2); // competition 3, empty
        // Sets the runner and clicks add, once per entry.
        auto add = [&](std::function<int(TfmAthletePumEdit &)> runner) {
            TfmAthletesPum::EditorRunner = std::move(runner);
            w->btnAthleteAddClick();
            testsession::settle(*w);
        };
        // Entered out of order; shown by group, category, event.
        add(team(27, 115, 0, 2, QStringLiteral("팀2"), {}));
        add(individual(25, 108, 0, QStringLiteral("가"), QStringLiteral("1201013123453")));
        add(individual(25, 108, 1, QStringLiteral("나"), QStringLiteral("1202024123455")));
        add(team(27, 115, 0, 1, QStringLiteral("팀1a"), {}));
        add(individual(25, 108, 0, QStringLiteral("다"), QStringLiteral("1103033123454")));
        add(team(27, 115, 0, 1, QStringLiteral("팀1b"), {}));
        add(individual(25, 109, 0, QStringLiteral("라"), QStringLiteral("0904044123456")));
        QCOMPARE(athletes()->rowCount(), 7);
        QCOMPARE(column("gridAthleteA_NAME"), (QStringList{"가", "다", "라", "팀2", "팀1a", "팀1b", "나"}));
        // Column1 numbers the shown rows from 1 and is never merged.
        QCOMPARE(column("gridAthleteColumn1"), (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
        ResultGridProxy *m = athletes()->gridModel();
        // Builds one character per row: '+' when the cell merges with the one above, '.' when it
        // starts a new cell.
        auto merged = [&](const char *col) {
            QString out;
            const int c = m->columnIndex(QLatin1String(col));
            for (int r = 0; r < m->rowCount(); ++r)
                out += m->mergedWithPrevious(r, c) ? QLatin1Char('+') : QLatin1Char('.');
            return out;
        };
        // Group: one cell per category block within a group.
        QCOMPARE(merged("gridAthleteA_GROUP"), QStringLiteral(".++.++."));
        QCOMPARE(merged("gridAthletePLAYER_GROUP"), QStringLiteral(".++.++."));
        // Event: one cell per event within a category; the B-group entry of the same event is apart.
        QCOMPARE(merged("gridAthleteA_WEIGHT"), QStringLiteral(".+..++."));
        // Team number: runs of equal numbers within an event; individuals show one blank cell.
        QCOMPARE(column("gridAthleteTEAM_NO"), (QStringList{"", "", "", "2", "1", "1", ""}));
        // The two blank individuals in event 108 merge, 라 is apart in event 109, and 팀1a differs
        // from 팀2's number; 팀1b repeats number 1 and merges.
        QCOMPARE(merged("gridAthleteTEAM_NO"), QStringLiteral(".+...+."));
        QCOMPARE(merged("gridAthleteColumn1"), QStringLiteral("......."));
        QCOMPARE(merged("gridAthleteA_NAME"), QStringLiteral("......."));
        // Four individuals at 30,000 and three teams at 50,000: 120,000 + 150,000 = 270,000.
        QCOMPARE(total(), QStringLiteral("270,000원"));
    }

    // The total label is blanked, then the calculate button recomputes it from the loaded list.
    void calculateButtonAndZeroSum()
    {
        open();
        w->feePanel()->setTotalText(QString());
        click("btnCalculate");
        QCOMPARE(total(), QStringLiteral("140,000원"));
    }

    // The account label shows the not-entered text when no association details are set, and the
    // entered account and holder otherwise.
    void feePanelSaysWhenTheAccountIsNotEntered()
    {
        // The association has entered nothing yet: no placeholder account, but a plain word.
        AssociationInfo::setServerDetails({});
        open();
        auto account = [this] { return w->feePanel()->findChild<QLabel *>(QStringLiteral("lbl3"))->text(); };
        QCOMPARE(account(), AssociationInfo::accountsNotEnteredText());
        delete w;

        AssociationInfo entered;
        entered.pumsaeAccount = QStringLiteral("농협 301-0123-4567-89");
        entered.accountHolder = QStringLiteral("누리태권도협회");
        AssociationInfo::setServerDetails(entered);
        open();
        // The details are reset right after open so later slots start without them; the panel
        // already holds its text.
        AssociationInfo::setServerDetails({});
        QCOMPARE(account(), QStringLiteral("품새 입금계좌: 농협 301-0123-4567-89\n예금주: 누리태권도협회"));
    }

    // The launcher registry creates the window from its class name and gives it the object name
    // checked here.
    void launcherCreatesTheWindow()
    {
        RegisterWorkWindows();
        QWidget parent;
        QWidget *created = CreateWindowClass(QStringLiteral("TfmAthletesPum"), &parent);
        QVERIFY(qobject_cast<TfmAthletesPum *>(created));
        QCOMPARE(created->objectName(), QStringLiteral("fmAthletesPum"));
    }

    void windowFreesItselfOnClose()
    {
        open();
        click("btnClose");
        // QTRY_VERIFY waits for the window's deletion after close, which the QPointer reports as
        // null.
        QTRY_VERIFY(w.isNull());
    }
};

VORN_TEST_MAIN(TestPumsaeList)
#include "tst_pumsae_list.moc"
