// The desk's everyday management through its own main window, each case on a fresh embedded demo
// database: clearing a login lock-out, creating a competition (and what the clubs then list),
// categories and weight classes with their refusals, the officials' school filter, and the
// attachment viewer. The clubs' side is the real login window and entry list.
#include "app/GlobalVars.h"
#include "app/UfmCompetMain.h"
#include "app/WorkWindows.h"
#include "app/uLogin.h"
#include "data/UDataModule1.h"
#include "desk/UfmDeskMain.h"
#include "officials/UfmRequestEdit2.h"
#include "sparring/UfmAthletes.h"
#include "support/DemoLogins.h"
#include "support/DeskTabs.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/TestSession.h"
#include "widgets/MessageService.h"
#include "widgets/PhotoFrame.h"
#include "widgets/ResultGrid.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <functional>

namespace {

// Compared in full with the login window's message, so any change to its wording breaks the
// lock-out check.
const QString kLockedOut = QStringLiteral(
    "로그인에 여러 번 실패하여 이 이름으로는 15분 동안 로그인할 수 없습니다. 잠시 후 다시 하세요.");

// Builds PNG bytes in memory from an image of one size and one colour. The attachment test stores
// two such images that differ in size and colour, so it can tell which one the viewer shows.
QByteArray png(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Qt Test fixture. init creates a fresh database and a staff connection, opens the connection,
// then shows the desk main window. m_dm and m_main stand for the clubs' side and exist only after
// openSparring. cleanup destroys in reverse: the club side, then the desk, the connection and the
// database.
class TestDeskManage : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<data::Connection> m_staff;
    std::unique_ptr<TfmDeskMain> m_desk;
    std::unique_ptr<TDataModule1> m_dm;
    std::unique_ptr<TfmCompetMain> m_main;

    QWidget *showTab(const QString &name) { return deskTab(*m_desk, name); }
    // Runs `act` on the modal dialog `name` that the click on `button` opens; a dialog that `act`
    // left open is cancelled, so a failed check never hangs the test.
    static bool inDialog(QPushButton *button, const char *name, const std::function<void(QDialog *)> &act)
    {
        // A modal dialog runs its own event loop inside mouseClick, so this zero-delay timer fires
        // within that loop once the dialog is the active modal widget. An unexpected dialog is
        // rejected and `seen` stays false. A dialog left open after `act`, for example after a
        // failed check returned early, is rejected, so the click returns.
        bool seen = false;
        QTimer::singleShot(0, button, [&] {
            auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dlg || dlg->objectName() != QLatin1String(name)) {
                if (dlg)
                    dlg->reject();
                return;
            }
            seen = true;
            act(dlg);
            if (dlg->isVisible())
                dlg->reject();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        return seen;
    }
    int adminCount(const QString &sql) const { return m_db->adminValue(sql).toInt(); }

    // An official in the club's login window with a name and birth date; true when it let them in.
    bool clientLogin(const QString &name, const QString &birth)
    {
        // Clears the global session state, so an earlier login in the same case does not carry
        // into this one.
        GlobalVars::resetForTests();
        // Uses the clubs' settings, not the staff settings of the desk.
        TfmLogin login(m_db->settings());
        login.setProgramFile(qEnvironmentVariable("VORN_APP_BINARY"));
        login.show();
        login.findChild<QRadioButton *>(QStringLiteral("rbSchool"))->setChecked(true);
        login.findChild<QLineEdit *>(QStringLiteral("edtRegYear"))->setText(QStringLiteral("2026"));
        login.findChild<QLineEdit *>(QStringLiteral("edtSearchName"))->setText(name);
        login.findChild<QLineEdit *>(QStringLiteral("edtSearchBirth"))->setText(birth);
        QTest::mouseClick(login.findChild<QPushButton *>(QStringLiteral("btnLogin")), Qt::LeftButton);
        // Accepted is the only outcome counted as a successful login; any refusal leaves the
        // dialog not accepted.
        return login.result() == QDialog::Accepted;
    }
    bool officialLogin(const demo::Official &o, const QString &birth = QString())
    {
        // With no birth date given, the first six characters of the official's jumin field are
        // typed, which is the correct date used for a successful login.
        return clientLogin(QString::fromUtf16(o.name),
                           birth.isEmpty() ? QString::fromLatin1(o.jumin).left(6) : birth);
    }
    // The club's sparring entry list after a login, as the main window opens it.
    TfmAthletes *openSparring()
    {
        // The old main window goes before the data module it may use; a new data module is then
        // bound to the session of the latest login.
        m_main.reset();
        m_dm.reset();
        m_dm = std::make_unique<TDataModule1>(m_db->settings(), GlobalVars::SessionBinding());
        m_main = std::make_unique<TfmCompetMain>();
        m_main->show();
        QTest::mouseClick(m_main->findChild<QPushButton *>(QStringLiteral("btnRegFight")), Qt::LeftButton);
        testsession::settleLists();
        // Null if the active work window is not the sparring list, which callers check with
        // QVERIFY.
        return qobject_cast<TfmAthletes *>(m_main->ActiveWorkWindow());
    }
    // The officials of 2026 with the given school and approval filters chosen as a user does.
    void searchOfficials(const QString &school, int approval)
    {
        DESK_TAB(w, "fmDeskOfficials");
        NAMED(edtYear, QSpinBox, w, "edtYear");
        NAMED(cbApproval, QComboBox, w, "cbApproval");
        NAMED(cbSchool, QComboBox, w, "cbSchool");
        edtYear->setValue(2026);
        // setValue does not emit editingFinished, so the signal is emitted by hand to make the tab
        // reload for the year.
        emit edtYear->editingFinished();
        cbApproval->setCurrentIndex(cbApproval->findData(approval));
        // An empty school picks entry 0, the "전체" choice at the top of the list.
        const int at = school.isEmpty() ? 0 : cbSchool->findText(school);
        QVERIFY2(at >= 0, qPrintable(school));
        cbSchool->setCurrentIndex(at);
        // Emitted by hand because setCurrentIndex does not emit activated.
        emit cbSchool->activated(at);
    }
    static QStringList column(ResultGrid *grid, const QString &field)
    {
        QStringList out;
        // Returns one string per row in grid order, so comparisons also check the order.
        for (int r = 0; r < grid->rowCount(); ++r)
            out << grid->value(r, field).toString();
        return out;
    }

private slots:
    void initTestCase()
    {
        // Skipping in initTestCase skips every case of the class.
        if (qEnvironmentVariableIsEmpty("VORN_APP_BINARY"))
            QSKIP("VORN_APP_BINARY not set (run through CTest)");
        // Registered once, before any case opens the main window that looks these work windows up.
        RegisterWorkWindows();
    }
    void init()
    {
        m_db = std::make_unique<TestDb>();
        m_staff = std::make_unique<data::Connection>();
        m_staff->setSettings(m_db->staffSettings());
        m_staff->open(); // before the window shows, as the desk's start-up does
        m_desk = std::make_unique<TfmDeskMain>(m_staff.get());
        m_desk->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_desk.get()));
    }
    void cleanup()
    {
        m_main.reset();
        m_dm.reset();
        m_desk.reset();
        m_staff.reset();
        m_db.reset();
    }

    void clearedLockOutLetsTheOfficialInAtOnce()
    {
        MessageService::Recorder rec;
        const QString name = QString::fromUtf16(demo::kUnapproved.name);
        // Another name's failure, which clearing this one must leave alone.
        QVERIFY(!clientLogin(QString::fromUtf16(demo::kApproved.name), QStringLiteral("000000")));
        // Five wrong birth dates under this name; after them even the correct date is refused with
        // the lock-out text.
        for (int i = 0; i < 5; ++i)
            QVERIFY(!officialLogin(demo::kUnapproved, QStringLiteral("000000")));
        rec.clear();
        QVERIFY(!officialLogin(demo::kUnapproved)); // the right birth date, locked out
        QCOMPARE(rec.lastText(), kLockedOut);

        // -1 is the same approval choice as the "every school" data row, which lists all three
        // officials.
        searchOfficials(QString(), -1);
        DESK_TAB(w, "fmDeskOfficials");
        NAMED(grid, ResultGrid, w, "gridOfficial");
        NAMED(btnUnlock, QPushButton, w, "btnUnlock");
        NAMED(lblRecord, QLabel, w, "lblRecord");
        QVERIFY(grid->locate(QStringLiteral("M_NAME"), name));
        QCOMPARE(grid->displayText(grid->focusedRow(), QStringLiteral("gridOfficialLOCKED")),
                 QStringLiteral("잠김"));
        QVERIFY(lblRecord->text().endsWith(QStringLiteral("로그인 잠김")));
        QVERIFY(btnUnlock->isEnabled());
        // One failure is not a lock-out: nothing to clear for the other official.
        QVERIFY(grid->locate(QStringLiteral("M_NAME"), QString::fromUtf16(demo::kApproved.name)));
        // A single failure leaves LOCKED at 0, so unlock is disabled for this official.
        QCOMPARE(grid->focusedValue(QStringLiteral("LOCKED")).toInt(), 0);
        QVERIFY(!btnUnlock->isEnabled());

        QVERIFY(grid->locate(QStringLiteral("M_NAME"), name));
        rec.clear();
        QTest::mouseClick(btnUnlock, Qt::LeftButton);
        QCOMPARE(
            rec.lastText(),
            name + QStringLiteral(" 임원의 로그인 잠금을 해제했습니다. 지금부터 다시 로그인할 수 있습니다."));
        // After unlocking, the focus stays on the same official and the status reads as normal
        // again.
        QCOMPARE(grid->focusedValue(QStringLiteral("M_NAME")).toString(), name);
        QCOMPARE(grid->displayText(grid->focusedRow(), QStringLiteral("gridOfficialLOCKED")),
                 QStringLiteral("정상"));
        QVERIFY(!btnUnlock->isEnabled());
        // Counts the failure rows of kind 'D' for one name; unlocking must remove this name's rows
        // and keep the other official's single row.
        const QString failures =
            QStringLiteral("SELECT COUNT(*) FROM LOGIN_FAILURE WHERE LOGIN_KIND = 'D' AND "
                           "LOGIN_NAME = '%1'");
        QCOMPARE(adminCount(failures.arg(name)), 0);
        QCOMPARE(adminCount(failures.arg(QString::fromUtf16(demo::kApproved.name))), 1);

        rec.clear();
        QVERIFY2(officialLogin(demo::kUnapproved), qPrintable(rec.lastText()));
        // The login succeeds at once and binds the session to this official's id.
        QCOMPARE(GlobalVars::DirectorId, demo::kUnapproved.id);
    }

    void newCompetitionReachesTheClubsIfShown_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown to the clubs") << true;
        QTest::newRow("kept from the clubs") << false;
    }
    void newCompetitionReachesTheClubsIfShown()
    {
        QFETCH(bool, shown);
        MessageService::Recorder rec;
        DESK_TAB(w, "fmDeskCompetitions");
        NAMED(grid, ResultGrid, w, "gridCompet");
        NAMED(btnNew, QPushButton, w, "btnNew");
        NAMED(btnSave, QPushButton, w, "btnSave");
        NAMED(cbStatus, QComboBox, w, "cbStatus");
        NAMED(chkShow, QCheckBox, w, "chkShow");
        NAMED(gridKind, ResultGrid, w, "gridKind");
        NAMED(btnKindAdd, QPushButton, w, "btnKindAdd");
        const int before = grid->rowCount();
        QVERIFY(before > 0);

        // A new competition starts with no categories, and adding one stays disabled until it is
        // saved.
        QTest::mouseClick(btnNew, Qt::LeftButton);
        QCOMPARE(gridKind->rowCount(), 0);
        QVERIFY(!btnKindAdd->isEnabled()); // categories once the competition exists
        QVERIFY(chkShow->isChecked());
        const QString name = QStringLiteral("2026 협회장배 태권도대회");
        // Two leading spaces are typed before the name; the stored name compared below has none.
        const std::pair<const char *, QString> typed[] = {
            {"edtName", QStringLiteral("  ") + name},      {"edtStart", QStringLiteral("2026-11-21")},
            {"edtEnd", QStringLiteral("2026-11-22")},      {"edtPlace", QStringLiteral("새빛체육관")},
            {"edtRegStart", QStringLiteral("2026-10-01")}, {"edtRegEnd", QStringLiteral("2026-10-31")},
        };
        for (const auto &[field, text] : typed) {
            auto *edit = w->findChild<QLineEdit *>(QLatin1String(field));
            QVERIFY2(edit, field);
            edit->setText(text);
        }
        // Status choice 1 is the value that appears below as IS_ACTIVE 1.
        cbStatus->setCurrentIndex(cbStatus->findData(1));
        chkShow->setChecked(shown);
        QTest::mouseClick(btnSave, Qt::LeftButton);
        // A successful save shows no message at all.
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.lastText()));

        QCOMPARE(grid->rowCount(), before + 1);
        // The new row is focused after the save, so its values are read from the focused row.
        const int id = grid->focusedValue(QStringLiteral("ID")).toInt();
        QVERIFY(id > 0);
        QCOMPARE(grid->focusedValue(QStringLiteral("C_NAME")).toString(), name);
        QCOMPARE(grid->focusedValue(QStringLiteral("IS_ACTIVE")).toInt(), 1);
        QCOMPARE(grid->focusedValue(QStringLiteral("SHOW_LIST")).toInt(), shown ? 1 : 0);
        QCOMPARE(m_db->adminValue(QStringLiteral("SELECT C_NAME || '|' || S_DATE || '|' || E_DATE || '|' || "
                                                 "C_PLACE || '|' || REG_SDATE || '|' || REG_EDATE FROM "
                                                 "COMPETITIONS WHERE ID = %1")
                                      .arg(id))
                     .toString(),
                 name + QStringLiteral("|2026-11-21|2026-11-22|새빛체육관|2026-10-01|2026-10-31"));
        QVERIFY(btnKindAdd->isEnabled());

        QVERIFY(officialLogin(demo::kApproved));
        TfmAthletes *list = openSparring();
        QVERIFY(list);
        // The new competition appears in the clubs' list only when it was shown; competition 1
        // stays listed either way.
        QCOMPARE(list->gridCompet->locate(QStringLiteral("ID"), id), shown);
        QVERIFY(list->gridCompet->locate(QStringLiteral("ID"), 1)); // the others stay listed
    }

    void newCompetitionRefusesABadInput_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << "edtName"
                                 << "   "
                                 << "대회명을 입력하세요.";
        // Month 13 does not exist, so a date in the right form is still refused.
        QTest::newRow("no such day") << "edtStart"
                                     << "2026-13-01"
                                     << "대회시작은(는) 2026-09-12 처럼 연-월-일로 입력하세요.";
        QTest::newRow("other date form") << "edtRegEnd"
                                         << "2026/10/31"
                                         << "접수마감은(는) 2026-09-12 처럼 연-월-일로 입력하세요.";
        QTest::newRow("dotted date") << "edtEnd"
                                     << "2026.11.22"
                                     << "대회종료은(는) 2026-09-12 처럼 연-월-일로 입력하세요.";
    }
    void newCompetitionRefusesABadInput()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        MessageService::Recorder rec;
        DESK_TAB(w, "fmDeskCompetitions");
        NAMED(grid, ResultGrid, w, "gridCompet");
        NAMED(btnNew, QPushButton, w, "btnNew");
        NAMED(btnSave, QPushButton, w, "btnSave");
        NAMED(edtName, QLineEdit, w, "edtName");
        auto *edit = w->findChild<QLineEdit *>(field);
        QVERIFY(edit);
        const int before = adminCount(QStringLiteral("SELECT COUNT(*) FROM COMPETITIONS"));
        QTest::mouseClick(btnNew, Qt::LeftButton);
        // A valid name ensures that only the field under test fails. In the "no name" row that
        // field is edtName itself, so the next line overwrites the name with blanks.
        edtName->setText(QStringLiteral("잘못 입력한 대회"));
        edit->setText(text);
        QTest::mouseClick(btnSave, Qt::LeftButton);
        // Exactly one message is shown, and nothing is stored.
        QCOMPARE(rec.texts(), QStringList{message});
        QCOMPARE(adminCount(QStringLiteral("SELECT COUNT(*) FROM COMPETITIONS")), before);
        // The grid's count equals the stored count taken before, so no unsaved row is added to the
        // list either.
        QCOMPARE(grid->rowCount(), before);
    }

    void categoryAndWeightClassAddedAndDeleted()
    {
        MessageService::Recorder rec;
        DESK_TAB(w, "fmDeskCompetitions");
        NAMED(gridCompet, ResultGrid, w, "gridCompet");
        NAMED(gridKind, ResultGrid, w, "gridKind");
        NAMED(gridWeight, ResultGrid, w, "gridWeight");
        NAMED(btnKindAdd, QPushButton, w, "btnKindAdd");
        NAMED(btnKindDel, QPushButton, w, "btnKindDel");
        NAMED(btnWeightAdd, QPushButton, w, "btnWeightAdd");
        NAMED(btnWeightDel, QPushButton, w, "btnWeightDel");
        QVERIFY(gridCompet->locate(QStringLiteral("ID"), 1));
        const int kinds = gridKind->rowCount();

        // An empty name is refused in the dialog, which stays open for the correction.
        const bool added = inDialog(btnKindAdd, "fmDeskKindEdit", [&rec](QDialog *dlg) {
            NAMED(edtKName, QLineEdit, dlg, "edtKName");
            NAMED(cbKind, QComboBox, dlg, "cbKind");
            NAMED(cbGroup, QComboBox, dlg, "cbGroup");
            NAMED(edtPrice, QSpinBox, dlg, "edtPrice");
            NAMED(btnOk, QPushButton, dlg, "btnOk");
            edtKName->setText(QStringLiteral("   "));
            btnOk->click();
            QCOMPARE(rec.texts(), QStringList{QStringLiteral("출전구분명을 입력하세요.")});
            QVERIFY(dlg->isVisible());
            edtKName->setText(QStringLiteral("성인부 여자"));
            cbKind->setCurrentIndex(cbKind->findData(0));
            cbGroup->setCurrentIndex(cbGroup->findData(0));
            edtPrice->setValue(40000);
            btnOk->click();
            QVERIFY(!dlg->isVisible());
        });
        QVERIFY(added);
        QCOMPARE(gridKind->rowCount(), kinds + 1);
        // The added category becomes the focused row, so its id is read from there.
        const int kindId = gridKind->focusedValue(QStringLiteral("ID")).toInt();
        QCOMPARE(gridKind->focusedValue(QStringLiteral("K_NAME")).toString(), QStringLiteral("성인부 여자"));
        // The price 40000 is displayed with a thousands separator.
        QCOMPARE(gridKind->displayText(gridKind->focusedRow(), QStringLiteral("gridKindUPRICE")),
                 QStringLiteral("40,000"));
        QCOMPARE(m_db->adminValue(QStringLiteral("SELECT C_ID || '|' || K_NAME || '|' || CAST(UPRICE AS "
                                                 "INTEGER) || '|' || K_KIND || '|' || K_GROUP FROM "
                                                 "APPLIED_KIND WHERE ID = %1")
                                      .arg(kindId))
                     .toString(),
                 QStringLiteral("1|성인부 여자|40000|0|0"));
        // A new category starts without weight classes.
        QCOMPARE(gridWeight->rowCount(), 0);

        // Each call first clicks OK with an empty name to check the refusal, then fills both
        // fields and confirms.
        auto addWeight = [&](const QString &wname, const QString &desc) {
            return inDialog(btnWeightAdd, "fmDeskWeightEdit", [&](QDialog *dlg) {
                NAMED(edtWName, QLineEdit, dlg, "edtWName");
                NAMED(edtWDesc, QLineEdit, dlg, "edtWDesc");
                NAMED(btnOk, QPushButton, dlg, "btnOk");
                rec.clear();
                btnOk->click();
                QCOMPARE(rec.texts(), QStringList{QStringLiteral("체급(종목)명을 입력하세요.")});
                edtWName->setText(wname);
                edtWDesc->setText(desc);
                btnOk->click();
                QVERIFY(!dlg->isVisible());
            });
        };
        QVERIFY(addWeight(QStringLiteral("-49kg"), QStringLiteral("49kg 이하")));
        QVERIFY(addWeight(QStringLiteral("-53kg"), QStringLiteral("49kg 초과 53kg 이하")));
        QCOMPARE(column(gridWeight, QStringLiteral("W_NAME")), QStringList({"-49kg", "-53kg"}));
        // Rows keep the order in which they were added, and the last one added is focused, so the
        // delete below removes -53kg.
        QCOMPARE(gridWeight->focusedValue(QStringLiteral("W_NAME")).toString(), QStringLiteral("-53kg"));
        const QString weights =
            QStringLiteral("SELECT COUNT(*) FROM ATHLETE_WEIGHT WHERE CATEGORY_ID = %1").arg(kindId);
        QCOMPARE(adminCount(weights), 2);

        // Deleting asks first; "no" keeps it.
        rec.clear();
        // No keeps the row: one question is shown, and both rows remain.
        rec.answers << QMessageBox::No;
        QTest::mouseClick(btnWeightDel, Qt::LeftButton);
        QCOMPARE(rec.shown.size(), 1);
        QCOMPARE(gridWeight->rowCount(), 2);
        rec.answers << QMessageBox::Yes;
        QTest::mouseClick(btnWeightDel, Qt::LeftButton);
        QCOMPARE(column(gridWeight, QStringLiteral("W_NAME")), QStringList{"-49kg"});
        QCOMPARE(adminCount(weights), 1);

        // The category goes with its remaining weight class.
        QVERIFY(gridKind->locate(QStringLiteral("ID"), kindId));
        rec.answers << QMessageBox::Yes;
        QTest::mouseClick(btnKindDel, Qt::LeftButton);
        QCOMPARE(gridKind->rowCount(), kinds);
        QVERIFY(!gridKind->locate(QStringLiteral("ID"), kindId));
        QCOMPARE(adminCount(QStringLiteral("SELECT COUNT(*) FROM APPLIED_KIND WHERE ID = %1").arg(kindId)),
                 0);
        QCOMPARE(adminCount(weights), 0);
    }

    void deletingWhatHasEntriesIsRefused_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("category") << "btnKindDel"
                                  << "이 출전구분으로 접수된 선수가 있어 삭제할 수 없습니다.";
        QTest::newRow("weight class") << "btnWeightDel"
                                      << "이 체급(종목)으로 접수된 선수가 있어 삭제할 수 없습니다.";
    }
    void deletingWhatHasEntriesIsRefused()
    {
        QFETCH(QString, button);
        QFETCH(QString, message);
        MessageService::Recorder rec;
        DESK_TAB(w, "fmDeskCompetitions");
        NAMED(gridCompet, ResultGrid, w, "gridCompet");
        NAMED(gridKind, ResultGrid, w, "gridKind");
        NAMED(gridWeight, ResultGrid, w, "gridWeight");
        auto *del = w->findChild<QPushButton *>(button);
        QVERIFY(del);
        QVERIFY(gridCompet->locate(QStringLiteral("ID"), 1));
        QVERIFY(gridKind->locate(QStringLiteral("K_NAME"), QStringLiteral("중등부 남자")));
        QVERIFY(gridKind->focusedValue(QStringLiteral("ENTRIES")).toInt() > 0);
        int row = 0;
        // Finds the first weight class of 중등부 남자 that has entries; the check below fails if there
        // is none.
        while (row < gridWeight->rowCount() && gridWeight->value(row, QStringLiteral("ENTRIES")).toInt() == 0)
            ++row;
        QVERIFY(row < gridWeight->rowCount());
        gridWeight->focusRow(row);
        const int kindId = gridKind->focusedValue(QStringLiteral("ID")).toInt();
        const int weightId = gridWeight->focusedValue(QStringLiteral("ID")).toInt();
        const int kinds = gridKind->rowCount(), weights = gridWeight->rowCount();

        // Yes is queued in case a confirmation comes first; the last message must be the refusal.
        rec.answers << QMessageBox::Yes;
        QTest::mouseClick(del, Qt::LeftButton);
        QCOMPARE(rec.lastText(), message);
        QCOMPARE(gridKind->rowCount(), kinds);
        QCOMPARE(gridWeight->rowCount(), weights);
        // Both rows still exist and are still linked, so the count is exactly 1.
        QCOMPARE(adminCount(QStringLiteral("SELECT COUNT(*) FROM APPLIED_KIND K JOIN ATHLETE_WEIGHT W ON "
                                           "W.CATEGORY_ID = K.ID WHERE K.ID = %1 AND W.ID = %2")
                                .arg(kindId)
                                .arg(weightId)),
                 1);
    }

    // Another staff member removed the row meanwhile: the desk says so and drops it from its list.
    void rowRemovedMeanwhileLeavesTheList_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialog"); // empty: the button deletes
        QTest::addColumn<bool>("category");
        QTest::newRow("deleting a category") << "btnKindDel"
                                             << "" << true;
        QTest::newRow("editing a category") << "btnKindEdit"
                                            << "fmDeskKindEdit" << true;
        QTest::newRow("deleting a weight class") << "btnWeightDel"
                                                 << "" << false;
        QTest::newRow("editing a weight class") << "btnWeightEdit"
                                                << "fmDeskWeightEdit" << false;
    }
    void rowRemovedMeanwhileLeavesTheList()
    {
        QFETCH(QString, button);
        QFETCH(QString, dialog);
        QFETCH(bool, category);
        // A fresh category of competition 1 with one weight class, so the case never touches
        // fixture rows that have entries. Their ids are read with MAX(ID) right after each insert.
        m_db->adminExec(
            QStringLiteral("INSERT INTO APPLIED_KIND (C_ID, K_NAME, UPRICE, K_KIND, K_GROUP) VALUES "
                           "(1, '일반부 남자', 30000, 0, 0)"));
        const int kindId = adminCount(QStringLiteral("SELECT MAX(ID) FROM APPLIED_KIND"));
        m_db->adminExec(QStringLiteral("INSERT INTO ATHLETE_WEIGHT (CATEGORY_ID, W_NAME, W_DESC) VALUES (%1, "
                                       "'-58kg', '58kg 이하')")
                            .arg(kindId));
        const int weightId = adminCount(QStringLiteral("SELECT MAX(ID) FROM ATHLETE_WEIGHT"));
        MessageService::Recorder rec;
        DESK_TAB(w, "fmDeskCompetitions");
        NAMED(gridCompet, ResultGrid, w, "gridCompet");
        NAMED(gridKind, ResultGrid, w, "gridKind");
        NAMED(gridWeight, ResultGrid, w, "gridWeight");
        auto *action = w->findChild<QPushButton *>(button);
        QVERIFY(action);
        QVERIFY(gridCompet->locate(QStringLiteral("ID"), 1));
        QVERIFY(gridKind->locate(QStringLiteral("ID"), kindId));
        QVERIFY(gridWeight->locate(QStringLiteral("ID"), weightId));
        const int kinds = gridKind->rowCount();
        // The row is removed behind the desk's back while its grids still show it focused.
        m_db->adminExec(category ? QStringLiteral("DELETE FROM APPLIED_KIND WHERE ID = %1").arg(kindId)
                                 : QStringLiteral("DELETE FROM ATHLETE_WEIGHT WHERE ID = %1").arg(weightId));

        if (dialog.isEmpty()) {
            rec.answers << QMessageBox::Yes;
            QTest::mouseClick(action, Qt::LeftButton);
        } else {
            // The edit rows open the dialog and confirm it unchanged.
            QVERIFY(inDialog(action, qPrintable(dialog), [](QDialog *dlg) {
                NAMED(btnOk, QPushButton, dlg, "btnOk");
                btnOk->click();
            }));
        }
        QCOMPARE(rec.lastText(), QStringLiteral("이미 삭제된 자료입니다. 목록을 새로 고칩니다."));
        // The category row leaves the list only when the category was the row deleted; the weight
        // row is gone in every case.
        QCOMPARE(gridKind->locate(QStringLiteral("ID"), kindId), !category);
        QCOMPARE(gridKind->rowCount(), category ? kinds - 1 : kinds);
        QVERIFY(!gridWeight->locate(QStringLiteral("ID"), weightId));
        // Nothing was stored in its place.
        QCOMPARE(adminCount(QStringLiteral("SELECT COUNT(*) FROM APPLIED_KIND WHERE K_NAME = '일반부 남자'")),
                 category ? 0 : 1);
        QCOMPARE(adminCount(QStringLiteral("SELECT COUNT(*) FROM ATHLETE_WEIGHT WHERE W_NAME = '-58kg'")), 0);
    }

    void schoolFilterListsTheSchoolsOfficials_data()
    {
        QTest::addColumn<QString>("school");
        QTest::addColumn<int>("approval");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("every school") << "" << -1 << QStringList({"김민준", "박지훈", "이서연"});
        QTest::newRow("one school") << "한강중학교" << -1 << QStringList{"김민준"};
        QTest::newRow("the second school") << "서울체육고등학교" << -1 << QStringList{"김민준"};
        QTest::newRow("another official's school") << "새솔초등학교" << -1 << QStringList{"이서연"};
        QTest::newRow("with the approval filter") << "새솔초등학교" << 1 << QStringList();
        QTest::newRow("unapproved of every school") << "" << 0 << QStringList{"이서연"};
    }
    void schoolFilterListsTheSchoolsOfficials()
    {
        QFETCH(QString, school);
        QFETCH(int, approval);
        QFETCH(QStringList, names);
        // 이서연 takes on 새솔초등학교 this year.
        m_db->adminExec(QStringLiteral("INSERT INTO DIRECTORS_ASSIGNSCHOOL (DIRECTOR_ID, SCHOOL_ID, D_JIGWI, "
                                       "R_YEAR, SCHOOL_NAME) VALUES (2, 2, 1, 2026, '새솔초등학교')"));
        DESK_TAB(w, "fmDeskOfficials");
        NAMED(cbSchool, QComboBox, w, "cbSchool");
        NAMED(edtYear, QSpinBox, w, "edtYear");
        NAMED(grid, ResultGrid, w, "gridOfficial");
        // The choices: the schools some official of the year has, by name (the list is reloaded
        // when the year changes).
        edtYear->setValue(2025);
        emit edtYear->editingFinished();
        QCOMPARE(cbSchool->count(), 1);
        searchOfficials(school, approval);
        QStringList choices;
        for (int i = 0; i < cbSchool->count(); ++i)
            choices << cbSchool->itemText(i);
        // After "전체" come the schools that officials have in 2026, sorted by name.
        QCOMPARE(choices, QStringList({"전체", "새솔초등학교", "서울체육고등학교", "한강중학교"}));
        QCOMPARE(column(grid, QStringLiteral("M_NAME")), names);
        // With a school chosen, every listed official's SCHOOLS must name it; 김민준 is listed under
        // two schools.
        for (int r = 0; r < grid->rowCount() && !school.isEmpty(); ++r)
            QVERIFY(grid->value(r, QStringLiteral("SCHOOLS")).toString().contains(school));
        // Another year has none of them: the filter falls back to every school.
        edtYear->setValue(2025);
        emit edtYear->editingFinished();
        // The chosen school is not offered in 2025, so the filter resets to entry 0 and the grid
        // is empty.
        QCOMPARE(cbSchool->currentIndex(), 0);
        QCOMPARE(grid->rowCount(), 0);
    }

    void attachmentOpensInTheViewer_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("instructor's licence") << "btnAttach1" << QSize(64, 48) << QColor(Qt::red);
        QTest::newRow("course certificate") << "btnAttach2" << QSize(40, 72) << QColor(Qt::blue);
    }
    void attachmentOpensInTheViewer()
    {
        QFETCH(QString, button);
        QFETCH(QSize, size);
        QFETCH(QColor, colour);
        // Two certificates of 김민준 that differ, so the viewer must show the one asked for.
        m_db->adminExec(QStringLiteral("UPDATE REGISTED_DIRECTOR_ATTACH SET ATTACH1 = x'%1', ATTACH2 = x'%2' "
                                       "WHERE A_GUID = '20260106093015123'")
                            .arg(QString::fromLatin1(png({64, 48}, Qt::red).toHex()),
                                 QString::fromLatin1(png({40, 72}, Qt::blue).toHex())));
        m_db->adminExec(QStringLiteral("UPDATE REGISTED_DIRECTOR SET ATTACH2 = 1 WHERE ID = 1"));
        MessageService::Recorder rec;
        searchOfficials(QString(), -1);
        DESK_TAB(w, "fmDeskOfficials");
        NAMED(grid, ResultGrid, w, "gridOfficial");
        NAMED(imgPhoto, PhotoFrame, w, "imgPhoto");
        auto *open = w->findChild<QPushButton *>(button);
        QVERIFY(open);

        // An official without certificates: nothing to open, no photo.
        QVERIFY(grid->locate(QStringLiteral("M_NAME"), QStringLiteral("이서연")));
        QVERIFY(!open->isEnabled());
        QVERIFY(!imgPhoto->hasImage());

        QVERIFY(grid->locate(QStringLiteral("M_NAME"), QStringLiteral("김민준")));
        QVERIFY(imgPhoto->hasImage());
        QVERIFY(open->isEnabled());
        QImage shown;
        // The viewer's image is copied out while the dialog is still open, before inDialog rejects
        // it.
        QVERIFY(inDialog(open, "fmRequestEdit2", [&shown](QDialog *dlg) {
            auto *viewer = qobject_cast<TfmRequestEdit2 *>(dlg);
            QVERIFY(viewer);
            shown = viewer->image();
        }));
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.lastText()));
        // Size and centre pixel identify the image; for the first row, the centre (32, 24) of
        // 64×48 must be red.
        QCOMPARE(shown.size(), size);
        QCOMPARE(QColor(shown.pixel(size.width() / 2, size.height() / 2)), colour);
    }
};

VORN_TEST_MAIN(TestDeskManage)
#include "tst_desk_manage.moc"
