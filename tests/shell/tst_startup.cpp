#include "app/DemoDatabase.h"
#include "app/GlobalVars.h"
#include "app/Startup.h"
#include "app/UfmCompetMain.h"
#include "app/uLogin.h"
#include "data/Connection.h"
#include "data/StoredProc.h"
#include "data/UDataModule1.h"
#include "support/LoginWaits.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "widgets/MessageService.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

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

const QString kDbPath = QStringLiteral(".local/share/vorn/vorn-online/vornmain.fdb");
// How much longer the start-up takes when it makes the demo database.
constexpr int kMakingMs = 2500;

// The scripted user's program on a home of its own, with a copy of database (none: it makes one).
std::unique_ptr<QProcess> startDriver(const QString &driver, const QTemporaryDir &home,
                                      const QString &database)
{
    if (!database.isEmpty()) {
        QDir().mkpath(QFileInfo(home.filePath(kDbPath)).absolutePath());
        if (!QFile::copy(database, home.filePath(kDbPath)))
            return nullptr;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral(".local/state")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The embedded engine's shared lock files of its own: a round's ending cannot reach the
    // other suites' databases.
    QDir().mkpath(home.filePath(QStringLiteral("firebird-lock")));
    env.insert(QStringLiteral("FIREBIRD_LOCK"), home.filePath(QStringLiteral("firebird-lock")));
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(driver, {});
    if (!p->waitForStarted())
        return nullptr;
    return p;
}

bool catchesTerm(qint64 pid);

// Milliseconds from the moment the scripted user's program can catch SIGTERM until it has saved
// the record twice; the program is then ended as asked.
qint64 workTime(const QString &driver, const QString &database)
{
    QTemporaryDir home;
    std::unique_ptr<QProcess> p = startDriver(driver, home, database);
    if (!p)
        return 0;
    QElapsedTimer clock;
    QElapsedTimer limit;
    limit.start();
    QByteArray out;
    qint64 took = 0;
    while (p->state() == QProcess::Running && limit.elapsed() < 60000) {
        QTest::qWait(5);
        if (!clock.isValid() && catchesTerm(p->processId()))
            clock.start();
        out += p->readAll();
        if (clock.isValid() && out.count("click btnSave") >= 2) {
            took = clock.elapsed();
            break;
        }
    }
    ::kill(pid_t(p->processId()), SIGTERM);
    p->waitForFinished(20000);
    return took;
}

// Whether the process has a handler of its own for SIGTERM (its SigCgt mask in /proc).
bool catchesTerm(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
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
        whenLoginShows([](TfmLogin *) { fmLogin->close(); });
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
        whenLoginShows([](TfmLogin *) {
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

    // SIGTERM at random moments of the start-up (the demo database's making, the login window's
    // version check, the login, the data module's connect) and of the work after it (lists
    // loading, the record loading and saving): the program ends normally every time, promptly,
    // and leaves no half-made database behind.
    void endsOnTermAtAnyMoment()
    {
        const QString driver = qEnvironmentVariable("VORN_STARTUP_DRIVER");
        if (driver.isEmpty())
            QSKIP("VORN_STARTUP_DRIVER not set (run through CTest)");
        const int rounds = 200;
        const int atOnce = 3;
        // Most rounds start from a made database; every sixth makes its own.
        QTemporaryDir templateDir;
        data::ConnectionSettings made;
        made.database = templateDir.filePath(QStringLiteral("vornmain.fdb"));
        QString error;
        QVERIFY2(DemoDatabase::EnsureDemoDatabase(made, &error), qPrintable(error));

        // The moments span the time the scripted user takes here to log in and save twice: a
        // machine that is slow (or a sanitizer build) gets a longer span, not fewer rounds of work.
        const int span = int(std::max<qint64>(1500, workTime(driver, made.database) * 5 / 4));
        qInfo("moments up to %d ms (%d ms more when the database is made)", span, kMakingMs);

        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        QRandomGenerator random(seed);

        struct Round
        {
            int number = 0;
            bool fresh = false;
            int termAtMs = 0;
            std::unique_ptr<QTemporaryDir> home;
            std::unique_ptr<QProcess> process;
            QElapsedTimer clock;
            qint64 termSentMs = -1;
        };
        std::vector<std::unique_ptr<Round>> running;
        QStringList failures;
        QList<qint64> endTimes;
        int reachedLogin = 0;
        int reachedSave = 0;
        int started = 0;
        const QString dbPath = kDbPath;
        while ((started < rounds || !running.empty()) && failures.size() < 5) {
            while (started < rounds && int(running.size()) < atOnce) {
                auto r = std::make_unique<Round>();
                r->number = started++;
                r->fresh = r->number % 6 == 0;
                r->termAtMs = int(random.bounded(r->fresh ? span + kMakingMs : span));
                r->home = std::make_unique<QTemporaryDir>();
                r->process = startDriver(driver, *r->home, r->fresh ? QString() : made.database);
                QVERIFY(r->process);
                running.push_back(std::move(r));
            }
            QTest::qWait(5);
            for (auto it = running.begin(); it != running.end();) {
                Round &r = **it;
                const auto describe = [&r](const QString &what) {
                    return QStringLiteral("round %1 (%2, SIGTERM at %3 ms): %4\n%5")
                        .arg(r.number)
                        .arg(r.fresh ? QStringLiteral("new database") : QStringLiteral("made database"))
                        .arg(r.termAtMs)
                        .arg(what, QString::fromLocal8Bit(r.process->readAll().right(2000)));
                };
                if (r.termSentMs < 0) {
                    if (r.process->state() != QProcess::Running) {
                        failures << describe(QStringLiteral("ended before the signal"));
                        it = running.erase(it);
                        continue;
                    }
                    // The moments count from the program's first line: before it, the loader
                    // runs and no program can catch a signal.
                    if (!r.clock.isValid()) {
                        if (catchesTerm(r.process->processId()))
                            r.clock.start();
                        ++it;
                        continue;
                    }
                    if (r.clock.elapsed() >= r.termAtMs) {
                        ::kill(pid_t(r.process->processId()), SIGTERM);
                        r.termSentMs = r.clock.elapsed();
                    }
                    ++it;
                    continue;
                }
                const qint64 since = r.clock.elapsed() - r.termSentMs;
                if (r.process->state() == QProcess::Running && since < 20000) {
                    ++it;
                    continue;
                }
                if (r.process->state() == QProcess::Running) {
                    r.process->kill();
                    r.process->waitForFinished();
                    failures << describe(QStringLiteral("still running 20 s after SIGTERM"));
                } else if (r.process->exitStatus() != QProcess::NormalExit || r.process->exitCode() != 0) {
                    failures << describe(QStringLiteral("ended with status %1, code %2")
                                             .arg(int(r.process->exitStatus()))
                                             .arg(r.process->exitCode()));
                } else if (!QDir(QFileInfo(r.home->filePath(dbPath)).absolutePath())
                                .entryList({QStringLiteral("*.making-*")}, QDir::Files)
                                .isEmpty()) {
                    failures << describe(QStringLiteral("a half-made database was left"));
                } else {
                    endTimes << since;
                    const QByteArray out = r.process->readAll();
                    reachedLogin += out.contains("click btnLogin");
                    reachedSave += out.contains("click btnSave");
                }
                it = running.erase(it);
            }
        }
        // Rounds left after too many failures end as asked, not killed: a program killed in the
        // middle of the embedded engine's work can leave its shared lock files held.
        for (const auto &r : running) {
            ::kill(pid_t(r->process->processId()), SIGTERM);
            r->process->waitForFinished(20000);
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("\n\n"))));
        QCOMPARE(endTimes.size(), rounds);
        qInfo("rounds that logged in: %d, that saved the record: %d", reachedLogin, reachedSave);
        // The moments cover the work after the login, not only the start-up.
        QVERIFY(reachedLogin > rounds / 4);
        QVERIFY(reachedSave >= 5);
        std::sort(endTimes.begin(), endTimes.end());
        qInfo("from SIGTERM to the end: median %lld ms, slowest %lld ms", endTimes[rounds / 2],
              endTimes.last());
        // The program aims at 2 s; the margin is for a busy machine running three at once and for
        // a sanitizer build's leak check at the end.
        QVERIFY2(endTimes.last() < 10000, qPrintable(QString::number(endTimes.last())));
    }
};

VORN_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
