#include "app/GlobalVars.h"
#include "common/CompetStatus.h"
#include "data/UDataModule1.h"
#include "pumsae/UfmAthletePumEdit.h"
#include "pumsae/UfmAthletesPum.h"
#include "sparring/UEntryConfirm.h"
#include "sparring/UfmAthleteEdit.h"
#include "sparring/UfmAthletes.h"
#include "support/DemoLogins.h"
#include "support/DialogWaits.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/TestSession.h"
#include "widgets/MessageService.h"
#include "widgets/ResultGrid.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>

// What the entry lists share through their common frame: one competition-status rule, and
// errors of a slot stopped at the slot. Demo competitions: id 1 status 1, id 2 status 0, id 3
// status 1, id 4 status 3, id 5 status 2.
class TestEntryLists : public QObject
{
    Q_OBJECT

    TestDb *m_db = nullptr;
    TDataModule1 *m_dm = nullptr;

    struct Outcome
    {
        bool refused = false;      // the closed-competition message, nothing else
        bool editorOpened = false; // the add went on to the editor
        bool addEnabled = false;
        bool editEnabled = false;
        bool delEnabled = false;
    };

    static QString closedMessage()
    {
        return QStringLiteral("접수마감된 대회자료는 추가/수정 작업을 할 수 없습니다.");
    }

    // Shows a list with the competition focused and reads the buttons; then "추가", with the
    // editor (if the list gets that far) cancelled by `cancelEditor`, which says whether it opened.
    template <typename List>
    Outcome add(int competId, const std::function<void(List &, Outcome &)> &cancelEditor)
    {
        Outcome out;
        List w;
        testsession::showLoaded(w);
        if (!w.gridCompet->locate(QStringLiteral("ID"), competId))
            qFatal("competition %d not listed", competId);
        out.addEnabled = w.btnAthleteAdd->isEnabled();
        out.editEnabled = w.btnAthleteEdit->isEnabled();
        out.delEnabled = w.btnAthleteDel->isEnabled();
        MessageService::Recorder rec;
        cancelEditor(w, out);
        w.btnAthleteAddClick();
        testsession::settle(w);
        dialogwaits::stop(&w);
        out.refused = rec.texts() == QStringList{closedMessage()};
        return out;
    }

    // The sparring list of official 김민준; its editor is modal, cancelled as soon as it shows.
    Outcome sparringAdd(int competId)
    {
        testsession::official(demo::kApproved);
        testsession::bind(*m_dm);
        return add<TfmAthletes>(competId, [](TfmAthletes &w, Outcome &out) {
            dialogwaits::whenShown<TfmAthleteEdit>(&w, [&out](TfmAthleteEdit *editor) {
                out.editorOpened = true;
                editor->btnCancel->click();
            });
        });
    }

    // The pumsae list of the dojang 한마음태권도장; its editor runs through the list's runner.
    Outcome pumsaeAdd(int competId)
    {
        testsession::center(demo::kHanmaum);
        testsession::bind(*m_dm);
        return add<TfmAthletesPum>(competId, [](TfmAthletesPum &, Outcome &out) {
            TfmAthletesPum::EditorRunner = [&out](TfmAthletePumEdit &) {
                out.editorOpened = true;
                return int(QDialog::Rejected);
            };
        });
    }

private slots:
    void init()
    {
        m_db = new TestDb;
        m_dm = new TDataModule1(m_db->settings(), GlobalVars::SessionBinding());
    }
    void cleanup()
    {
        TfmAthletesPum::EditorRunner = nullptr;
        delete m_dm;
        delete m_db;
    }

    void bothListsRefuseTheSameStatuses_data()
    {
        QTest::addColumn<int>("competId");
        QTest::addColumn<int>("status");
        QTest::newRow("0 준비") << 2 << 0;
        QTest::newRow("1 접수") << 1 << 1;
        QTest::newRow("2 마감") << 5 << 2;
        QTest::newRow("3 정정") << 4 << 3;
    }
    void bothListsRefuseTheSameStatuses()
    {
        QFETCH(int, competId);
        QFETCH(int, status);
        const Outcome sparring = sparringAdd(competId);
        QCOMPARE(GlobalVars::CurCompetStatus, status);
        const Outcome pumsae = pumsaeAdd(competId);
        QCOMPARE(GlobalVars::CurCompetStatus, status);

        // Both lists answer as the one rule says: refused with the message, or on to the editor.
        const bool refused = !CompetStatus::takesChanges(status);
        QCOMPARE(sparring.refused, refused);
        QCOMPARE(pumsae.refused, refused);
        QCOMPARE(sparring.editorOpened, !refused);
        QCOMPARE(pumsae.editorOpened, !refused);

        // The buttons follow the same rule; where it leaves them alone, they stay as built.
        const bool enabled = CompetStatus::buttonsEnabled(status).value_or(true);
        for (const Outcome &o : {sparring, pumsae}) {
            QCOMPARE(o.addEnabled, enabled);
            QCOMPARE(o.editEnabled, enabled);
            QCOMPARE(o.delEnabled, enabled);
        }
    }

    void theRuleOfEveryStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("takesChanges");
        QTest::addColumn<int>("buttons"); // -1 left alone, 0 disabled, 1 enabled
        QTest::addColumn<bool>("noted");  // a reason in the status bar
        QTest::newRow("0 준비") << 0 << false << -1 << true;
        QTest::newRow("1 접수") << 1 << true << 1 << false;
        QTest::newRow("2 마감") << 2 << false << 0 << true;
        QTest::newRow("3 정정") << 3 << true << 1 << false;
        QTest::newRow("unknown") << 7 << false << -1 << false;
    }
    void theRuleOfEveryStatus()
    {
        QFETCH(int, status);
        QFETCH(bool, takesChanges);
        QFETCH(int, buttons);
        QFETCH(bool, noted);
        QCOMPARE(CompetStatus::takesChanges(status), takesChanges);
        const std::optional<bool> enabled = CompetStatus::buttonsEnabled(status);
        QCOMPARE(enabled.has_value() ? int(*enabled) : -1, buttons);
        QCOMPARE(!CompetStatus::closedNote(status).isEmpty(), noted);
    }

    // A slot that fails with a database error: the user reads the error's message through the
    // message service, no exception leaves the button's signal, and the window works on.
    void slotErrorIsShownAndTheWindowWorksOn()
    {
        testsession::official(demo::kApproved);
        testsession::bind(*m_dm);
        TfmAthletes w;
        testsession::showLoaded(w);
        QVERIFY(w.gridSchool->locate(QStringLiteral("SCHOOL_ID"), 5)); // 강하준 only
        testsession::settle(w);
        QCOMPARE(w.gridAthlete->rowCount(), 1);
        MessageService::Recorder rec;

        // The server goes away between loading the list and deleting from it.
        data::Connection *conn = m_dm->UniConnection1;
        conn->close();
        data::ConnectionSettings gone = m_db->settings();
        gone.database = m_db->path() + QStringLiteral(".missing");
        conn->setSettings(gone);
        rec.answers << QMessageBox::Yes;
        w.btnAthleteDel->click(); // through the button's signal, as a user's click
        testsession::settle(w);
        QCOMPARE(rec.shown.size(), 2); // the question, then the error
        QCOMPARE(rec.shown.last().kind, MessageService::Kind::Error);
        QVERIFY2(rec.lastText().contains(QStringLiteral("연결할 수 없습니다")), qPrintable(rec.lastText()));
        QVERIFY(w.isVisible());

        // Back again: the same click deletes the entry, and the list and total follow.
        conn->setSettings(m_db->settings());
        conn->setBinding(GlobalVars::SessionBinding());
        rec.clear();
        rec.answers << QMessageBox::Yes;
        w.btnAthleteDel->click();
        testsession::settle(w);
        QCOMPARE(rec.shown.size(), 1); // the question only
        QCOMPARE(w.gridAthlete->rowCount(), 0);
        QCOMPARE(w.feeBox->pnlTotal->text(), QStringLiteral("0원"));
    }
};

VORN_TEST_MAIN(TestEntryLists)
#include "tst_entrylists.moc"
