#include "app/GlobalVars.h"
#include "common/AssociationInfo.h"
#include "common/Money.h"
#include "common/Report.h"
#include "data/UDataModule1.h"
#include "sparring/UEntryConfirm.h"
#include "sparring/UfmAthleteEdit.h"
#include "sparring/UfmAthletes.h"
#include "sparring/UfmAthletesCenter.h"
#include "support/DialogWaits.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/TestSession.h"
#include "widgets/GridFooter.h"
#include "widgets/MessageService.h"
#include "widgets/ReportPreview.h"
#include "widgets/ResultGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using namespace GlobalVars;

// The sparring entry windows driven by their controls against a fresh demo database:
// official 김민준 (id 1, schools 한강중학교 and 서울체육고등학교) and the two demo dojangs.
class TestAthletes : public QObject
{
    Q_OBJECT

    TestDb *m_db = nullptr;
    TDataModule1 *m_dm = nullptr;

    struct Entry
    {
        int category = 0;
        int weight = 0;
        QString name;
        QString jumin;
        bool foreign = false;
    };

    // Fills the editor once the window opens it (modal) and presses "저장", or cancels. With
    // refused, the save is expected to be refused: the editor comes back with what was typed, which
    // is checked, and is then cancelled.
    void whenEditorOpens(QWidget *window, const Entry &e, bool cancel = false, bool refused = false)
    {
        dialogwaits::whenShown<TfmAthleteEdit>(window, [window, e, cancel, refused](TfmAthleteEdit *dlg) {
            if (cancel) {
                dlg->btnCancel->click();
                return;
            }
            if (e.category)
                dlg->setCategoryKey(e.category);
            if (e.weight)
                dlg->setWeightKey(e.weight);
            if (!e.name.isEmpty())
                dlg->EditName->setText(e.name);
            if (!e.jumin.isEmpty())
                dlg->EditJumin->setText(e.jumin);
            dlg->chkForien->setChecked(e.foreign);
            dlg->btnSave->click();
            if (!refused)
                return;
            // The second showing keeps every typed value and puts the focus on the number.
            dialogwaits::whenShown<TfmAthleteEdit>(window, [e](TfmAthleteEdit *again) {
                if (!e.name.isEmpty())
                    QCOMPARE(again->EditName->text(), e.name);
                if (!e.jumin.isEmpty())
                    QCOMPARE(again->EditJumin->text(), e.jumin);
                QCOMPARE(again->focusWidget(), again->EditJumin);
                again->btnCancel->click();
            });
        });
    }

    void loginOfficial(int directorId = 1)
    {
        testsession::official(directorId == 1 ? demo::kApproved : demo::kUnapproved);
        DirectorApproved = 1; // the list itself does not ask
        testsession::bind(*m_dm);
    }

    data::StoredProc &list() { return m_dm->proc(QStringLiteral("APPLIED_ATHLETE_SEL")); }

    QStringList names(const ResultGrid *g)
    {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->displayText(r, QStringLiteral("gridAthleteA_NAME"));
        return out;
    }

    QString total(const TfmAthletes &w) { return w.feeBox->pnlTotal->text(); }

    static QString pdfText(const QString &path)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private slots:
    void init()
    {
        m_db = new TestDb;
        m_dm = new TDataModule1(m_db->settings(), GlobalVars::SessionBinding());
    }
    void cleanup()
    {
        delete m_dm;
        delete m_db;
    }

    void opening()
    {
        loginOfficial();
        TfmAthletes w;
        QVERIFY(!w.isOpened());
        testsession::showLoaded(w);
        QVERIFY(w.isOpened());
        QCOMPARE(w.windowTitle(), QStringLiteral("대회접수(겨루기)"));
        QCOMPARE(w.lblCompetName->text(),
                 QStringLiteral("온라인 대회접수(겨루기) - 제20회 협회장기 태권도대회"));
        QCOMPARE(CurCompetId, 1);
        QCOMPARE(CurCompetStatus, 1);
        QCOMPARE(CurSchoolId, 3);
        QCOMPARE(CurAssignDirectorId, 1);
        QCOMPARE(w.gridSchool->displayText(0, QStringLiteral("gridSchoolDIRECTOR_ID")),
                 QStringLiteral("김민준"));
        QCOMPARE(w.gridSchool->displayText(1, QStringLiteral("gridSchoolD_JIGWI")), QStringLiteral("코치"));
        // Category, weight, grade order; the two 중등부 남자 rows share one category cell.
        QCOMPARE(names(w.gridAthlete), QStringList({"정우진", "한도윤", "윤서아"}));
        ResultGridProxy *m = w.gridAthlete->gridModel();
        const int cat = m->columnIndex(QStringLiteral("gridAthleteCATEGORY_ID"));
        QVERIFY(m->mergedWithPrevious(1, cat));
        QVERIFY(!m->mergedWithPrevious(2, cat));
        QVERIFY(!m->mergedWithPrevious(1, m->columnIndex(QStringLiteral("gridAthleteA_WEIGHT"))));
        QCOMPARE(w.gridAthlete->displayText(2, QStringLiteral("gridAthleteColumn1")), QStringLiteral("3"));
        QCOMPARE(total(w), QStringLiteral("150,000원"));
        QCOMPARE(w.btnAthleteAdd->statusTip(), QStringLiteral("신규 선수를 추가합니다."));

        // Another school reloads the list; an empty list owes nothing.
        QVERIFY(w.gridSchool->locate(QStringLiteral("SCHOOL_ID"), 5));
        testsession::settle(w);
        QCOMPARE(CurSchoolId, 5);
        QCOMPARE(names(w.gridAthlete), QStringList({"강하준"}));
        QCOMPARE(total(w), QStringLiteral("70,000원"));
        QVERIFY(w.gridCompet->locate(QStringLiteral("ID"), 3)); // no entries there
        testsession::settle(w);
        QCOMPARE(w.gridAthlete->rowCount(), 0);
        QCOMPARE(total(w), QStringLiteral("0원"));
        QCOMPARE(w.lblCompetName->text(),
                 QStringLiteral("온라인 대회접수(겨루기) - 2026 교육감기 태권도대회"));
    }

    // A window closed while another opens in its place (it is freed a moment later) does not
    // load its entries again when the new window refreshes the shared lists.
    void closedWindowLeavesSharedLists()
    {
        loginOfficial();
        QPointer<TfmAthletes> w = new TfmAthletes; // freed when closed
        testsession::showLoaded(*w);
        QSignalSpy loads(&list(), &data::StoredProc::refreshed);
        data::StoredProc &schools = m_dm->proc(QStringLiteral("DIRECTORS_ASSIGNSCHOOL_SEL"));
        schools.refresh();
        QTRY_COMPARE(loads.count(), 1); // an open window follows the shared school list
        testsession::settle(*w);
        QVERIFY(w->close());
        schools.refresh();
        m_dm->proc(QStringLiteral("COMPETITIONS_SEL_SHOW")).refresh();
        QVERIFY(w.isNull() || w->isIdle()); // no load of its own started
        QCOMPARE(loads.count(), 1);
        QTRY_VERIFY(w.isNull());
    }

    void statusRule_data()
    {
        QTest::addColumn<QList<int>>("competitions"); // focused in this order
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("refused");
        QTest::newRow("1 접수") << QList<int>{1} << true << false;
        QTest::newRow("3 정정") << QList<int>{4} << true << false;
        QTest::newRow("2 마감") << QList<int>{5} << false << true;
        QTest::newRow("0 준비 keeps the buttons") << QList<int>{2} << true << true;
        QTest::newRow("0 after 2 stays disabled") << QList<int>{5, 2} << false << true;
    }
    void statusRule()
    {
        QFETCH(QList<int>, competitions);
        QFETCH(bool, enabled);
        QFETCH(bool, refused);
        loginOfficial();
        TfmAthletes w;
        testsession::showLoaded(w);
        for (int id : competitions)
            QVERIFY(w.gridCompet->locate(QStringLiteral("ID"), id));
        testsession::settle(w);
        QCOMPARE(w.btnAthleteAdd->isEnabled(), enabled);
        QCOMPARE(w.btnAthleteEdit->isEnabled(), enabled);
        QCOMPARE(w.btnAthleteDel->isEnabled(), enabled);

        MessageService::Recorder rec;
        const QString closed = QStringLiteral("접수마감된 대회자료는 추가/수정 작업을 할 수 없습니다.");
        if (!refused)
            whenEditorOpens(&w, {}, true);
        w.btnAthleteAddClick();
        testsession::settle(w);
        QCOMPARE(rec.texts().contains(closed), refused);
        if (w.gridAthlete->rowCount() > 0) {
            rec.clear();
            if (!refused)
                whenEditorOpens(&w, {}, true);
            w.btnAthleteEditClick();
            testsession::settle(w);
            QCOMPARE(rec.texts().contains(closed), refused);
            rec.clear();
            rec.answers << QMessageBox::No;
            w.btnAthleteDelClick();
            testsession::settle(w);
            QCOMPARE(rec.texts().contains(closed), refused);
        }
    }

    void addEditDeleteAndFee()
    {
        loginOfficial();
        TfmAthletes w;
        testsession::showLoaded(w);
        QVERIFY(w.gridSchool->locate(QStringLiteral("SCHOOL_ID"), 5)); // 강하준 70000
        testsession::settle(w);
        MessageService::Recorder rec;

        whenEditorOpens(&w, {1, 1, QStringLiteral("김하나"), QStringLiteral("1402015123456"), true});
        w.btnAthleteAddClick();
        testsession::settle(w);
        QCOMPARE(w.gridAthlete->focusedValue(QStringLiteral("A_NAME")).toString(), QStringLiteral("김하나"));
        QCOMPARE(total(w), QStringLiteral("120,000원"));
        whenEditorOpens(&w, {2, 6, QStringLiteral("이둘"), QStringLiteral("8001011234560")});
        w.btnAthleteAddClick();
        testsession::settle(w);
        QCOMPARE(w.gridAthlete->focusedValue(QStringLiteral("A_NAME")).toString(), QStringLiteral("이둘"));
        QCOMPARE(total(w), QStringLiteral("170,000원"));
        QCOMPARE(names(w.gridAthlete), QStringList({"김하나", "이둘", "강하준"}));
        QCOMPARE(w.gridAthlete->focusedValue(QStringLiteral("A_IDX")).toInt(), 0);
        QCOMPARE(w.gridAthlete->focusedValue(QStringLiteral("DIRECTOR_ID")).toInt(), 1);
        QCOMPARE(w.gridAthlete->focusedValue(QStringLiteral("A_PRICE")).toDouble(), 50000.0);
        QVERIFY(rec.shown.isEmpty());

        // Edit keeping the resident number: the entry itself does not count as a duplicate.
        QVERIFY(w.gridAthlete->locate(QStringLiteral("A_NAME"), QStringLiteral("이둘")));
        whenEditorOpens(&w, {0, 7, QStringLiteral("이두리"), {}});
        w.btnAthleteEditClick();
        testsession::settle(w);
        QVERIFY(rec.shown.isEmpty());
        QCOMPARE(w.gridAthlete->focusedValue(QStringLiteral("A_NAME")).toString(), QStringLiteral("이두리"));
        QCOMPARE(
            w.gridAthlete->displayText(w.gridAthlete->focusedRow(), QStringLiteral("gridAthleteA_WEIGHT")),
            QStringLiteral("플라이급"));
        QCOMPARE(total(w), QStringLiteral("170,000원"));

        // Edit to a number entered elsewhere in the competition: refused, nothing changes.
        whenEditorOpens(&w, {0, 0, {}, QStringLiteral("1203183417076")}, false, true);
        w.btnAthleteEditClick();
        testsession::settle(w);
        QCOMPARE(rec.lastText(),
                 QStringLiteral("동일한 선수가 이미 등록되었습니다. 확인하신 후 다시하세요."));
        QCOMPARE(w.gridAthlete->focusedValue(QStringLiteral("A_JUMIN")).toString(),
                 QStringLiteral("8001011234560"));

        // Delete: asked first; then every remaining entry is numbered 1..n in the server's order.
        rec.clear();
        QVERIFY(w.gridAthlete->locate(QStringLiteral("A_NAME"), QStringLiteral("김하나")));
        rec.answers << QMessageBox::No;
        w.btnAthleteDelClick();
        testsession::settle(w);
        QCOMPARE(w.gridAthlete->rowCount(), 3);
        QCOMPARE(rec.shown.last().caption, QStringLiteral("자료삭제"));
        rec.answers << QMessageBox::Yes;
        w.btnAthleteDelClick();
        testsession::settle(w);
        QCOMPARE(names(w.gridAthlete), QStringList({"이두리", "강하준"}));
        QCOMPARE(total(w), QStringLiteral("120,000원"));
        QList<int> idx;
        for (int r = 0; r < list().recordCount(); ++r)
            idx << list().value(r, QStringLiteral("A_IDX")).toInt();
        QCOMPARE(idx, QList<int>({1, 2}));
        QCOMPARE(list().value(0, QStringLiteral("A_NAME")).toString(), QStringLiteral("강하준"));
    }

    // A long list shows its first rows at once; the rest, the fee and the focus follow as a load
    // of the whole list would give them, and anything that reads the list first waits for it.
    void longListArrivesInParts()
    {
        m_db->addSparringEntries(5, 1200);
        const int n = 1201; // with the demo's 강하준
        const QString sum =
            FeeText(m_db->adminValue(
                            QStringLiteral("SELECT SUM(A_PRICE) FROM APPLIED_ATHLETE WHERE COMPET_ID = 1 AND "
                                           "SCHOOL_ID = 5 AND DIRECTOR_ID = 1"))
                        .toDouble());
        loginOfficial();
        TfmAthletes w;
        testsession::showLoaded(w);
        MessageService::Recorder rec;
        QVERIFY(w.gridSchool->locate(QStringLiteral("SCHOOL_ID"), 5));
        testsession::settle(w);
        QVERIFY(!w.gridAthlete->isComplete());
        const int shown = w.gridAthlete->gridModel()->rowCount();
        QVERIFY2(shown > 0 && shown < n, qPrintable(QString::number(shown)));
        // No total of part of the list, in the fee box or under the grid.
        QCOMPARE(total(w), QString());
        QCOMPARE(w.gridAthlete->footer()->text(), QString());

        QTRY_VERIFY(w.gridAthlete->isComplete());
        QCOMPARE(w.gridAthlete->gridModel()->rowCount(), n);
        QCOMPARE(total(w), sum);
        QVERIFY(w.gridAthlete->footer()->text().contains(sum.chopped(1)));
        // The first row of the whole list (category 1) came with the rest, and has the focus.
        QCOMPARE(w.gridAthlete->focusedRow(), 0);
        QVERIFY(w.gridAthlete->focusedSourceRow() >= shown);
        QCOMPARE(w.gridAthlete->focusedValue(QStringLiteral("PLAYER_GROUP")).toInt(), 1);
        QCOMPARE(list().recNo(), w.gridAthlete->focusedSourceRow());

        // Read before the rest has come: the confirmation holds every entry, the fee is whole.
        QVERIFY(w.gridSchool->locate(QStringLiteral("SCHOOL_ID"), 3));
        testsession::settle(w);
        QVERIFY(w.gridSchool->locate(QStringLiteral("SCHOOL_ID"), 5));
        testsession::settle(w);
        QVERIFY(!w.gridAthlete->isComplete());
        const report::Document doc = SparringConfirmation::build(*w.gridAthlete, QString(), CurCompetName);
        int entered = 0;
        for (int page = 0; page < doc.pageCount(); ++page) {
            const QStringList texts = doc.pageTexts(page);
            entered += int(std::count_if(texts.begin(), texts.end(), [](const QString &t) {
                return t.startsWith(QStringLiteral("선수0"));
            }));
        }
        QCOMPARE(entered, n - 1);
        QCOMPARE(total(w), sum);
        QTest::qWait(50); // the deferred fetch finds nothing left: nothing twice
        QCOMPARE(w.gridAthlete->rowCount(), n);
        QCOMPARE(names(w.gridAthlete).size(), n);

        // A list exactly as long as its first part: nothing more comes, the sums still show.
        m_db->addSparringEntries(3, shown - 3);
        QVERIFY(w.gridSchool->locate(QStringLiteral("SCHOOL_ID"), 3));
        testsession::settle(w);
        QVERIFY(!w.gridAthlete->isComplete());
        QTRY_VERIFY(w.gridAthlete->isComplete());
        QCOMPARE(w.gridAthlete->gridModel()->rowCount(), shown);
        const QString sum3 =
            FeeText(m_db->adminValue(
                            QStringLiteral("SELECT SUM(A_PRICE) FROM APPLIED_ATHLETE WHERE COMPET_ID = 1 AND "
                                           "SCHOOL_ID = 3 AND DIRECTOR_ID = 1"))
                        .toDouble());
        QCOMPARE(total(w), sum3);
        QVERIFY(w.gridAthlete->footer()->accessibleName().contains(sum3.chopped(1)));
        QVERIFY(rec.shown.isEmpty());
    }

    // A first load the server refuses is told, and the window, holding nothing to work on, closes;
    // nothing unwinds through the show.
    void refusedFirstLoadClosesTheWindow()
    {
        testsession::official(demo::kUnapproved);
        testsession::bind(*m_dm);               // the server works for one official...
        testsession::official(demo::kApproved); // ...the window asks for another's lists
        DirectorApproved = 1;
        MessageService::Recorder rec;
        auto *w = new TfmAthletes;
        w->setAttribute(Qt::WA_DeleteOnClose);
        const QPointer<TfmAthletes> alive(w);
        testsession::showLoaded(*w);
        QCOMPARE(rec.shown.size(), 1);
        QVERIFY2(rec.lastText().startsWith(QStringLiteral("권한이 없습니다")), qPrintable(rec.lastText()));
        QTRY_VERIFY(alive.isNull());
    }

    // A paid entry is the association's now: edit and delete are refused before anything is typed,
    // and the entry stays as it was.
    void paidEntryIsRefusedBeforeItsEditorOpens()
    {
        m_db->adminExec(QStringLiteral("UPDATE APPLIED_ATHLETE SET A_PAYED = 1 WHERE ID = 1"));
        loginOfficial();
        TfmAthletes w;
        testsession::showLoaded(w);
        MessageService::Recorder rec;
        QVERIFY(w.gridAthlete->locate(QStringLiteral("ID"), 1));
        w.btnAthleteEditClick();
        testsession::settle(w);
        QVERIFY(!w.findChild<TfmAthleteEdit *>());
        w.btnAthleteDelClick();
        testsession::settle(w);
        const QString refusal =
            QStringLiteral("입금이 확인된 참가자는 변경하거나 삭제할 수 없습니다. 협회에 문의하세요.");
        QCOMPARE(rec.texts(), QStringList({refusal, refusal}));
        QCOMPARE(
            m_db->adminValue(QStringLiteral("SELECT COUNT(*) FROM APPLIED_ATHLETE WHERE ID = 1")).toInt(), 1);
    }

    void duplicateOnAdd()
    {
        loginOfficial();
        TfmAthletes w;
        testsession::showLoaded(w);
        MessageService::Recorder rec;
        // 정우진's number, entered by the same team already.
        whenEditorOpens(&w, {3, 12, QStringLiteral("복제"), QStringLiteral("1203183417076")}, false, true);
        w.btnAthleteAddClick();
        testsession::settle(w);
        QCOMPARE(rec.texts(),
                 QStringList{QStringLiteral("동일한 선수가 이미 등록되었습니다. 확인하신 후 다시하세요.")});
        QCOMPARE(w.gridAthlete->rowCount(), 3);
    }

    void sameAthleteFromTwoClientsAtOnce()
    {
        loginOfficial();
        TfmAthletes w;
        testsession::showLoaded(w);
        MessageService::Recorder rec;
        // Right after this window's check, another client stores the same athlete.
        auto *check = w.findChild<data::StoredProc *>(QStringLiteral("SP_GET_ATHLETE_EXIST"));
        QVERIFY(check);
        // The same official on another PC, entering the athlete for his other school.
        data::Connection otherPc;
        otherPc.setSettings(m_db->settings());
        otherPc.setBinding(demo::binding(demo::kApproved));
        connect(
            check, &data::StoredProc::refreshed, this,
            [&otherPc] {
                data::StoredProc other(&otherPc, QStringLiteral("APPLIED_ATHLETE_INS"));
                other.setParam(QStringLiteral("A_NAME"), QStringLiteral("다른PC"));
                other.setParam(QStringLiteral("A_JUMIN"), QStringLiteral("8001011234560"));
                other.setParam(QStringLiteral("A_GUID"), QStringLiteral("20260101000000000"));
                other.setParam(QStringLiteral("COMPET_ID"), 1);
                other.setParam(QStringLiteral("SCHOOL_ID"), 5);
                other.setParam(QStringLiteral("DIRECTOR_ID"), 1);
                other.setParam(QStringLiteral("PLAYER_GROUP"), 3);
                other.setParam(QStringLiteral("A_WEIGHT"), 12);
                other.execute();
            },
            Qt::SingleShotConnection);
        whenEditorOpens(&w, {3, 12, QStringLiteral("동시"), QStringLiteral("8001011234560")}, false, true);
        w.btnAthleteAddClick();
        testsession::settle(w);
        QCOMPARE(rec.texts(),
                 QStringList{QStringLiteral("동일한 선수가 이미 등록되었습니다. 확인하신 후 다시하세요.")});
        QCOMPARE(names(w.gridAthlete), QStringList({"정우진", "한도윤", "윤서아"}));
    }

    void entryDeletedByAnotherClientIsNeverReportedSaved()
    {
        loginOfficial();
        TfmAthletes w;
        testsession::showLoaded(w);
        QCOMPARE(names(w.gridAthlete), QStringList({"정우진", "한도윤", "윤서아"}));
        // The list shows resident numbers masked after the first digit of the back part.
        QCOMPARE(w.gridAthlete->displayText(0, QStringLiteral("gridAthleteA_JUMIN")),
                 QStringLiteral("120318-3******"));
        const QVariant id = w.gridAthlete->focusedValue(QStringLiteral("ID"));
        // The same official on another PC deletes the focused entry.
        data::Connection otherPc;
        otherPc.setSettings(m_db->settings());
        otherPc.setBinding(demo::binding(demo::kApproved));
        data::StoredProc del(&otherPc, QStringLiteral("APPLIED_ATHLETE_DEL"));
        del.setParam(QStringLiteral("ID"), id);
        del.execute();

        MessageService::Recorder rec;
        whenEditorOpens(&w, {0, 0, QStringLiteral("고친이름"), QString()});
        w.btnAthleteEditClick();
        testsession::settle(w);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("이미 삭제된 자료입니다. 목록을 새로 고칩니다.")});
        QCOMPARE(names(w.gridAthlete), QStringList({"한도윤", "윤서아"}));
        QCOMPARE(total(w), QStringLiteral("100,000원"));
    }

    // A save the server refuses for a reason that is no typed value's (the desk closed the
    // competition while the editor was open) brings the editor back with everything typed.
    void refusedSaveKeepsTheEditorWithWhatWasTyped_data()
    {
        QTest::addColumn<bool>("add");
        QTest::newRow("add") << true;
        QTest::newRow("edit") << false;
    }
    void refusedSaveKeepsTheEditorWithWhatWasTyped()
    {
        QFETCH(bool, add);
        loginOfficial();
        TfmAthletes w;
        testsession::showLoaded(w);
        QCOMPARE(names(w.gridAthlete), QStringList({"정우진", "한도윤", "윤서아"}));
        MessageService::Recorder rec;
        const QString name = add ? QStringLiteral("늦은선수") : QStringLiteral("늦은이름");
        const QString jumin = demo::validJumin(QStringLiteral("120318341708"));
        // First showing: typed, the desk closes the competition, saved. The second comes back as
        // typed and is saved again, the third is cancelled.
        int showings = 0;
        auto *watch = new QTimer(&w);
        connect(watch, &QTimer::timeout, &w, [&] {
            auto *dlg = w.findChild<TfmAthleteEdit *>();
            if (!dlg || !dlg->isVisible())
                return;
            watch->stop();
            if (++showings == 1) {
                if (add) {
                    dlg->setCategoryKey(3);
                    dlg->setWeightKey(12);
                    dlg->EditJumin->setText(jumin);
                }
                dlg->EditName->setText(name);
                m_db->adminExec(QStringLiteral("UPDATE COMPETITIONS SET IS_ACTIVE = 2 WHERE ID = 1"));
            } else {
                QCOMPARE(dlg->EditName->text(), name);
                if (add)
                    QCOMPARE(dlg->EditJumin->text(), jumin);
            }
            watch->start(10);
            (showings < 3 ? dlg->btnSave : dlg->btnCancel)->click();
        });
        watch->start(10);
        // Through the button, as the user clicks it: the window's slot runs guarded.
        QTest::mouseClick(add ? w.btnAthleteAdd : w.btnAthleteEdit, Qt::LeftButton);
        watch->stop();
        QCOMPARE(showings, 3);
        // The same refusal twice is told twice: the user pressed 저장 twice.
        const QString closed = QStringLiteral("접수마감된 대회자료는 추가/수정 작업을 할 수 없습니다.");
        QCOMPARE(rec.texts(), QStringList({closed, closed}));
        QCOMPARE(m_db->adminValue(QStringLiteral("SELECT COUNT(*) FROM APPLIED_ATHLETE WHERE A_NAME "
                                                 "STARTING WITH '늦은'"))
                     .toInt(),
                 0);
    }

    void officialWithoutSchools()
    {
        loginOfficial(2); // 이서연 has no school assignment
        TfmAthletes w;
        testsession::showLoaded(w);
        QCOMPARE(w.gridSchool->rowCount(), 0);
        QCOMPARE(CurSchoolId, 0);
        QCOMPARE(CurAssignDirectorId, 0);
        QCOMPARE(list().param(QStringLiteral("SCHOOL")).toInt(), 0);
        QCOMPARE(w.gridAthlete->rowCount(), 0);
        MessageService::Recorder rec;
        w.btnAthleteAddClick();
        testsession::settle(w);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("출전선수구분 항목을 먼저 등록하세요.")});
        w.btnAthleteEditClick(); // empty list: nothing at all
        testsession::settle(w);
        w.btnAthleteDelClick();
        testsession::settle(w);
        QCOMPARE(rec.shown.size(), 1);
    }

    void confirmationPdf()
    {
        loginOfficial();
        TfmAthletes w;
        testsession::showLoaded(w);
        // An approved entry among the others.
        data::StoredProc &ins = m_dm->proc(QStringLiteral("APPLIED_ATHLETE_INS"));
        ins.setParam(QStringLiteral("A_NAME"), QStringLiteral("승인선수"));
        ins.setParam(QStringLiteral("A_JUMIN"), QStringLiteral("1001013000006"));
        ins.setParam(QStringLiteral("A_WEIGHT"), 1);
        ins.setParam(QStringLiteral("A_PAYED"), 1);
        ins.setParam(QStringLiteral("A_GUID"), QStringLiteral("20260101000000001"));
        ins.setParam(QStringLiteral("SCHOOL_ID"), 3);
        ins.setParam(QStringLiteral("COMPET_ID"), 1);
        ins.setParam(QStringLiteral("PLAYER_GROUP"), 1);
        ins.setParam(QStringLiteral("DIRECTOR_ID"), 1);
        ins.setParam(QStringLiteral("A_PRICE"), 50000);
        ins.execute();
        // Payment is the association's to mark.
        m_db->adminExec(
            QStringLiteral("UPDATE APPLIED_ATHLETE SET A_PAYED = 1 WHERE A_GUID = '20260101000000001'"));
        w.LoadAthleteList(CurCompetId, CurAssignDirectorId, CurSchoolId);
        testsession::settle(w);
        QCOMPARE(names(w.gridAthlete), QStringList({"승인선수", "정우진", "한도윤", "윤서아"}));

        report::Document doc = SparringConfirmation::build(
            *w.gridAthlete, w.gridSchool->focusedValue(QStringLiteral("SCHOOL_NAME")).toString(),
            CurCompetName);
        QCOMPARE(w.gridAthlete->focusedRow(), 3); // the walk ends on the last row
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("confirm.pdf"));
        QVERIFY(doc.writePdf(path));
        const QString text = pdfText(path);
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(text.contains(QStringLiteral("대회접수 확인서")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("대회명: 제20회 협회장기 태권도대회")) ||
                text.contains(QStringLiteral("제20회 협회장기 태권도대회")));
        QVERIFY(text.contains(QStringLiteral("한강중학교")));
        QVERIFY(text.contains(QStringLiteral("누   리   태   권   도   협   회   장")) ||
                text.contains(QStringLiteral("누 리 태 권 도 협 회 장")));
        auto lineOf = [&](const QString &needle) {
            for (int i = 0; i < lines.size(); ++i) {
                if (lines.at(i).contains(needle))
                    return i;
            }
            return -1;
        };
        const int first = lineOf(QStringLiteral("승인선수"));
        QVERIFY(first >= 0);
        QVERIFY(lines.at(first).contains(QStringLiteral("초등부 남자")));
        QVERIFY(lines.at(first).contains(QStringLiteral("핀급")));
        QVERIFY(lines.at(first).trimmed().startsWith(QLatin1Char('1')));
        QVERIFY(lines.at(first).trimmed().endsWith(QStringLiteral("승인")));
        QVERIFY(!lines.at(first).contains(QStringLiteral("비승인")));
        QVERIFY(first < lineOf(QStringLiteral("정우진")));
        QVERIFY(lineOf(QStringLiteral("정우진")) < lineOf(QStringLiteral("한도윤")));
        QVERIFY(lineOf(QStringLiteral("한도윤")) < lineOf(QStringLiteral("윤서아")));
        const QString last = lines.at(lineOf(QStringLiteral("윤서아")));
        QVERIFY(last.trimmed().startsWith(QLatin1Char('4')));
        // The resident number is printed masked after the first digit of the back part.
        QVERIFY2(last.contains(QStringLiteral("130505-4******")), qPrintable(last));
        QVERIFY(!text.contains(QStringLiteral("1305054568157")));
        QVERIFY(last.trimmed().endsWith(QStringLiteral("비승인")));
        QStringList filled = lines;
        filled.removeIf([](const QString &l) { return l.trimmed().isEmpty(); });
        QCOMPARE(filled.last().trimmed(), QStringLiteral("1")); // page number

        // The print button opens the preview for the window's main window.
        w.btnPrintClick();
        auto *preview = w.findChild<ReportPreview *>();
        QVERIFY(preview);
        QVERIFY(preview->isVisible());
        QCOMPARE(preview->document().pageCount(), 1);
        QVERIFY(preview->document().pageTexts(0).contains(QStringLiteral("한강중학교")));
        preview->close();
    }

    void dojangRegistration()
    {
        testsession::center(demo::kCheongsol, 2); // 청솔태권도장 has no sparring team yet
        testsession::bind(*m_dm);
        TfmAthletesCenter w;
        w.resize(1161, 676);
        testsession::showLoaded(w);
        QCOMPARE(w.objectName(), QStringLiteral("fmAthletesCenter"));
        QVERIFY(w.PanelMSG->isVisible());
        QCOMPARE(w.gridSchool->rowCount(), 0);
        MessageService::Recorder rec;
        w.btnAthleteAddClick();
        testsession::settle(w);
        QCOMPARE(rec.lastText(), QStringLiteral("출전선수구분 항목을 먼저 등록하세요."));

        QTest::mouseClick(w.btnRegistCenter, Qt::LeftButton);
        QCOMPARE(rec.lastText(), QStringLiteral("겨루기참가도장 등록완료."));
        QVERIFY(!w.PanelMSG->isVisible());
        QCOMPARE(w.gridSchool->rowCount(), 1);
        QCOMPARE(w.gridSchool->displayText(0, QStringLiteral("gridSchoolS_NAME")),
                 QStringLiteral("청솔태권도장"));
        QCOMPARE(w.gridSchool->displayText(0, QStringLiteral("gridSchoolC_NAME")), QStringLiteral("최유진"));
        QVERIFY(CurSchoolId > 0);
        QVERIFY(CurAssignDirectorId > 0);

        rec.clear();
        whenEditorOpens(&w, {1, 1, QStringLiteral("도장선수"), QStringLiteral("8001011234560")});
        w.btnAthleteAddClick();
        testsession::settle(w);
        QVERIFY(rec.shown.isEmpty());
        QCOMPARE(names(w.gridAthlete), QStringList({"도장선수"}));
        QCOMPARE(w.gridAthlete->focusedValue(QStringLiteral("DIRECTOR_ID")).toInt(), CurAssignDirectorId);
        QCOMPARE(w.gridAthlete->focusedValue(QStringLiteral("SCHOOL_ID")).toInt(), CurSchoolId);
        QCOMPARE(w.feeBox->pnlTotal->text(), QStringLiteral("50,000원"));
        // The demo has no association details: the box says so rather than showing placeholders.
        QCOMPARE(w.feeBox->lbl3->text(), AssociationInfo::accountsNotEnteredText());
    }

    void registeredDojang()
    {
        testsession::center(demo::kHanmaum, 2); // 한마음태권도장: team record 9, official 3
        testsession::bind(*m_dm);
        TfmAthletesCenter w;
        testsession::showLoaded(w);
        QVERIFY(!w.PanelMSG->isVisible());
        QCOMPARE(CurSchoolId, 9);
        QCOMPARE(CurAssignDirectorId, 3);
        QCOMPARE(names(w.gridAthlete), QStringList({"오지호", "서하린"}));
        QCOMPARE(w.feeBox->pnlTotal->text(), QStringLiteral("100,000원"));
        report::Document doc =
            SparringConfirmation::build(*w.gridAthlete, QStringLiteral("한마음태권도장"), CurCompetName);
        QVERIFY(doc.pageTexts(0).contains(QStringLiteral("한마음태권도장")));
        w.btnPrintClick();
        auto *preview = w.findChild<ReportPreview *>();
        QVERIFY(preview);
        QVERIFY(preview->document().pageTexts(0).contains(QStringLiteral("한마음태권도장")));
    }
};

VORN_TEST_MAIN(TestAthletes)
#include "tst_athletes.moc"
