/*
 * Drives the login window TfmLogin against a test database. The tests check what it shows on
 * opening, which global login values each kind of user gets on success, and which message kind,
 * text and focus it gives for refusals, a bad year, and an unreachable or unconfigured server.
 * They also cover how Enter, Escape, the sign-up button and the named stored procedures behave.
 * initTestCase builds the database once. Before each test, init resets the GlobalVars values,
 * installs a fresh message recorder and opens a new window for the built program; cleanup frees
 * the window and then the recorder. Results are read from the globals, the recorder's list of
 * shown messages, and the window's controls found by object name.
 */
#include "app/GlobalVars.h"
#include "app/WorkWindows.h"
#include "app/uLogin.h"
#include "common/Log.h"
#include "data/Connection.h"
#include "data/StoredProc.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "widgets/MessageService.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <memory>

using namespace GlobalVars;

namespace {

QString programVersion()
{
    // Unlike the first-line read elsewhere, this reads the whole file trimmed, so VERSION is
    // expected to hold a single line. It gives an empty string when the file cannot be opened.
    QFile v(TestDb::sourceDir() + QStringLiteral("/VERSION"));
    return v.open(QIODevice::ReadOnly) ? QString::fromLatin1(v.readAll().trimmed()) : QString();
}

// Stands in for the sign-up dialog: closes itself with the given result as soon as it runs.
class AnsweringDialog : public QDialog
{
public:
    // answer becomes the dialog's result through done().
    AnsweringDialog(QWidget *parent, int answer) : QDialog(parent), m_answer(answer) {}

protected:
    void showEvent(QShowEvent *e) override
    {
        QDialog::showEvent(e);
        // The call is queued, so done runs from the event loop once showing has finished, rather
        // than inside the show event itself.
        QMetaObject::invokeMethod(
            this, [this] { done(m_answer); }, Qt::QueuedConnection);
    }

private:
    int m_answer;
};

} // namespace

class TestLogin : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> db;
    // Held by pointer so that each test can get a fresh window and several tests can replace it
    // with one built from other settings.
    std::unique_ptr<TfmLogin> login;
    std::unique_ptr<MessageService::Recorder> rec;

    // Stops the whole run with the missing control's name, rather than leaving a null pointer for
    // the checks that follow.
    template <typename T> T *child(const char *name) const
    {
        T *w = login->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    QString focusName() const
    {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }
    // Shows a login window for the running build (version equal to the published one).
    void open(const data::ConnectionSettings &settings, const QString &programFile)
    {
        // Waiting for the window to become active makes sure focus checks and key clicks reach it.
        login = std::make_unique<TfmLogin>(settings);
        login->setProgramFile(programFile);
        login->show();
        QVERIFY(QTest::qWaitForWindowActive(login.get()));
    }
    // The radio button chooses the kind of user. The password is typed into the field named
    // edtSearchBirth.
    void type(const char *radio, const QString &name, const QString &password)
    {
        child<QRadioButton>(radio)->setChecked(true);
        child<QLineEdit>("edtSearchName")->setText(name);
        child<QLineEdit>("edtSearchBirth")->setText(password);
    }
    void clickLogin() { QTest::mouseClick(child<QPushButton>("btnLogin"), Qt::LeftButton); }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("VORN_APP_BINARY"))
            QSKIP("VORN_APP_BINARY not set (run through CTest)");
        // One database serves every test.
        db = std::make_unique<TestDb>();
    }
    void init()
    {
        // The globals persist between tests (logins sets LoginMode to 7, for example), so they are
        // reset before each window opens.
        GlobalVars::resetForTests();
        rec = std::make_unique<MessageService::Recorder>();
        open(db->settings(), qEnvironmentVariable("VORN_APP_BINARY"));
    }
    void cleanup()
    {
        login.reset();
        rec.reset();
    }

    void formShow()
    {
        // AppFolder is the program's folder with a trailing slash.
        const QString folder =
            QFileInfo(qEnvironmentVariable("VORN_APP_BINARY")).absolutePath() + QLatin1Char('/');
        QCOMPARE(AppFolder, folder);
        QCOMPARE(AppVersion, programVersion());
        QCOMPARE(child<QLabel>("lblVersion")->text(), QStringLiteral("현재버전:") + programVersion());
        // The registration year field starts at the current year.
        QCOMPARE(child<QLineEdit>("edtRegYear")->text(), QString::number(QDate::currentDate().year()));
        QCOMPARE(child<QStackedWidget>("cxPageControl1")->currentIndex(), 0);
        QCOMPARE(login->windowTitle(), QStringLiteral("온라인 대회접수"));
        QVERIFY(child<QRadioButton>("rbSchool")->isChecked());
        QCOMPARE(child<QLineEdit>("edtSearchBirth")->echoMode(), QLineEdit::Password);
        // This checks the TabFocus bit: the year field can be edited but is left out of the Tab
        // chain.
        QVERIFY(!(child<QLineEdit>("edtRegYear")->focusPolicy() & Qt::TabFocus));
        QVERIFY(child<QPushButton>("btnLogin")->isDefault());
        QCOMPARE(focusName(), QStringLiteral("edtSearchName"));
        // Tab order: name, password, login, sign-up, then the kinds of user.
        const char *order[] = {"edtSearchBirth", "btnLogin", "btnAddUser", "rbSchool"};
        // Each Tab from the current focus, starting at edtSearchName, must land on the next name
        // in the list.
        for (const char *next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(focusName(), QLatin1String(next));
        }
        QVERIFY(rec->shown.isEmpty());
    }

    void programWithoutVersionShowsUpdateNotice()
    {
        login.reset();
        // Opened for the test executable instead of the built program: no version is found, and
        // page 1 of the stacked widget (the update notice) replaces the login page.
        open(db->settings(), QCoreApplication::applicationFilePath());
        QCOMPARE(AppVersion, QString());
        QCOMPARE(child<QLabel>("lblVersion")->text(), QStringLiteral("현재버전:"));
        QCOMPARE(child<QStackedWidget>("cxPageControl1")->currentIndex(), 1);
        QVERIFY(child<QLabel>("lblUpdateMessage")->isVisible());
        // The notice must split into four lines, meaning three newlines.
        QCOMPARE(child<QLabel>("lblUpdateMessage")->text().split(QLatin1Char('\n')).size(), 4);
        QVERIFY(child<QPushButton>("cxButton1")->isVisible());
        QVERIFY(!child<QPushButton>("btnLogin")->isVisible());
    }

    void logins_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("directorId");
        QTest::addColumn<int>("approved");
        QTest::addColumn<int>("centerId");
        QTest::addColumn<QString>("centerName");
        // Mode is 0 for an official and 1 or 2 for the two dojang kinds. Official rows expect a
        // DirectorId and approval flag; dojang rows expect a CenterId and centre name.
        QTest::newRow("approved official") << "rbSchool"
                                           << "김민준"
                                           << "780412" << 0 << 1 << 1 << 0 << "";
        QTest::newRow("unapproved official") << "rbSchool"
                                             << "이서연"
                                             << "850923" << 0 << 2 << 0 << 0 << "";
        QTest::newRow("dojang pumsae") << "rbCenter"
                                       << "박지훈"
                                       << "760215" << 1 << 0 << 0 << 1 << "한마음태권도장";
        QTest::newRow("dojang sparring") << "rbCenter2"
                                         << "최유진"
                                         << "820707" << 2 << 0 << 0 << 2 << "청솔태권도장";
    }
    void logins()
    {
        QFETCH(QString, radio);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(int, mode);
        QFETCH(int, directorId);
        QFETCH(int, approved);
        QFETCH(int, centerId);
        QFETCH(QString, centerName);
        // A start value that only an official login may overwrite.
        LoginMode = 7;
        type(radio.toLatin1().constData(), name, password);
        clickLogin();
        // If a message was shown, its text becomes the failure message.
        QVERIFY2(rec->shown.isEmpty(), qPrintable(rec->lastText()));
        QCOMPARE(login->result(), int(QDialog::Accepted));
        QVERIFY(!login->isVisible());
        QCOMPARE(LoginMode, mode);
        QCOMPARE(LoginName, name);
        QCOMPARE(LoginBirth, password);
        QCOMPARE(DirectorId, directorId);
        QCOMPARE(DirectorApproved, approved);
        QCOMPARE(CenterId, centerId);
        QCOMPARE(CenterName, centerName);
        // An official login fills RegYear, DirectorName and a DirectorJumin that begins with the
        // password. A dojang login leaves those empty and fills CenterOwner instead.
        if (mode == 0) {
            QCOMPARE(RegYear, QDate::currentDate().year());
            QCOMPARE(DirectorName, name);
            QVERIFY(DirectorJumin.startsWith(password));
            QCOMPARE(CenterOwner, QString());
        } else {
            QCOMPARE(RegYear, 0);
            QCOMPARE(DirectorName, QString());
            QCOMPARE(CenterOwner, name);
        }
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("sent");
        // Rows with sent false are refused before any search runs, and focus goes to the empty
        // field. Rows with an empty focus column keep focus on the password field.
        QTest::newRow("no name") << "rbSchool"
                                 << ""
                                 << "780412"
                                 << "이름을 입력하세요."
                                 << "edtSearchName" << false;
        QTest::newRow("no password") << "rbCenter"
                                     << "박지훈"
                                     << ""
                                     << "비밀번호를 입력하세요."
                                     << "edtSearchBirth" << false;
        QTest::newRow("unknown official") << "rbSchool"
                                          << "김민준"
                                          << "111111"
                                          << "등록된 자료가 없습니다. 임원등록을 하세요."
                                          << "" << true;
        // The same name and password that succeed in logins are refused once refusals sets the
        // year field to 2025.
        QTest::newRow("official of another year") << "rbSchool"
                                                  << "김민준"
                                                  << "780412"
                                                  << "등록된 자료가 없습니다. 임원등록을 하세요."
                                                  << "" << true;
        QTest::newRow("unknown dojang") << "rbCenter2"
                                        << "김민준"
                                        << "780412"
                                        << "등록된 도장(체육관) 자료가 없습니다. 도장등록 요청을 하세요."
                                        << "" << true;
    }
    void refusals()
    {
        QFETCH(QString, radio);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(bool, sent);
        // The data tag is compared as bytes to pick out the one row that needs a different year.
        if (QByteArray(QTest::currentDataTag()) == "official of another year")
            child<QLineEdit>("edtRegYear")->setText(QStringLiteral("2025"));
        type(radio.toLatin1().constData(), name, password);
        // Focus is put on the password field before the key press, so refusals that do not move
        // focus leave it there.
        child<QLineEdit>("edtSearchBirth")->setFocus();
        if (focus.isEmpty())
            focus = QStringLiteral("edtSearchBirth");
        // Ctrl+Enter in a field presses "로그인".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        // Exactly one message is shown, with exactly the row's text, and it must be of the
        // information kind.
        QCOMPARE(rec->texts(), QStringList{message});
        QCOMPARE(rec->shown.first().kind, MessageService::Kind::Information);
        QCOMPARE(focusName(), focus);
        QVERIFY(login->isVisible());
        QCOMPARE(login->result(), int(QDialog::Rejected));
        QCOMPARE(child<QLineEdit>("edtSearchName")->text(), name);
        QCOMPARE(child<QLineEdit>("edtSearchBirth")->text(), password);
        // A search counts as sent when either search procedure was left open.
        const bool anySent = login->proc(QStringLiteral("REGISTED_DIRECTOR_SEL_SEARCH2")).isOpen() ||
                             login->proc(QStringLiteral("REGISTED_CENTER_SEL_SEARCH")).isOpen();
        QCOMPARE(anySent, sent);
        // LoginName is set only once a search has been sent; refusals for empty fields leave it
        // empty.
        QCOMPARE(LoginName, sent ? name : QString());
        // The IDs and mode keep the values from the reset in init.
        QCOMPARE(LoginMode, 0);
        QCOMPARE(DirectorId, 0);
        QCOMPARE(CenterId, 0);
    }

    void yearNotANumber()
    {
        // Even for a dojang, which does not send the year.
        child<QLineEdit>("edtRegYear")->setText(QStringLiteral("2O26"));
        type("rbCenter", QStringLiteral("박지훈"), QStringLiteral("760215"));
        clickLogin();
        QCOMPARE(rec->shown.size(), 1);
        QCOMPARE(rec->shown.first().kind, MessageService::Kind::Error);
        QVERIFY2(rec->lastText().contains(QStringLiteral("등록년도")), qPrintable(rec->lastText()));
        QVERIFY(login->isVisible());
        QCOMPARE(LoginName, QString());
        // The dojang search is never run, because the year is checked first.
        QVERIFY(!login->proc(QStringLiteral("REGISTED_CENTER_SEL_SEARCH")).isOpen());
    }

    void enterMovesThroughTheFields()
    {
        child<QLineEdit>("edtSearchName")->setText(QStringLiteral("김민준"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(focusName(), QStringLiteral("edtSearchBirth"));
        // Seven digits typed, six kept ("7804129" becomes "780412"), so the password field holds
        // at most six characters.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7804129"));
        QCOMPARE(child<QLineEdit>("edtSearchBirth")->text(), QStringLiteral("780412"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(focusName(), QStringLiteral("btnLogin"));
        QVERIFY(login->isVisible());
        // Enter on the focused button presses it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(login->result(), int(QDialog::Accepted));
        // DirectorId 1 is the approved official from the logins data.
        QCOMPARE(DirectorId, 1);
    }

    void serverUnreachableThenBack()
    {
        // A copy of the working settings with server, port and database pointed at nothing, so the
        // error text must name the host and port.
        data::ConnectionSettings away = db->settings();
        away.server = QStringLiteral("127.0.0.1");
        away.port = 3059;
        away.database = QStringLiteral("/nonexistent/vornmain.fdb");
        login->connection()->setSettings(away);
        type("rbSchool", QStringLiteral("김민준"), QStringLiteral("780412"));
        clickLogin();
        QCOMPARE(rec->shown.size(), 1);
        QCOMPARE(rec->shown.first().kind, MessageService::Kind::Error);
        QVERIFY2(rec->lastText().contains(QStringLiteral("127.0.0.1:3059")), qPrintable(rec->lastText()));
        QVERIFY(login->isVisible());
        QCOMPARE(LoginMode, 0);
        QCOMPARE(DirectorId, 0);

        // The working settings are restored on the same connection. The typed fields are still
        // there, so the same click now logs in.
        login->connection()->setSettings(db->settings());
        rec->clear();
        clickLogin();
        QVERIFY2(rec->shown.isEmpty(), qPrintable(rec->lastText()));
        QCOMPARE(login->result(), int(QDialog::Accepted));
        QCOMPARE(DirectorId, 1);
    }

    // The server cannot be reached when the program starts: the login window shows as always
    // (its own size, centred) and only then a Korean message; the engine's text goes to the log.
    void serverUnreachableAtStart()
    {
        const QSize normal = login->size(); // the window of a normal start (init)
        login.reset();
        rec->clear();
        QTemporaryDir logDir;
        Log::setFile(logDir.filePath(QStringLiteral("vorn.log")));
        data::ConnectionSettings away = db->settings();
        away.server = QStringLiteral("127.0.0.1");
        away.port = 3059;
        // A password is set so that this test reaches the unreachable server, not the
        // missing-password message of serverWithoutPasswordIsToldInKorean.
        away.password = QStringLiteral("configured");
        away.database = QStringLiteral("/nonexistent/vornmain.fdb");
        login = std::make_unique<TfmLogin>(away);
        login->setProgramFile(qEnvironmentVariable("VORN_APP_BINARY"));
        login->show();

        QVERIFY(login->isVisible());
        QVERIFY2(rec->shown.isEmpty(), qPrintable(rec->lastText())); // nothing said before it shows
        QCOMPARE(login->size(), normal);
        // The window's centre may differ from the screen's available centre by at most 2 pixels in
        // each direction, to allow for rounding.
        const QPoint offCentre = login->geometry().center() - login->screen()->availableGeometry().center();
        QVERIFY2(qAbs(offCentre.x()) <= 2 && qAbs(offCentre.y()) <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));

        // QTRY_COMPARE waits, because the message comes after the window is already showing.
        QTRY_COMPARE(rec->shown.size(), 1);
        QCOMPARE(rec->shown.first().kind, MessageService::Kind::Error);
        QCOMPARE(rec->lastText(),
                 QStringLiteral("데이터베이스 서버에 연결할 수 없습니다. 인터넷 연결을 확인한 후 다시 "
                                "로그인하세요. 계속 연결되지 않으면 협회 사무국에 문의하세요."));
        QCOMPARE(login->size(), normal);
        // After the message the window stays on the login page, with focus on the name field, at
        // its normal size.
        QCOMPARE(child<QStackedWidget>("cxPageControl1")->currentIndex(), 0);
        QCOMPARE(focusName(), QStringLiteral("edtSearchName"));
        QFile log(Log::filePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        // The host and port appear in the log even though the user's message does not show them.
        QVERIFY2(logged.contains(QStringLiteral("127.0.0.1:3059")), qPrintable(logged));
        Log::setFile({});
    }

    // A deployment that names a server but left out the client login's password is told what is
    // missing and whom to ask; no built-in password is tried.
    void serverWithoutPasswordIsToldInKorean()
    {
        login.reset();
        rec->clear();
        data::ConnectionSettings s = db->settings();
        s.server = QStringLiteral("127.0.0.1");
        s.database = QStringLiteral("/srv/vornmain.fdb");
        // Clearing the password while a server is named is what triggers the message checked
        // below.
        s.password.clear();
        login = std::make_unique<TfmLogin>(s);
        login->setProgramFile(qEnvironmentVariable("VORN_APP_BINARY"));
        login->show();
        QTRY_COMPARE(rec->shown.size(), 1);
        QVERIFY2(rec->lastText().contains(QStringLiteral("비밀번호가 설정되어 있지 않습니다")),
                 qPrintable(rec->lastText()));
        QVERIFY(rec->lastText().contains(QStringLiteral("협회 사무국에 문의")));
        // The message must include the path of the system settings file.
        QVERIFY(rec->lastText().contains(data::ConnectionSettings::systemSettingsFile()));
    }

    // Escape does not end the program; the close box does (see cancelEndsWithoutDataModule).
    void escapeKeepsTheWindow()
    {
        // Escape in each of these four controls leaves the window open.
        for (const char *field : {"edtSearchName", "edtSearchBirth", "btnLogin", "rbSchool"}) {
            child<QWidget>(field)->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY2(login->isVisible(), field);
            // Rejected is the result before anything closes the window, so it shows that Escape
            // did not finish the dialog.
            QCOMPARE(login->result(), int(QDialog::Rejected)); // not closed: still the start value
        }
        // Escape sent to the window itself is also ignored.
        QTest::keyClick(login.get(), Qt::Key_Escape);
        QVERIFY(login->isVisible());
        QVERIFY(rec->shown.isEmpty());
        login->close();
        QVERIFY(!login->isVisible());
    }

    void loginConnection()
    {
        // The embedded demo database is let go between calls (on a server it stays attached).
        QCOMPARE(login->connection()->mode(), data::Connection::Mode::Disconnected);
        QCOMPARE(login->connection()->objectName(), QStringLiteral("UniConnectServer"));
        // Each of the four procedures is named after itself and uses the window's own connection.
        for (const char *name : {"REGISTED_DIRECTOR_SEL_SEARCH2", "REGISTED_CENTER_SEL_SEARCH",
                                 "VERSION_MANAGER_SEL", "UPDATE_FILE_SEL"}) {
            data::StoredProc &p = login->proc(QLatin1String(name));
            QCOMPARE(p.objectName(), QLatin1String(name));
            QCOMPARE(p.connection(), login->connection());
        }
        // The global fmLogin points at the open window.
        QCOMPARE(fmLogin, login.get());
        // Disconnected between calls.
        QVERIFY(!login->connection()->isConnected());
    }

    void signUp_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("signed up") << int(QDialog::Accepted);
        QTest::newRow("cancelled") << int(QDialog::Rejected);
    }
    void signUp()
    {
        QFETCH(int, answer);
        // Maps the name TfmLoginUserEdit to an AnsweringDialog factory, so the click below gets
        // the row's answer without any user input.
        RegisterWindowClass(QStringLiteral("TfmLoginUserEdit"), [answer](QWidget *parent) -> QWidget * {
            return new AnsweringDialog(parent, answer);
        });
        QTest::mouseClick(child<QPushButton>("btnAddUser"), Qt::LeftButton);
        QCOMPARE(login->result(), answer);
        // An accepted sign-up finishes the login window with that result and hides it. A cancelled
        // one leaves the window open.
        QCOMPARE(login->isVisible(), answer != QDialog::Accepted);
        // Freed on both paths.
        QCOMPARE(login->findChildren<QDialog *>().size(), 0);
        // Signing up does not change LoginMode from its reset value.
        QCOMPARE(LoginMode, 0);
    }
};

VORN_TEST_MAIN(TestLogin)
#include "tst_login.moc"
