#include "app/DemoDatabase.h"
#include "app/GlobalVars.h"
#include "app/Startup.h"
#include "app/UfmCompetMain.h"
#include "app/uLogin.h"
#include "data/Connection.h"
#include "data/StoredProc.h"
#include "data/UDataModule1.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "widgets/MessageService.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <csignal>

using namespace GlobalVars;

namespace {

TfmCompetMain *mainWindow()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (auto *m = qobject_cast<TfmCompetMain *>(w); m && m->isVisible())
            return m;
    }
    return nullptr;
}

// Runs `check` once the main window shows, then closes it; gives up (ending the loop) after
// about ten seconds.
void whenMainWindowShows(std::function<void(TfmCompetMain *)> check, int triesLeft = 1000)
{
    QTimer::singleShot(10, [check, triesLeft] {
        if (TfmCompetMain *m = mainWindow()) {
            check(m);
            m->close();
        } else if (triesLeft > 0) {
            whenMainWindowShows(check, triesLeft - 1);
        } else {
            qWarning("main window did not show");
            QCoreApplication::quit();
        }
    });
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init() { GlobalVars::resetForTests(); }

    void demoDatabaseCreatedWhenMissing()
    {
        QTemporaryDir dir;
        data::ConnectionSettings s;
        s.database = dir.filePath(QStringLiteral("data/sub/vornmain.fdb"));
        QString error;
        QVERIFY2(DemoDatabase::EnsureDemoDatabase(s, &error), qPrintable(error));
        QVERIFY(QFile::exists(s.database));

        data::Connection c;
        c.setSettings(s);
        data::StoredProc version(&c, QStringLiteral("VERSION_MANAGER_SEL"));
        version.setParam(QStringLiteral("PROGRAM_ID"), 1);
        version.open();
        QCOMPARE(version.recordCount(), 1);
        c.close();

        // Present: left alone.
        const QDateTime made = QFileInfo(s.database).lastModified();
        QVERIFY(DemoDatabase::EnsureDemoDatabase(s, &error));
        QCOMPARE(QFileInfo(s.database).lastModified(), made);
    }

    void serverSettingsNeedNoFile()
    {
        data::ConnectionSettings s;
        s.server = QStringLiteral("db.example.org");
        s.database = QStringLiteral("/nonexistent/vornmain.fdb");
        QString error;
        QVERIFY(DemoDatabase::EnsureDemoDatabase(s, &error, QStringLiteral("/nonexistent")));
        QVERIFY(error.isEmpty());
    }

    void creationFailures()
    {
        QTemporaryDir dir;
        data::ConnectionSettings s;
        s.database = dir.filePath(QStringLiteral("vornmain.fdb"));
        QString error;
        QVERIFY(!DemoDatabase::EnsureDemoDatabase(s, &error, dir.filePath(QStringLiteral("none"))));
        QVERIFY2(error.contains(QStringLiteral("create-db.sh")), qPrintable(error));
        QVERIFY(error.startsWith(QStringLiteral("데모 데이터베이스를 만들 수 없습니다.")));

        QTemporaryDir server;
        QFile script(server.filePath(QStringLiteral("create-db.sh")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("echo \"isql-fb not found\" >&2\nexit 3\n");
        script.close();
        error.clear();
        QVERIFY(!DemoDatabase::EnsureDemoDatabase(s, &error, server.path()));
        QVERIFY2(error.contains(QStringLiteral("isql-fb not found")), qPrintable(error));
        QVERIFY(error.contains(s.database));
        QVERIFY(!QFile::exists(s.database));
    }

    void findsServerFolder()
    {
        const QString dir = DemoDatabase::FindServerDir();
        QVERIFY(QFile::exists(dir + QStringLiteral("/create-db.sh")));
    }

    void cancelEndsWithoutDataModule()
    {
        TestDb db;
        db.makeDefault();
        MessageService::Recorder rec;
        QTimer::singleShot(0, [] { fmLogin->close(); });
        const int code =
            RunApplication(*qobject_cast<VornApplication *>(qApp), qEnvironmentVariable("VORN_APP_BINARY"));
        QCOMPARE(code, 0);
        QCOMPARE(DataModule1, nullptr);
        QCOMPARE(mainWindow(), nullptr);
        QCOMPARE(fmLogin, nullptr);
        QVERIFY(rec.shown.isEmpty());
    }

    void loginOpensMainWindow()
    {
        if (qEnvironmentVariableIsEmpty("VORN_APP_BINARY"))
            QSKIP("VORN_APP_BINARY not set (run through CTest)");
        TestDb db;
        db.makeDefault();
        MessageService::Recorder rec;
        QTimer::singleShot(0, [] {
            fmLogin->findChild<QLineEdit *>(QStringLiteral("edtSearchName"))
                ->setText(QStringLiteral("박지훈"));
            fmLogin->findChild<QLineEdit *>(QStringLiteral("edtSearchBirth"))
                ->setText(QStringLiteral("760215"));
            fmLogin->findChild<QRadioButton *>(QStringLiteral("rbCenter"))->setChecked(true);
            fmLogin->findChild<QPushButton *>(QStringLiteral("btnLogin"))->click();
        });
        bool sawMain = false;
        bool loginAlive = false;
        bool dataModule = false;
        QList<bool> enabled;
        whenMainWindowShows([&](TfmCompetMain *m) {
            sawMain = true;
            loginAlive = fmLogin && !fmLogin->isVisible();
            dataModule = DataModule1 && DataModule1->UniConnection1->isConnected();
            for (const char *name : {"btnDirectorEdit", "btnCenterInfo", "btnRegFight", "btnRegPumsae"})
                enabled << m->findChild<QPushButton *>(QLatin1String(name))->isEnabled();
        });
        const int code =
            RunApplication(*qobject_cast<VornApplication *>(qApp), qEnvironmentVariable("VORN_APP_BINARY"));
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.lastText()));
        QCOMPARE(code, 0);
        QVERIFY(sawMain);
        QVERIFY(loginAlive);
        QVERIFY(dataModule);
        QCOMPARE(enabled, (QList<bool>{false, true, false, true}));
        QCOMPARE(LoginMode, 1);
        QCOMPARE(DataModule1, nullptr);
    }

    // The real program on a fresh home: it makes the demo database, shows the login window
    // (whose version check has attached the database engine) and ends normally on SIGTERM.
    void programStartsFreshAndEndsOnTerm()
    {
        const QString binary = qEnvironmentVariable("VORN_APP_BINARY");
        if (binary.isEmpty())
            QSKIP("VORN_APP_BINARY not set (run through CTest)");
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(binary, {});
        QVERIFY(program.waitForStarted());

        const QString maps = QStringLiteral("/proc/%1/maps").arg(program.processId());
        const auto engineLoaded = [&maps] {
            QFile f(maps);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("libEngine12");
        };
        QElapsedTimer t;
        t.start();
        while (!engineLoaded() && program.state() == QProcess::Running && t.elapsed() < 60000)
            QTest::qWait(50);
        QVERIFY2(engineLoaded(), program.readAllStandardError().constData());
        QTest::qWait(300);
        QVERIFY(QFile::exists(home.filePath(QStringLiteral(".local/share/vorn/vorn-online/vornmain.fdb"))));
        QCOMPARE(program.state(), QProcess::Running);

        ::kill(pid_t(program.processId()), SIGTERM);
        const bool ended = program.waitForFinished(10000);
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        QVERIFY2(ended, "the program did not end on SIGTERM");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

VORN_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
