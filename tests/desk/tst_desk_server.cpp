// The association's desk against the real server on 127.0.0.1:3050 with the three logins: the
// desk works as VORN_STAFF through its windows (driven by object name); the clubs' side is the
// real client - its login window, data module, main window and entry list - as VORN_CLIENT.
// The desk's controls are found by their object names, as its users find them on the screen.
#include "app/GlobalVars.h"
#include "app/UfmCompetMain.h"
#include "app/Updater.h"
#include "app/WorkWindows.h"
#include "app/uLogin.h"
#include "common/AssociationInfo.h"
#include "data/DbError.h"
#include "data/DeskCatalogue.h"
#include "data/StaffLogin.h"
#include "data/UDataModule1.h"
#include "desk/DeskStartup.h"
#include "desk/UfmDeskLogin.h"
#include "desk/UfmDeskMain.h"
#include "sparring/UEntryConfirm.h"
#include "sparring/UfmAthleteEdit.h"
#include "sparring/UfmAthletes.h"
#include "support/DemoLogins.h"
#include "support/DeskTabs.h"
#include "support/SheetReader.h"
#include "support/TestMain.h"
#include "support/TestServer.h"
#include "support/TestSession.h"
#include "widgets/MessageService.h"
#include "widgets/ReportPreview.h"
#include "widgets/ResultGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <ibase.h>

// Runs its private slots in declaration order against one server, one staff session and one desk
// window kept for the whole run, so server state carries forward: the 65,000 fee set in
// feeChangeReachesANewEntry is what arrivedEntriesExportWithTheirTotals expects on its new entry,
// and the payment made in clubPaidShowsInItsList is what makes its paid sum non-zero.
class TestDeskServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    // Logged in once in initTestCase and handed to the desk window as a raw pointer, so it must
    // outlive m_desk; cleanupTestCase resets the desk first for that reason.
    std::unique_ptr<data::Connection> m_staff;
    // Shown once for the whole run; each test reaches its tabs through showTab and DESK_TAB
    // instead of opening a new desk.
    std::unique_ptr<TfmDeskMain> m_desk;
    // The club's side of one test.
    std::unique_ptr<TDataModule1> m_dm;
    // Always reset before m_dm, in clientStart and in clientStop, so the window is never left
    // alive after the data module it was created with is gone.
    std::unique_ptr<TfmCompetMain> m_main;
    // Holds the seal image, PDF, spreadsheets, CSVs, key files and installer the tests write;
    // QTemporaryDir removes it with its contents when the test object is destroyed.
    QTemporaryDir m_dir;

    // A club logs in through the real login window, as an official of the demo.
    bool clientLogin(const demo::Official &o)
    {
        // Clears the global session values first, so DirectorApproved, CurCompetId and the others
        // read after this call come from this login and not from an earlier test's.
        GlobalVars::resetForTests();
        TfmLogin login(m_server->client());
        // VORN_APP_BINARY is never empty here, because initTestCase skips the whole run when it is
        // unset.
        login.setProgramFile(qEnvironmentVariable("VORN_APP_BINARY"));
        login.show();
        // The official is looked up as a school official by registration year, name and the first
        // six characters of the demo's jumin string.
        login.findChild<QRadioButton *>(QStringLiteral("rbSchool"))->setChecked(true);
        login.findChild<QLineEdit *>(QStringLiteral("edtRegYear"))->setText(QString::number(o.year));
        login.findChild<QLineEdit *>(QStringLiteral("edtSearchName"))->setText(QString::fromUtf16(o.name));
        login.findChild<QLineEdit *>(QStringLiteral("edtSearchBirth"))
            ->setText(QString::fromLatin1(o.jumin).left(6));
        // The click runs the whole login; the result is Accepted only if the window accepted it,
        // and callers wrap the returned bool in QVERIFY.
        QTest::mouseClick(login.findChild<QPushButton *>(QStringLiteral("btnLogin")), Qt::LeftButton);
        return login.result() == QDialog::Accepted;
    }
    // What follows a login: the data module connects, the main window shows.
    void clientStart()
    {
        // Tears down any session left from an earlier login in the same test before building a new
        // one, window first; the new data module takes the client settings and the session binding
        // the login just stored in GlobalVars.
        m_main.reset();
        m_dm.reset();
        m_dm = std::make_unique<TDataModule1>(m_server->client(), GlobalVars::SessionBinding());
        m_main = std::make_unique<TfmCompetMain>();
        m_main->show();
    }
    void clientStop()
    {
        // Also run by cleanup after every test, so no club window or data module carries into the
        // next slot.
        m_main.reset();
        m_dm.reset();
    }
    QPushButton *mainButton(const char *name)
    {
        // Returns nullptr if the main window has no push button of that object name.
        return m_main->findChild<QPushButton *>(QLatin1String(name));
    }
    // "겨루기접수" in the club's main window; the entry list it opened, if any.
    TfmAthletes *openSparring()
    {
        // Closes the work window already open so the button opens a fresh one that loads current
        // server data; flushing DeferredDelete removes a window deleted on close before
        // ActiveWorkWindow is asked again.
        if (QWidget *open = m_main->ActiveWorkWindow())
            open->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::mouseClick(mainButton("btnRegFight"), Qt::LeftButton);
        // Waits for the lists to load; the cast yields nullptr when the button opened no entry
        // list, as when an unapproved official is refused with a message.
        testsession::settleLists();
        return qobject_cast<TfmAthletes *>(m_main->ActiveWorkWindow());
    }
    QWidget *showTab(const QString &name) { return deskTab(*m_desk, name); }
    // Locates the competition by ID in the desk's competition grid, picks the status by its item
    // data, saves, and checks that the grid now shows that status; QVERIFY and QCOMPARE here
    // return from this helper only, while the failure is still recorded for the calling test.
    void deskSetStatus(int competId, int status)
    {
        DESK_TAB(w, "fmDeskCompetitions");
        NAMED(grid, ResultGrid, w, "gridCompet");
        NAMED(cbStatus, QComboBox, w, "cbStatus");
        NAMED(btnSave, QPushButton, w, "btnSave");
        QVERIFY(grid->locate(QStringLiteral("ID"), competId));
        cbStatus->setCurrentIndex(cbStatus->findData(status));
        QTest::mouseClick(btnSave, Qt::LeftButton);
        QCOMPARE(grid->focusedValue(QStringLiteral("IS_ACTIVE")).toInt(), status);
    }
    // A club's new sparring entry through its entry dialog, in 중등부 남자.
    void clientAddsEntry(TfmAthletes *list, const QString &name, const QString &juminDigits)
    {
        // Collects any message shown while the entry is made; an empty record afterwards means the
        // save raised none.
        MessageService::Recorder rec;
        const int before = list->gridAthlete->rowCount();
        // The zero-delay timer fires from the event loop that runs while btnAthleteAddClick has
        // the entry dialog open, so the lambda finds the dialog, fills it and saves; a failed
        // QVERIFY inside returns only from the lambda.
        QTimer::singleShot(0, list, [list, name, juminDigits] {
            auto *dlg = list->findChild<TfmAthleteEdit *>();
            QVERIFY(dlg);
            // The category key is the one the inline note names; the jumin is built from the given
            // digits by demo::validJumin rather than typed raw.
            dlg->setCategoryKey(3); // 중등부 남자
            dlg->setWeightKey(11);
            dlg->EditName->setText(name);
            dlg->EditJumin->setText(demo::validJumin(juminDigits));
            dlg->btnSave->click();
        });
        list->btnAthleteAddClick();
        testsession::settle(*list);
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.lastText()));
        // Exactly one new row shows the entry was saved and the list reloaded.
        QCOMPARE(list->gridAthlete->rowCount(), before + 1);
    }
    // One column of rows from the server, read as the administrator: one text per row.
    QStringList adminRows(const QString &select) const
    {
        // SET HEADING OFF leaves only values in isql's output; a failed call only warns, and its
        // output is still parsed, so callers catch a failure through their own comparisons.
        QString out;
        if (!m_server->isql(QStringLiteral("SYSDBA"), qEnvironmentVariable("VORN_SYSDBA_PASSWORD"),
                            QStringLiteral("SET HEADING OFF;\n") + select + QStringLiteral(";\n"), &out))
            qWarning("isql: %s", qPrintable(out));
        // Blank lines are dropped and each row trimmed of isql's column padding.
        QStringList rows;
        for (const QString &line : out.split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty())
                rows << line.trimmed();
        }
        // Sorting makes the result independent of the order the server returns rows in.
        rows.sort();
        return rows;
    }
    static QString pdfText(const QString &path)
    {
        // pdftotext with -layout writes the text to standard output because of the "-" target; the
        // wait is capped at 30 seconds, and whatever was written by then is returned, so a missing
        // tool yields an empty string.
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private slots:
    void initTestCase()
    {
        // Without the application binary the club's login window cannot be driven, so the whole
        // case is skipped.
        if (qEnvironmentVariableIsEmpty("VORN_APP_BINARY"))
            QSKIP("VORN_APP_BINARY not set (run through CTest)");
        VORN_START_TEST_SERVER(m_server);
        // Done once, before any club main window is created.
        RegisterWorkWindows();
        m_staff = std::make_unique<data::Connection>();
        m_staff->setSettings(m_server->staff());
        // The staff login must succeed before the desk window is built on that connection.
        QVERIFY(data::loginStaff(*m_staff, TestServer::staffName(), TestServer::staffPassword()));
        m_desk = std::make_unique<TfmDeskMain>(m_staff.get());
        m_desk->show();
        // Waiting for exposure ensures the clicks that follow reach a mapped window.
        QVERIFY(QTest::qWaitForWindowExposed(m_desk.get()));
    }
    // QtTest runs this after every test slot, so each test starts with no club session.
    void cleanup() { clientStop(); }
    void cleanupTestCase()
    {
        // The desk goes first because it holds a raw pointer to m_staff.
        m_desk.reset();
        m_staff.reset();
    }

    // The staff member's own account: a wrong password keeps the dialog open with the name as
    // typed; the right one logs in; a disabled account is refused.
    void staffLogInWithTheirOwnAccounts()
    {
        // A separate connection keeps the shared m_staff session out of this test's logins.
        data::Connection connection;
        connection.setSettings(m_server->staff());
        MessageService::Recorder rec;
        // The dialog hands each attempt to DeskStaffLogin on this connection, passing itself as
        // the last argument.
        TfmDeskLogin login([&](const QString &name, const QString &password) {
            return DeskStaffLogin(connection, name, password, &login);
        });
        login.show();
        NAMED(edtStaffName, QLineEdit, &login, "edtStaffName");
        NAMED(edtStaffPassword, QLineEdit, &login, "edtStaffPassword");
        NAMED(btnLogin, QPushButton, &login, "btnLogin");
        edtStaffName->setText(TestServer::staffName());
        edtStaffPassword->setText(QStringLiteral("not-the-password"));
        QTest::mouseClick(btnLogin, Qt::LeftButton);
        // A wrong password leaves the dialog open with the typed name intact, and the connection
        // stays unauthorised: a desk procedure still throws DbError.
        QCOMPARE(rec.lastText(), QStringLiteral("이름 또는 비밀번호가 맞지 않습니다."));
        QVERIFY(login.isVisible());
        QCOMPARE(edtStaffName->text(), TestServer::staffName());
        QVERIFY_THROWS_EXCEPTION(data::DbError, connection.call(desk::deskProc("DESK_COMPET_SEL"), {}));

        rec.clear();
        edtStaffPassword->setText(TestServer::staffPassword());
        // The right password on the same dialog shows no message, accepts it, and the same
        // connection can now read competitions.
        QTest::mouseClick(btnLogin, Qt::LeftButton);
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.lastText()));
        QCOMPARE(login.result(), int(QDialog::Accepted));
        QVERIFY(!connection.call(desk::deskProc("DESK_COMPET_SEL"), {}).rows.isEmpty());

        // Disabled on the server: its session ends and the login is refused.
        QProcess disable;
        // Disabling before the account exists must fail; the non-zero exit proves the later
        // disable acts on the account added just after.
        disable.start(TestServer::gateProgram(),
                      {QStringLiteral("--config"), TestServer::gateConfig(), QStringLiteral("staff"),
                       QStringLiteral("disable"), QStringLiteral("사무국퇴직")});
        QVERIFY(disable.waitForFinished(60000));
        QVERIFY(disable.exitCode() != 0); // no such account
        QProcess add;
        add.start(TestServer::gateProgram(),
                  {QStringLiteral("--config"), TestServer::gateConfig(), QStringLiteral("staff"),
                   QStringLiteral("add"), QStringLiteral("사무국퇴직")});
        // The add command reads the password from standard input; closing the write channel ends
        // that input so the command can finish.
        add.write("retired-password-1\n");
        add.closeWriteChannel();
        QVERIFY(add.waitForFinished(60000));
        QCOMPARE(add.exitCode(), 0);
        data::Connection retired;
        retired.setSettings(m_server->staff());
        // The new account logs in before it is disabled, so the final refusal comes from the
        // disable and not from a bad password.
        QVERIFY(
            data::loginStaff(retired, QStringLiteral("사무국퇴직"), QStringLiteral("retired-password-1")));
        disable.start(TestServer::gateProgram(),
                      {QStringLiteral("--config"), TestServer::gateConfig(), QStringLiteral("staff"),
                       QStringLiteral("disable"), QStringLiteral("사무국퇴직")});
        QVERIFY(disable.waitForFinished(60000));
        QCOMPARE(disable.exitCode(), 0);
        data::Connection again;
        again.setSettings(m_server->staff());
        QVERIFY(!data::loginStaff(again, QStringLiteral("사무국퇴직"), QStringLiteral("retired-password-1")));
    }

    void approvalDecidesSparringEntry()
    {
        MessageService::Recorder rec;
        DESK_TAB(w, "fmDeskOfficials");
        NAMED(edtYear, QSpinBox, w, "edtYear");
        NAMED(cbApproval, QComboBox, w, "cbApproval");
        NAMED(btnSearch, QPushButton, w, "btnSearch");
        NAMED(grid, ResultGrid, w, "gridOfficial");
        NAMED(btnApprove, QPushButton, w, "btnApprove");
        NAMED(btnRevoke, QPushButton, w, "btnRevoke");
        // The year and the approval filter whose item data is 0 narrow the grid to unapproved
        // officials, which for the demo is exactly one row.
        edtYear->setValue(2026);
        // The unapproved officials of the year: the demo's one.
        cbApproval->setCurrentIndex(cbApproval->findData(0));
        QTest::mouseClick(btnSearch, Qt::LeftButton);
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->focusedValue(QStringLiteral("M_NAME")).toString(), QStringLiteral("이서연"));
        // The jumin is shown masked after its seventh character.
        QCOMPARE(grid->focusedValue(QStringLiteral("M_JUMIN")).toString(), QStringLiteral("850923-2******"));
        // For an unapproved row only Approve is enabled; after approving, the unapproved search no
        // longer lists it.
        QVERIFY(btnApprove->isEnabled() && !btnRevoke->isEnabled());
        QTest::mouseClick(btnApprove, Qt::LeftButton);
        QCOMPARE(grid->rowCount(), 0); // no longer unapproved

        // The club's next login sees the approval: DirectorApproved is 1 and the entry list opens
        // with no message.
        QVERIFY(clientLogin(demo::kUnapproved));
        QCOMPARE(GlobalVars::DirectorApproved, 1);
        clientStart();
        QVERIFY(openSparring());
        QVERIFY(rec.shown.isEmpty());
        clientStop();

        // Switches to the approved filter (item data 1); Revoke asks for confirmation, which the
        // recorder answers Yes.
        cbApproval->setCurrentIndex(cbApproval->findData(1));
        QTest::mouseClick(btnSearch, Qt::LeftButton);
        QVERIFY(grid->locate(QStringLiteral("M_NAME"), QStringLiteral("이서연")));
        rec.answers << QMessageBox::Yes;
        QTest::mouseClick(btnRevoke, Qt::LeftButton);
        QVERIFY(!grid->locate(QStringLiteral("M_NAME"), QStringLiteral("이서연"))); // not approved now

        rec.clear();
        // After the revoke the same login reports DirectorApproved 0, no entry list opens, and the
        // refusal message is shown.
        QVERIFY(clientLogin(demo::kUnapproved));
        QCOMPARE(GlobalVars::DirectorApproved, 0);
        clientStart();
        QVERIFY(!openSparring());
        QCOMPARE(rec.lastText(), QStringLiteral("승인된 임원만 등록을 할 수 있습니다. 협회에 문의 하세요."));
    }

    void closedCompetitionDisablesEntryAfterRefresh()
    {
        MessageService::Recorder rec;
        QVERIFY(clientLogin(demo::kApproved));
        clientStart();
        TfmAthletes *list = openSparring();
        QVERIFY(list);
        // Competition 1 is the club's current competition and is open for entries.
        QCOMPARE(GlobalVars::CurCompetId, 1);
        QVERIFY(list->btnAthleteAdd->isEnabled());

        // Closes competition 1 from the desk (status 2); the club only sees it after openSparring
        // reloads its list.
        deskSetStatus(1, 2);
        // Until the club loads its list again it still shows what it had; then the buttons go.
        list = openSparring();
        QVERIFY(list);
        QCOMPARE(GlobalVars::CurCompetStatus, 2);
        for (QPushButton *b : {list->btnAthleteAdd, list->btnAthleteEdit, list->btnAthleteDel})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        // Calling the handler directly, bypassing the disabled button, still refuses with the
        // closed-competition message.
        list->btnAthleteAddClick();
        QCOMPARE(rec.lastText(), QStringLiteral("접수마감된 대회자료는 추가/수정 작업을 할 수 없습니다."));

        // Reopens competition 1 (status 1), which the later tests need to add entries.
        deskSetStatus(1, 1);
        list = openSparring();
        QVERIFY(list->btnAthleteAdd->isEnabled());
    }

    void feeChangeReachesANewEntry()
    {
        DESK_TAB(w, "fmDeskCompetitions");
        NAMED(gridCompet, ResultGrid, w, "gridCompet");
        NAMED(gridKind, ResultGrid, w, "gridKind");
        NAMED(btnKindEdit, QPushButton, w, "btnKindEdit");
        // Competition 1 and the category 중등부 남자 are selected, the category clientAddsEntry uses
        // for its entries.
        QVERIFY(gridCompet->locate(QStringLiteral("ID"), 1));
        QVERIFY(gridKind->locate(QStringLiteral("K_NAME"), QStringLiteral("중등부 남자")));
        bool edited = false;
        // The zero-delay timer fills the edit dialog the click opens; `edited` shows the lambda
        // actually ran, since a missing dialog would fail only inside it.
        QTimer::singleShot(0, w, [w, &edited] {
            auto *dlg = w->findChild<QDialog *>(QStringLiteral("fmDeskKindEdit"));
            QVERIFY(dlg);
            NAMED(edtPrice, QSpinBox, dlg, "edtPrice");
            NAMED(btnOk, QPushButton, dlg, "btnOk");
            QCOMPARE(edtPrice->value(), 50000);
            edtPrice->setValue(65000);
            btnOk->click();
            edited = true;
        });
        QTest::mouseClick(btnKindEdit, Qt::LeftButton);
        QVERIFY(edited);
        // The stored value is 65000 while the grid displays it with a thousands separator as
        // "65,000".
        QCOMPARE(gridKind->focusedValue(QStringLiteral("UPRICE")).toDouble(), 65000.0);
        QCOMPARE(gridKind->displayText(gridKind->focusedRow(), QStringLiteral("gridKindUPRICE")),
                 QStringLiteral("65,000"));

        MessageService::Recorder rec;
        QVERIFY(clientLogin(demo::kApproved));
        clientStart();
        TfmAthletes *list = openSparring();
        QVERIFY(list);
        // A new entry takes the fee in force when it is made: 65,000 here.
        clientAddsEntry(list, QStringLiteral("새선수"), QStringLiteral("120101312345"));
        QCOMPARE(list->gridAthlete->focusedValue(QStringLiteral("A_NAME")).toString(),
                 QStringLiteral("새선수"));
        QCOMPARE(list->gridAthlete->focusedValue(QStringLiteral("A_PRICE")).toDouble(), 65000.0);
        // The entries made before keep the fee they were made with.
        QVERIFY(list->gridAthlete->locate(QStringLiteral("A_NAME"), QStringLiteral("정우진")));
        QCOMPARE(list->gridAthlete->focusedValue(QStringLiteral("A_PRICE")).toDouble(), 50000.0);
        // The total includes the new entry's 65,000, so 150,000 of it comes from the entries made
        // before the change.
        QCOMPARE(list->feeBox->pnlTotal->text(), QStringLiteral("215,000원"));
    }

    void clubPaidShowsInItsList()
    {
        MessageService::Recorder rec;
        DESK_TAB(w, "fmDeskEntries");
        NAMED(btnRefresh, QPushButton, w, "btnRefresh");
        NAMED(cbCompet, QComboBox, w, "cbCompet");
        NAMED(gridClub, ResultGrid, w, "gridClub");
        NAMED(btnPayClub, QPushButton, w, "btnPayClub");
        // Refresh first, then select competition 1; activated is emitted by hand because
        // setCurrentIndex alone does not emit it.
        QTest::mouseClick(btnRefresh, Qt::LeftButton);
        cbCompet->setCurrentIndex(cbCompet->findData(1));
        emit cbCompet->activated(cbCompet->currentIndex());
        // Paying the club asks for confirmation, answered Yes; afterwards its unpaid sum is 0 and
        // its paid sum positive.
        QVERIFY(gridClub->locate(QStringLiteral("CLUB_KEY"), QStringLiteral("S3"))); // 한강중학교
        rec.answers << QMessageBox::Yes;
        QTest::mouseClick(btnPayClub, Qt::LeftButton);
        QCOMPARE(gridClub->focusedValue(QStringLiteral("UNPAID")).toDouble(), 0.0);
        QVERIFY(gridClub->focusedValue(QStringLiteral("PAID")).toDouble() > 0);

        QVERIFY(clientLogin(demo::kApproved));
        clientStart();
        TfmAthletes *list = openSparring();
        QVERIFY(list);
        // The approved official's first school is the one the club's list opens on; every one of
        // its entries now reads paid (1), shown as "승인".
        QCOMPARE(GlobalVars::CurSchoolId, 3);
        QVERIFY(list->gridAthlete->rowCount() >= 3);
        for (int r = 0; r < list->gridAthlete->rowCount(); ++r) {
            QCOMPARE(list->gridAthlete->value(r, QStringLiteral("A_PAYED")).toInt(), 1);
            QCOMPARE(list->gridAthlete->displayText(r, QStringLiteral("gridAthleteA_PAYED")),
                     QStringLiteral("승인"));
        }
        // The official's other school was not part of it.
        list->gridSchool->focusRow(1);
        testsession::settle(*list);
        QCOMPARE(GlobalVars::CurSchoolId, 5);
        QCOMPARE(list->gridAthlete->rowCount(), 1);
        QCOMPARE(list->gridAthlete->value(0, QStringLiteral("A_PAYED")).toInt(), 0);
    }

    void detailsReachThePrintedConfirmation()
    {
        MessageService::Recorder rec;
        // Nothing entered yet: the club's fee box says so instead of showing placeholders.
        QVERIFY(clientLogin(demo::kApproved));
        clientStart();
        TfmAthletes *list = openSparring();
        QVERIFY(list);
        // Before any details are saved, the fee box shows the association's "not entered" text.
        QCOMPARE(list->feeBox->lbl3->text(), AssociationInfo::accountsNotEnteredText());
        clientStop();

        // The desk enters the details and a seal of its own.
        QImage seal(200, 200, QImage::Format_RGB32);
        seal.fill(Qt::white);
        QPainter(&seal).fillRect(20, 20, 160, 160, QColor(0, 0, 200));
        const QString sealFile = m_dir.filePath(QStringLiteral("seal.png"));
        QVERIFY(seal.save(sealFile));
        DESK_TAB(a, "fmDeskAssociation");
        // Object names of the association tab's line edits paired with the text typed into each.
        const std::pair<const char *, const char *> entered[] = {
            {"edtName", "새빛태권도협회"},
            {"edtAddress1", "서울특별시 중구 세종대로 110"},
            {"edtAddress2", "새빛회관 2층"},
            {"edtTelephone", "02-555-0199"},
            {"edtSparringAccount", "국민은행 123456-01-234567"},
            {"edtPumsaeAccount", "농협 301-0123-4567-89"},
            {"edtAccountHolder", "새빛태권도협회"},
            {"edtSupportContact", "문의: 사무국 02-555-0100"},
        };
        for (const auto &[name, text] : entered) {
            auto *edit = a->findChild<QLineEdit *>(QLatin1String(name));
            QVERIFY2(edit, name);
            edit->setText(QString::fromUtf8(text));
        }
        NAMED(btnSealPick, QPushButton, a, "btnSealPick");
        NAMED(btnSave, QPushButton, a, "btnSave");
        // The queued file is what the seal picker receives, so the pick needs no file dialog.
        rec.files << sealFile;
        QTest::mouseClick(btnSealPick, Qt::LeftButton);
        QTest::mouseClick(btnSave, Qt::LeftButton);
        QVERIFY2(rec.lastText().startsWith(QStringLiteral("협회 정보를 저장했습니다")),
                 qPrintable(rec.lastText()));

        // The club's next login reads them: fee box, then the confirmation through its print path.
        QVERIFY(clientLogin(demo::kApproved));
        clientStart();
        list = openSparring();
        QVERIFY(list);
        // The club's next login shows both account lines in the fee box and the support contact in
        // Label1.
        QVERIFY(list->feeBox->lbl3->text().contains(QStringLiteral("국민은행 123456-01-234567")));
        QVERIFY(list->feeBox->lbl3->text().contains(QStringLiteral("농협 301-0123-4567-89")));
        QCOMPARE(list->feeBox->Label1->text(), QStringLiteral("문의: 사무국 02-555-0100"));
        // Printing opens a ReportPreview under the club's main window; exportPdf writes to the
        // path queued in rec.files.
        QTest::mouseClick(list->btnPrint, Qt::LeftButton);
        auto *preview = m_main->findChild<ReportPreview *>();
        QVERIFY(preview);
        const QString pdf = m_dir.filePath(QStringLiteral("confirmation.pdf"));
        rec.files << pdf;
        QVERIFY(preview->exportPdf());
        // Spaces are removed because -layout pads the text; that is why the two address lines are
        // checked joined, as "서울특별시중구세종대로110새빛회관2층".
        const QString text = pdfText(pdf).remove(QLatin1Char(' '));
        for (const char *printed : {"새빛태권도협회장", "국민은행123456-01-234567", "예금주:새빛태권도협회",
                                    "서울특별시중구세종대로110새빛회관2층", "전화:02-555-0199"})
            QVERIFY2(text.contains(QString::fromUtf8(printed)), printed);
        // The placeholder text must be gone from the printed confirmation once real details exist.
        QVERIFY(!text.contains(QStringLiteral("설정에서지정")));
        // The seal printed is the association's (blue), not the program's own (red).
        const QImage printedSeal = preview->document().layout().footer.items.at(1).picture;
        const QColor centre = printedSeal.pixelColor(printedSeal.width() / 2, printedSeal.height() / 2);
        QVERIFY(centre.blue() > 150 && centre.red() < 80);
    }

    void arrivedEntriesExportWithTheirTotals()
    {
        MessageService::Recorder rec;
        DESK_TAB(w, "fmDeskEntries");
        NAMED(btnRefresh, QPushButton, w, "btnRefresh");
        NAMED(cbCompet, QComboBox, w, "cbCompet");
        NAMED(gridEntry, ResultGrid, w, "gridEntry");
        NAMED(btnExportEntries, QPushButton, w, "btnExportEntries");
        NAMED(btnExportTotals, QPushButton, w, "btnExportTotals");
        QTest::mouseClick(btnRefresh, Qt::LeftButton);
        cbCompet->setCurrentIndex(cbCompet->findData(1));
        emit cbCompet->activated(cbCompet->currentIndex());
        // The desk's entry count for competition 1 before the club adds one.
        const int before = gridEntry->rowCount();

        // A club's entry arrives; the desk sees it at its next refresh.
        QVERIFY(clientLogin(demo::kApproved));
        clientStart();
        TfmAthletes *list = openSparring();
        QVERIFY(list);
        // The club is stopped before the desk refreshes, so the count compared below is the desk's
        // view of the server.
        clientAddsEntry(list, QStringLiteral("도착선수"), QStringLiteral("120303312345"));
        clientStop();
        QTest::mouseClick(btnRefresh, Qt::LeftButton);
        QCOMPARE(gridEntry->rowCount(), before + 1);
        QVERIFY(gridEntry->locate(QStringLiteral("A_NAME"), QStringLiteral("도착선수")));

        // What the server holds for the competition: "name|club|fee|paid" per entry, the sums.
        const QStringList stored = adminRows(QStringLiteral(
            "SELECT A.A_NAME || '|' || S.S_NAME || '|' || CAST(A.A_PRICE AS INTEGER) || '|' || A.A_PAYED "
            "FROM APPLIED_ATHLETE A JOIN SCHOOL_MEMBER S ON S.ID = A.SCHOOL_ID WHERE A.COMPET_ID = 1 "
            "UNION ALL SELECT P.A_NAME || '|' || C.CENTER_NAME || '|' || CAST(P.A_PRICE AS INTEGER) || "
            "'|' || P.A_PAYED FROM APPLIED_ATHLETE2 P JOIN REGISTED_CENTER C ON C.ID = P.SCHOOL_ID "
            "WHERE P.COMPET_ID = 1"));
        // One more stored row than the desk showed before means the desk's grid covers both
        // tables.
        QCOMPARE(stored.size(), before + 1);
        // 65000 is the fee set in feeChangeReachesANewEntry, and 0 means unpaid.
        QVERIFY(stored.contains(QStringLiteral("도착선수|한강중학교|65000|0")));
        // Sums every fee into total and only the fees of rows with paid flag 1 into paid; the new
        // row adds 65000 to total and nothing to paid.
        double total = 0, paid = 0;
        for (const QString &e : stored) {
            const QStringList f = e.split(u'|');
            total += f[2].toDouble();
            paid += f[3] == QStringLiteral("1") ? f[2].toDouble() : 0;
        }
        // paid is positive from clubPaidShowsInItsList; it stays below total because unpaid
        // entries such as this one remain.
        QVERIFY(paid > 0 && paid < total);

        // The queued name decides where the export is written; the same button writes CSV further
        // down when given a .csv name.
        const QString xlsx = m_dir.filePath(QStringLiteral("server-entries.xlsx"));
        rec.files << xlsx;
        QTest::mouseClick(btnExportEntries, Qt::LeftButton);
        QVERIFY2(QFile::exists(xlsx), qPrintable(rec.lastText()));
        QCOMPARE(rec.lastText(), QStringLiteral("%1건을 저장했습니다.\n%2").arg(stored.size()).arg(xlsx));
        const QMap<QString, sheets::Rows> book = sheets::readXlsx(xlsx);
        const sheets::Rows entries = book.value(QStringLiteral("참가선수"));
        // The entry sheet reduces to the same sorted keys as the server rows, and its last row is
        // a "합계" row whose last column holds the total.
        QCOMPARE(sheets::entryKeys(entries), stored);
        QCOMPARE(entries.last().first(), QStringLiteral("합계"));
        QCOMPARE(entries.last().last().toDouble(), total);
        const sheets::Rows clubs = book.value(QStringLiteral("클럽별 합계"));
        QVERIFY(!clubs.isEmpty());
        // The club sheet's last row, from its third column, holds the entry count, total, paid and
        // unpaid, all as whole numbers.
        QCOMPARE(clubs.last().mid(2),
                 QStringList({QString::number(stored.size()), QString::number(qint64(total)),
                              QString::number(qint64(paid)), QString::number(qint64(total - paid))}));

        const QString csv = m_dir.filePath(QStringLiteral("server-totals.csv"));
        rec.files << csv;
        // The totals CSV starts with a BOM and holds exactly the club sheet's rows.
        QTest::mouseClick(btnExportTotals, Qt::LeftButton);
        const sheets::Csv totals = sheets::readCsv(csv);
        QVERIFY(totals.bom);
        QCOMPARE(totals.rows, clubs);
        const QString entriesCsv = m_dir.filePath(QStringLiteral("server-entries.csv"));
        rec.files << entriesCsv;
        // The entries CSV carries the same keys and total as the spreadsheet, also with a BOM.
        QTest::mouseClick(btnExportEntries, Qt::LeftButton);
        const sheets::Csv entriesText = sheets::readCsv(entriesCsv);
        QVERIFY(entriesText.bom);
        QCOMPARE(sheets::entryKeys(entriesText.rows), stored);
        QCOMPARE(entriesText.rows.last().last().toDouble(), total);
    }

    // Through the service a club, even logged in, reaches none of the desk's procedures; the
    // server's own guard refuses them to the clients' database login as well.
    void clubIsRefusedEveryDeskProcedure()
    {
        // Two routes for a club: through the service with an approved official's binding, and
        // straight to the database with the clients' login.
        data::Connection club;
        club.setSettings(m_server->client());
        club.setBinding(demo::binding(demo::kApproved));
        data::Connection direct;
        direct.setSettings(m_server->directClient());
        int checked = 0;
        // Only DESK_ procedures are checked; each must throw on both connections, and a call that
        // returns fails the test.
        for (const data::ProcDef &def : desk::deskCatalogue()) {
            const QString name = QLatin1String(def.name);
            if (!name.startsWith(QLatin1String("DESK_")))
                continue;
            ++checked;
            for (data::Connection *c : {&club, &direct}) {
                try {
                    c->call(def, {});
                    QFAIL(qPrintable(name + QStringLiteral(" ran for a club")));
                } catch (const data::DbError &e) {
                    // Each refusal must be of kind Refused, not any other database error, and
                    // carry a message.
                    QVERIFY2(e.kind() == data::DbError::Kind::Refused,
                             qPrintable(name + QLatin1Char(' ') + e.detail()));
                    QVERIFY(!e.message().isEmpty());
                }
            }
        }
        // Every desk procedure the server has is among them.
        QString names;
        // The server's own count of DESK_ procedures; its last whitespace-separated token is the
        // number, and it must equal the catalogue's, so none escapes the check.
        QVERIFY(m_server->isql(QStringLiteral("SYSDBA"), qEnvironmentVariable("VORN_SYSDBA_PASSWORD"),
                               QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME "
                                              "STARTING WITH 'DESK_';\n"),
                               &names));
        QCOMPARE(checked, names.simplified().split(u' ').last().toInt());
        QVERIFY(checked > 0);
        // The staff's session runs them, and the clients' one lookup stays open to the club.
        QVERIFY(!m_staff->call(desk::deskProc("DESK_COMPET_SEL"), {}).rows.isEmpty());
        QVERIFY(club.call(*data::findProc(QStringLiteral("ASSOCIATION_INFO_SEL")), {})
                    .columns.contains(QStringLiteral("A_NAME")));
    }

    // Last: a published version makes the clients that log in afterwards update themselves.
    void publishingReachesTheClients()
    {
        MessageService::Recorder rec;
        // The clients trust only the public key stored under Update/PublicKey; `other` signs the
        // refused attempt.
        const Updater::KeyPair trusted = Updater::GenerateKeyPair(), other = Updater::GenerateKeyPair();
        QSettings().setValue(QStringLiteral("Update/PublicKey"), Updater::ToText(trusted.publicKey));
        // Returns the written path, or an empty string if the file could not be opened or fully
        // written.
        auto writeFile = [this](const char *name, const QByteArray &bytes) {
            const QString path = m_dir.filePath(QLatin1String(name));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                return QString();
            return path;
        };
        const QString trustedKey = writeFile("trusted.key", Updater::ToText(trusted.secretKey).toLatin1());
        const QString otherKey = writeFile("other.key", Updater::ToText(other.secretKey).toLatin1());
        // A small shell script stands as the installer; its bytes are compared with what the
        // clients fetch.
        const QByteArray installerBytes("#!/bin/sh\necho 99.1\n");
        const QString installer = writeFile("vorn-online-99.1-setup.sh", installerBytes);
        QVERIFY(!trustedKey.isEmpty() && !otherKey.isEmpty() && !installer.isEmpty());

        DESK_TAB(w, "fmDeskPublish");
        NAMED(lblPublished, QLabel, w, "lblPublished");
        NAMED(btnKeyFile, QPushButton, w, "btnKeyFile");
        NAMED(btnInstaller, QPushButton, w, "btnInstaller");
        NAMED(edtVersion, QLineEdit, w, "edtVersion");
        NAMED(edtMessage, QLineEdit, w, "edtMessage");
        NAMED(btnPublish, QPushButton, w, "btnPublish");
        const QString shownBefore = lblPublished->text();
        data::Connection client;
        client.setSettings(m_server->client());
        data::StoredProc versionSel(&client, *data::findProc(QStringLiteral("VERSION_MANAGER_SEL")));
        // Read through the clients' own procedure; 99.1 must be new, or the later checks would
        // pass without a publish.
        const QString before = Updater::GetServerVersion(versionSel);
        QVERIFY(before != QStringLiteral("99.1"));

        // Signed with a key the clients do not trust: refused, nothing published.
        rec.files << otherKey << installer;
        QTest::mouseClick(btnKeyFile, Qt::LeftButton);
        QTest::mouseClick(btnInstaller, Qt::LeftButton);
        edtVersion->setText(QStringLiteral("99.1"));
        edtMessage->setText(QStringLiteral("사무국에서 배포"));
        QTest::mouseClick(btnPublish, Qt::LeftButton);
        QVERIFY2(rec.lastText().startsWith(QStringLiteral("배포하지 않았습니다.")),
                 qPrintable(rec.lastText()));
        // The refusal leaves both the desk's label and the server's version unchanged.
        QCOMPARE(lblPublished->text(), shownBefore);
        QCOMPARE(Updater::GetServerVersion(versionSel), before);

        // The trusted key: published, shown, and the clients fetch it with its signature checked.
        rec.clear();
        // Only the key is picked again; the installer, version and message kept from the refused
        // attempt are reused, and the publish confirmation is answered Yes.
        rec.files << trustedKey;
        QTest::mouseClick(btnKeyFile, Qt::LeftButton);
        rec.answers << QMessageBox::Yes;
        QTest::mouseClick(btnPublish, Qt::LeftButton);
        QCOMPARE(rec.lastText(), QStringLiteral("버전 99.1을(를) 배포했습니다."));
        // The label shows the version, then a detail in parentheses, then the message.
        QVERIFY2(lblPublished->text().startsWith(QStringLiteral("배포된 버전: 99.1 (")) &&
                     lblPublished->text().endsWith(QStringLiteral(" - 사무국에서 배포")),
                 qPrintable(lblPublished->text()));
        QCOMPARE(Updater::GetServerVersion(versionSel), QStringLiteral("99.1"));
        data::StoredProc fileSel(&client, *data::findProc(QStringLiteral("UPDATE_FILE_SEL")));
        // The clients' fetch checks the signature against the trusted key and must return exactly
        // the published bytes.
        QCOMPARE(Updater::FetchVerifiedInstaller(fileSel, QStringLiteral("99.1")), installerBytes);
        // Removes the trusted key again, so settings do not carry it beyond this test; a failed
        // check above returns before this line.
        QSettings().remove(QStringLiteral("Update/PublicKey"));
    }
};

VORN_TEST_MAIN(TestDeskServer)
#include "tst_desk_server.moc"
