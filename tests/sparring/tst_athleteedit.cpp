/*
 * Tests the sparring athlete editor dialog by setting its public widgets directly and reading back
 * the keys, list contents, focus and dialog result. One TestDb and one TDataModule1 are shared by
 * every test function, while init() clears the globals before each one. MessageService::Recorder
 * collects the messages the dialog shows, so a failed check can be compared without a modal box.
 * checks_data() builds a table of inputs, and checks() runs one save attempt per row.
 */
#include "app/GlobalVars.h"
#include "data/UDataModule1.h"
#include "sparring/UfmAthleteEdit.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/TestSession.h"
#include "widgets/MessageService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace GlobalVars;

// The athlete editor's lists and its chain of checks, against the demo database (competition 1).
class TestAthleteEdit : public QObject
{
    Q_OBJECT

    TestDb *m_db = nullptr;
    // Built from m_db's settings in initTestCase and deleted before m_db in cleanupTestCase, the
    // reverse of creation order.
    TDataModule1 *m_dm = nullptr;

private slots:
    void initTestCase()
    {
        m_db = new TestDb;
        m_dm = new TDataModule1(m_db->settings(), GlobalVars::SessionBinding());
    }
    void cleanupTestCase()
    {
        delete m_dm;
        delete m_db;
    }
    void init()
    {
        GlobalVars::resetForTests();
        // Set after the reset so the reset cannot clear it; each dialog below is built after this,
        // so its lists read competition 1.
        CurCompetId = 1;
    }

    void listsFollowTheCompetitionAndCategory()
    {
        TfmAthleteEdit dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("선수 등록/수정"));
        QCOMPARE(dlg.cbCategory->count(), 6); // sparring categories of competition 1 only
        QCOMPARE(dlg.categoryKey(), 0);
        QCOMPARE(dlg.weightKey(), 0);
        // The caller that edits sets the category first, then the weight class: it shows selected.
        dlg.setCategoryKey(3);
        dlg.setWeightKey(12);
        QCOMPARE(dlg.lcbWeight->currentText(), QStringLiteral("밴텀급"));
        QCOMPARE(dlg.lcbWeight->count(), 6);
        // Another category does not keep a weight class it does not offer.
        dlg.setCategoryKey(1);
        QCOMPARE(dlg.weightKey(), 0);
        QCOMPARE(dlg.lcbWeight->count(), 5);
        // Weight 3 is offered under category 1 but not under category 3, so switching back clears
        // it.
        dlg.setWeightKey(3);
        dlg.setCategoryKey(3);
        QCOMPARE(dlg.weightKey(), 0);
    }

    void typingLimits()
    {
        TfmAthleteEdit dlg;
        // Only the digits pass: from "80a01-01 12" the letter, dash and space are dropped, leaving
        // the eight digits 80010112.
        QTest::keyClicks(dlg.EditJumin, QStringLiteral("80a01-01 12"));
        QCOMPARE(dlg.EditJumin->text(), QStringLiteral("80010112"));
        // Twelve characters go in and only ten remain, so the field caps its length at 10.
        dlg.EditName->insert(QStringLiteral("가나다라마바사아자차카타"));
        QCOMPARE(dlg.EditName->text().size(), 10);
        QCOMPARE(dlg.EditName->accessibleName(), QStringLiteral("선수명"));
    }

    void checks_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("jumin");
        QTest::addColumn<bool>("foreign");
        QTest::addColumn<QString>("message"); // empty: closes with OK
        // Object name of the widget that must hold focus after the message; empty when the dialog
        // closes.
        QTest::addColumn<QString>("focus");

        const QString badLength = QStringLiteral("주민번호가 잘못 되었습니다. 다시 확인하세요.");
        QTest::newRow("no category") << 0 << 0 << "홍길동"
                                     << "8001011234560" << false << "출전구분을 입력하세요."
                                     << "cbCategory";
        QTest::newRow("no weight") << 3 << 0 << "홍길동"
                                   << "8001011234560" << false << "체급구분을 입력하세요."
                                   << "lcbWeight";
        QTest::newRow("no name") << 3 << 12 << ""
                                 << "8001011234560" << false << "선수명을 입력하세요."
                                 << "EditName";
        // A single space passes the name check, so the name is not trimmed before it is tested.
        QTest::newRow("blank name counts as text") << 3 << 12 << " "
                                                   << "8001011234560" << false << ""
                                                   << "";
        // A foreigner's registration number: 13 digits, the seventh 5 to 8 (as the server takes it).
        const char *foreignForm = "외국인은 외국인등록번호 13자리를 입력하세요.";
        QTest::newRow("foreign number: none") << 3 << 12 << "홍길동"
                                              << "" << true << foreignForm << "EditJumin";
        QTest::newRow("foreign number: short") << 3 << 12 << "홍길동"
                                               << "123" << true << foreignForm << "EditJumin";
        // The seventh digit here is 5 (1001015…), inside the 5-to-8 range, so the number is
        // accepted.
        QTest::newRow("foreign number: registration number") << 3 << 12 << "홍길동"
                                                             << "1001015123456" << true << ""
                                                             << "";
        QTest::newRow("empty number") << 3 << 12 << "홍길동"
                                      << "" << false << badLength << "EditJumin";
        // Both this row and the next fail on length alone and never reach the check-digit test.
        QTest::newRow("12 digits") << 3 << 12 << "홍길동"
                                   << "800101123456" << false << badLength << "EditJumin";
        QTest::newRow("14 digits") << 3 << 12 << "홍길동"
                                   << "80010112345601" << false << badLength << "EditJumin";
        // This differs from the accepted 8001011234560 only in its last digit, 8 instead of 0.
        QTest::newRow("wrong check digit")
            << 3 << 12 << "홍길동"
            << "8001011234568" << false << "잘못된 주민번호 입니다. 확인하세요."
            << "EditJumin";
        QTest::newRow("check digit right") << 3 << 12 << "홍길동"
                                           << "8001011234560" << false << ""
                                           << "";
        QTest::newRow("remainder 10 needs 1") << 3 << 12 << "홍길동"
                                              << "5000000000001" << false << ""
                                              << "";
    }
    void checks()
    {
        QFETCH(int, category);
        QFETCH(int, weight);
        QFETCH(QString, name);
        QFETCH(QString, jumin);
        QFETCH(bool, foreign);
        QFETCH(QString, message);
        QFETCH(QString, focus);

        MessageService::Recorder rec;
        TfmAthleteEdit dlg;
        // The dialog is shown so that focusWidget(), isVisible() and isHidden() reflect a real
        // window.
        dlg.show();
        // The category goes first because a later category change would reset the weight.
        dlg.setCategoryKey(category);
        dlg.setWeightKey(weight);
        dlg.EditName->setText(name);
        dlg.EditJumin->setText(jumin);
        dlg.chkForien->setChecked(foreign);
        QTest::mouseClick(dlg.btnSave, Qt::LeftButton);
        if (message.isEmpty()) {
            QVERIFY(rec.shown.isEmpty());
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(dlg.isHidden());
        } else {
            // Exactly one message is expected: the chain stops at the first check that fails.
            QCOMPARE(rec.texts(), QStringList{message});
            QVERIFY(dlg.isVisible());
            QCOMPARE(dlg.focusWidget()->objectName(), focus);
            // A failed check must leave the typed name in the field.
            QCOMPARE(dlg.EditName->text(), name); // what was typed stays
        }
    }

    void cancelCloses()
    {
        TfmAthleteEdit dlg;
        dlg.show();
        QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
        // Cancel closes the dialog with the Rejected result and runs no checks.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
};

VORN_TEST_MAIN(TestAthleteEdit)
#include "tst_athleteedit.moc"
