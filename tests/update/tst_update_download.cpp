// The login window's update: notice, download, verification, start of the installer and end
// of the program, against a fresh database.

#include "app/GlobalVars.h"
#include "app/Updater.h"
#include "app/uLogin.h"
#include "data/Connection.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "widgets/MessageService.h"

#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace GlobalVars;

namespace {

const QString kVersion = QStringLiteral("1.0.0.10");

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Publishes under a file key other than the one the client asks for: a version without
// an installer row.
void publishUnderOtherFileId(data::Connection &conn, const QString &version)
{
    const data::ProcDef &def = data::updatePublish();
    conn.call(def, {1, version, QVariant(), QStringLiteral("2"), QByteArray("x"), QStringLiteral("")});
}

} // namespace

class TestUpdateDownload : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;    // the program folder of each case
    QTemporaryDir m_elsewhere; // where the installer leaves its marker
    Updater::KeyPair m_key;
    int m_ended = 0;

    // A small installer: a script that leaves a marker file with its arguments where the test
    // can see it, and takes the job.
    QByteArray installerScript() const
    {
        return QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(marker()).toUtf8();
    }
    QString marker() const { return m_elsewhere.filePath(QStringLiteral("installed.marker")); }
    QString installerPath() const { return m_folder.filePath(Updater::kInstallerFileName); }

    // Shows the login window over the database, from a program file without version.
    std::unique_ptr<TfmLogin> showLogin(const TestDb &db)
    {
        auto login = std::make_unique<TfmLogin>(db.settings());
        login->setProgramFile(m_folder.filePath(QStringLiteral("vorn-online")));
        login->show();
        // Its version check runs once it has shown.
        QCoreApplication::sendPostedEvents(login.get(), QEvent::MetaCall);
        return login;
    }

    QStackedWidget *pages(TfmLogin &login)
    {
        return login.findChild<QStackedWidget *>(QStringLiteral("cxPageControl1"));
    }

    void clickDownload(TfmLogin &login)
    {
        auto *button = login.findChild<QPushButton *>(QStringLiteral("cxButton1"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("다운로드"));
        QTest::mouseClick(button, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        // A settings file of its own: test programs run in parallel and share the default one.
        QCoreApplication::setApplicationName(QStringLiteral("vorn-online-") +
                                             QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        m_key = Updater::GenerateKeyPair();
        Updater::setEndProgramAction([this] { ++m_ended; });
    }

    void init()
    {
        QVERIFY(m_folder.isValid());
        QDir(m_folder.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_folder.path()));
        QFile::remove(marker());
        QSettings().setValue(QStringLiteral("Update/PublicKey"), Updater::ToText(m_key.publicKey));
        m_ended = 0;
    }

    void cleanup()
    {
        QSettings().remove(QStringLiteral("Update/PublicKey"));
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    void cleanupTestCase() { Updater::setEndProgramAction({}); }

    // Publishes an installer signed with the trusted key.
    void publish(const TestDb &db, const QByteArray &installer)
    {
        data::Connection conn;
        conn.setSettings(db.staffSettings());
        conn.setMode(data::Connection::Mode::Disconnected);
        Updater::PublishUpdate(conn, kVersion, installer,
                               Updater::SignInstaller(installer, kVersion, m_key.secretKey));
    }

    void noticeOnlyForANewerVersion()
    {
        TestDb db(false);
        {
            auto login = showLogin(db);
            QCOMPARE(pages(*login)->currentIndex(), 0); // nothing published
        }
        data::Connection conn;
        conn.setSettings(db.staffSettings());
        conn.setMode(data::Connection::Mode::Disconnected);
        Updater::PublishUpdate(conn, kVersion, installerScript(),
                               Updater::SignInstaller(installerScript(), kVersion, m_key.secretKey));
        auto login = showLogin(db);
        QCOMPARE(pages(*login)->currentIndex(), 1); // a program file without version: any version is newer
        QVERIFY(login->findChild<QLabel *>(QStringLiteral("lblUpdateMessage"))
                    ->text()
                    .contains(QStringLiteral("업데이트 버전이 있습니다.")));
    }

    void signedInstallerIsSavedStartedAndEndsTheProgram()
    {
        TestDb db(false);
        publish(db, installerScript());
        // An installer from an earlier update is replaced.
        QFile old(installerPath());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(
            "old installer, longer than the new one ......................................................");
        old.close();

        MessageService::Recorder rec;
        auto login = showLogin(db);
        QCOMPARE(pages(*login)->currentIndex(), 1);
        QCOMPARE(login->findChild<QLabel *>(QStringLiteral("lblUpdateVersion"))->text(),
                 QStringLiteral("새버전: ") + kVersion);
        clickDownload(*login);

        QCOMPARE(pages(*login)->currentIndex(), 2);
        QCOMPARE(readAll(installerPath()), installerScript());
        // Saved under an executable's name, executable by its owner alone, and run directly.
        QVERIFY(!Updater::kInstallerFileName.endsWith(QStringLiteral(".exe")));
        QCOMPARE(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{Updater::kInstallerFileName});
        QCOMPARE(QFileInfo(installerPath()).permissions() &
                     (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(rec.texts(),
                 QStringList{QStringLiteral("온라인등록 파일 다운로드가 완료되었습니다.\n"
                                            "업데이트 프로그램을 자동으로 설치합니다.\n"
                                            "설치가 완료되면 새버전의 프로그램을 다시 실행합니다.")});
        // The installer ran with the installation to replace and the process to wait for.
        QCOMPARE(readAll(marker()), QStringLiteral("--prefix %1 --wait-pid %2 --start\n")
                                        .arg(QDir(m_folder.path()).absolutePath())
                                        .arg(QCoreApplication::applicationPid())
                                        .toUtf8());
        QCOMPARE(m_ended, 1); // the walk found this program and ended it
        QCOMPARE(QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape()
                                                   : Qt::ArrowCursor,
                 Qt::WaitCursor);
    }

    // The program stays usable: the user reads why, the notice comes back for another try.
    void installerThatCannotStart_data()
    {
        QTest::addColumn<QByteArray>("installer");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("cannot be run")
            << QByteArray("#!/nonexistent/interpreter\n")
            << QStringList{QStringLiteral("업데이트 프로그램을 실행할 수 없습니다.")};
        QTest::newRow("refuses the job")
            << QByteArray("#!/bin/sh\necho '설치 폴더에 쓸 수 없습니다: /x' >&2\nexit 1\n")
            << QStringList{QStringLiteral("업데이트 프로그램이 설치를 시작하지 못했습니다."),
                           QStringLiteral("설치 폴더에 쓸 수 없습니다: /x")};
    }

    void installerThatCannotStart()
    {
        QFETCH(QByteArray, installer);
        QFETCH(QStringList, said);
        TestDb db(false);
        publish(db, installer);
        MessageService::Recorder rec;
        auto login = showLogin(db);
        clickDownload(*login);

        QCOMPARE(rec.shown.size(), 2); // download complete, then why the installer did not start
        for (const QString &part : said)
            QVERIFY2(rec.lastText().contains(part), qPrintable(rec.lastText()));
        QVERIFY(rec.lastText().contains(installerPath()));
        QCOMPARE(m_ended, 0);
        QCOMPARE(pages(*login)->currentIndex(), 1);
        QVERIFY(login->findChild<QPushButton *>(QStringLiteral("cxButton1"))->isEnabled());
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void unverifiedUpdateIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        const QString bad = QStringLiteral("업데이트 파일의 서명을 확인할 수 없어 설치하지 않았습니다.");
        const QString none = QStringLiteral("서버에 업데이트 파일이 없어 업데이트를 확인할 수 없습니다.");
        QTest::newRow("tampered installer") << "tampered" << bad;
        QTest::newRow("signed with another key") << "wrong key" << bad;
        QTest::newRow("signed for another version") << "other version" << bad;
        QTest::newRow("no signature") << "no signature" << bad;
        QTest::newRow("empty installer") << "empty" << none;
        QTest::newRow("no installer row") << "no row" << none;
    }

    void unverifiedUpdateIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        TestDb db(false);
        data::Connection conn;
        conn.setSettings(db.staffSettings());
        conn.setMode(data::Connection::Mode::Disconnected);
        const QByteArray script = installerScript();
        const QByteArray good = Updater::SignInstaller(script, kVersion, m_key.secretKey);
        if (kind == QLatin1String("tampered"))
            Updater::PublishUpdate(conn, kVersion, script + "echo tampered >> \"$0.log\"\n", good);
        else if (kind == QLatin1String("wrong key"))
            Updater::PublishUpdate(
                conn, kVersion, script,
                Updater::SignInstaller(script, kVersion, Updater::GenerateKeyPair().secretKey));
        else if (kind == QLatin1String("other version"))
            Updater::PublishUpdate(
                conn, kVersion, script,
                Updater::SignInstaller(script, QStringLiteral("1.0.0.9"), m_key.secretKey));
        else if (kind == QLatin1String("no signature"))
            Updater::PublishUpdate(conn, kVersion, script, QByteArray());
        else if (kind == QLatin1String("empty"))
            Updater::PublishUpdate(conn, kVersion, QByteArray(),
                                   Updater::SignInstaller(QByteArray(), kVersion, m_key.secretKey));
        else
            publishUnderOtherFileId(conn, kVersion);

        MessageService::Recorder rec;
        auto login = showLogin(db);
        QCOMPARE(pages(*login)->currentIndex(), 1);
        clickDownload(*login);

        QCOMPARE(rec.shown.size(), 1);
        QVERIFY2(rec.lastText().startsWith(reason), qPrintable(rec.lastText()));
        QVERIFY(rec.lastText().contains(QStringLiteral("협회 사무국에 문의하세요")));
        // Nothing saved, no leftovers: nothing was made executable, nothing ran.
        QVERIFY(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(!QFile::exists(marker()));
        QCOMPARE(m_ended, 1); // the program ends normally
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // A version published after the window opened, or while the server could not be reached
    // when it opened, still stops the login and the sign-up: the notice shows instead.
    void loginAndSignUpCheckTheVersionAgain_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("reachableAtStart");
        QTest::newRow("login, published later") << "btnLogin" << true;
        QTest::newRow("login, server down at start") << "btnLogin" << false;
        QTest::newRow("sign-up, published later") << "btnAddUser" << true;
        QTest::newRow("sign-up, server down at start") << "btnAddUser" << false;
    }

    void loginAndSignUpCheckTheVersionAgain()
    {
        QFETCH(QString, button);
        QFETCH(bool, reachableAtStart);
        TestDb demo; // the dojang 박지훈 can log in
        data::ConnectionSettings settings = demo.settings();
        QTemporaryDir later;
        if (!reachableAtStart)
            settings.database = later.filePath(QStringLiteral("not-yet.fdb"));

        // The program of this build: the demo database publishes its version.
        if (qEnvironmentVariableIsEmpty("VORN_APP_BINARY"))
            QSKIP("VORN_APP_BINARY not set (run through CTest)");
        MessageService::Recorder rec;
        auto login = std::make_unique<TfmLogin>(settings);
        login->setProgramFile(qEnvironmentVariable("VORN_APP_BINARY"));
        login->show();
        QCoreApplication::sendPostedEvents(login.get(), QEvent::MetaCall);
        QCOMPARE(pages(*login)->currentIndex(), 0);
        if (!reachableAtStart) {
            QTRY_VERIFY(!rec.shown.isEmpty()); // the failed check was reported, once the window showed
            QVERIFY(QFile::copy(demo.path(), settings.database));
        }
        data::Connection conn;
        data::ConnectionSettings staff = settings;
        staff.user = QStringLiteral("VORN_STAFF");
        conn.setSettings(staff);
        conn.setMode(data::Connection::Mode::Disconnected);
        Updater::PublishUpdate(
            conn, QStringLiteral("9.0.0.1"), installerScript(),
            Updater::SignInstaller(installerScript(), QStringLiteral("9.0.0.1"), m_key.secretKey));
        rec.clear();
        login->findChild<QLineEdit *>(QStringLiteral("edtSearchName"))->setText(QStringLiteral("박지훈"));
        login->findChild<QLineEdit *>(QStringLiteral("edtSearchBirth"))->setText(QStringLiteral("760215"));
        login->findChild<QRadioButton *>(QStringLiteral("rbCenter"))->setChecked(true);
        // A sign-up window that opens is noted and closed, so the test goes on either way.
        bool windowOpened = false;
        QTimer::singleShot(0, [&] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                windowOpened = true;
                w->close();
            }
        });
        QTest::mouseClick(login->findChild<QPushButton *>(button), Qt::LeftButton);
        QTest::qWait(50);

        QCOMPARE(pages(*login)->currentIndex(), 1);
        QCOMPARE(login->findChild<QLabel *>(QStringLiteral("lblUpdateVersion"))->text(),
                 QStringLiteral("새버전: 9.0.0.1"));
        QVERIFY(login->isVisible()); // neither logged in nor signed up
        QCOMPARE(login->result(), int(QDialog::Rejected));
        QVERIFY(rec.shown.isEmpty());
        QVERIFY(!windowOpened);
    }

    void unwritableFolderIsNamedAndNothingStarts()
    {
        TestDb db(false);
        data::Connection conn;
        conn.setSettings(db.staffSettings());
        conn.setMode(data::Connection::Mode::Disconnected);
        Updater::PublishUpdate(conn, kVersion, installerScript(),
                               Updater::SignInstaller(installerScript(), kVersion, m_key.secretKey));

        // A "folder" that is a file cannot be written, whoever runs the test.
        const QString notAFolder = m_folder.filePath(QStringLiteral("program"));
        QFile f(notAFolder);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();

        MessageService::Recorder rec;
        auto login = showLogin(db);
        AppFolder = notAFolder + QLatin1Char('/');
        clickDownload(*login);

        QCOMPARE(rec.shown.size(), 1);
        QVERIFY2(rec.lastText().contains(notAFolder), qPrintable(rec.lastText()));
        QVERIFY(
            rec.lastText().startsWith(QStringLiteral("업데이트 파일을 프로그램 폴더에 저장할 수 없습니다.")));
        QVERIFY(!QFile::exists(marker()));
        QCOMPARE(m_ended, 0); // stays on the download page; closing the window ends the program
        QCOMPARE(pages(*login)->currentIndex(), 2);
        QVERIFY(!QGuiApplication::overrideCursor());
    }
};

VORN_TEST_MAIN(TestUpdateDownload)
#include "tst_update_download.moc"
