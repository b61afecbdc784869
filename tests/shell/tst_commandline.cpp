// The program's command line on the real program file: --help and --version answer without a
// display, a wrong command line is refused, --log and Qt's own options pass to the start-up;
// and the windows carry the program's icon.

#include "app/Startup.h"
#include "app/uLogin.h"
#include "common/Log.h"
#include "support/LoginWaits.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "widgets/MessageService.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>

namespace {

// Returns the path of the program under test, taken from an environment variable set by the test
// runner. initTestCase skips every test when it is empty.
QString binary()
{
    return qEnvironmentVariable("VORN_APP_BINARY");
}

// Reads only the first line of VERSION in the source tree, with surrounding white space removed.
// It returns an empty string when the file cannot be opened.
QString builtVersion()
{
    QFile f(TestDb::sourceDir() + QStringLiteral("/VERSION"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readLine()).trimmed() : QString();
}

// A user's environment without any display: neither X11, Wayland nor Qt's offscreen platform.
QProcessEnvironment noDisplay(const QTemporaryDir &home)
{
    // Starts from the test's own environment, so search paths and library paths still let the
    // program start.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With all three variables removed the program has no platform it can pick by itself, so
    // anything that needs a window cannot come up.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    // HOME and the XDG folders all point into the fresh temporary directory. Any settings, data or
    // log the program writes lands there, where answersWithoutDisplay expects nothing at all.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral(".local/state")));
    return env;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every test here either starts the real program or hands its path to the login window, so
        // without a path there is nothing to test.
        if (binary().isEmpty())
            QSKIP("VORN_APP_BINARY not set (run through CTest)");
    }

    void answersWithoutDisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out"); // what standard output starts with
        QTest::addColumn<QString>("err"); // part of standard error, empty: nothing
        // The expected version line includes its trailing newline. Because the check uses
        // startsWith, nothing may come before it on standard output.
        const QString version = QStringLiteral("vorn-online %1\n").arg(builtVersion());
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0 << version << QString();
        QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << 0 << version << QString();
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0
                                << QStringLiteral("Usage: vorn-online [options]") << QString();
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << 0 << QStringLiteral("Usage: vorn-online")
                            << QString();
        // A misspelled option must exit with code 2, name the wrong word on standard error and
        // print nothing on standard output.
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--verison")} << 2 << QString() << QStringLiteral("verison");
        QTest::newRow("stray argument")
            << QStringList{QStringLiteral("setup.exe")} << 2 << QString() << QStringLiteral("setup.exe");
        QTest::newRow("--log without a file")
            << QStringList{QStringLiteral("--log")} << 2 << QString() << QStringLiteral("log");
    }

    // Runs the program once per row in the display-less environment and waits up to 30 seconds. A
    // normal exit with the row's code shows the answer came before any window was needed.
    void answersWithoutDisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir home;
        QProcess p;
        p.setProcessEnvironment(noDisplay(home));
        p.start(binary(), args);
        QVERIFY(p.waitForFinished(30000));
        const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
        const QString stdErr = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), code);
        // With an empty expected value startsWith always passes, so the next check requires
        // standard output to be completely empty for refused command lines.
        QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
        if (out.isEmpty())
            QVERIFY(stdOut.isEmpty());
        if (err.isEmpty())
            QVERIFY2(stdErr.isEmpty(), qPrintable(stdErr));
        else
            QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
        // Only the long --help row checks the listed options and file names. The -h row checks
        // just the usage line.
        if (args.first() == QLatin1String("--help")) {
            for (const char *option : {"--version", "--log <", "vorn-online.conf", "vorn-online.log"})
                QVERIFY2(stdOut.contains(QLatin1String(option)), option);
        }
        // Nothing was started: no settings, data or log written.
        QVERIFY(
            QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }

    // Without a display a start fails: the answers above really came without one.
    void startNeedsADisplay()
    {
        QTemporaryDir home;
        QProcess p;
        p.setProcessEnvironment(noDisplay(home));
        p.start(binary(), {});
        QVERIFY(p.waitForFinished(30000));
        // A crash or a non-zero exit code both count as a failed start; the test does not care
        // which.
        QVERIFY(p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0);
    }

    // --log names the log file; Qt's own -platform reaches the application object.
    void logOptionAndQtOptions()
    {
        QTemporaryDir home;
        // The log path lies in a subfolder that does not exist yet, so the program has to create
        // it.
        const QString log = home.filePath(QStringLiteral("elsewhere/vorn.log"));
        QProcess program;
        program.setProcessEnvironment(noDisplay(home));
        // -platform offscreen is one of Qt's own options. With no display in the environment, the
        // program can only get as far as logging its start if this option reached the application
        // object.
        program.start(binary(), {QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                 QStringLiteral("--log"), log});
        QVERIFY(program.waitForStarted());
        // The expected start line holds the Korean words for "start" and "version", followed by
        // the canonical program path and the built version.
        const QString start =
            QStringLiteral("시작: %1 버전 %2").arg(QFileInfo(binary()).canonicalFilePath(), builtVersion());
        QElapsedTimer t;
        t.start();
        // Reopens the log on every poll, so it sees whatever the program has written so far.
        const auto logged = [&] {
            QFile f(log);
            return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(start);
        };
        // Up to the login window, whose version check attaches the (new) demo database.
        const auto engineLoaded = [&program] {
            // Reads the Linux memory map of the child process to see whether a library whose name
            // contains libEngine12 has been loaded yet.
            QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libEngine12");
        };
        // Polls every 50 ms for up to two minutes. It stops early if the program exits, so a crash
        // shows up as a failed check rather than a long wait.
        while (!(logged() && engineLoaded()) && program.state() == QProcess::Running && t.elapsed() < 120000)
            QTest::qWait(50);
        QVERIFY2(logged(), program.readAllStandardError().constData());
        QVERIFY(engineLoaded());
        // The default log file under the temporary XDG state folder must not exist: --log replaces
        // it rather than adding a second log.
        QVERIFY(
            !QFile::exists(home.filePath(QStringLiteral(".local/state/vorn/vorn-online/vorn-online.log"))));
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // What a message box tells the user of an error nobody handled is in the log too, with the
    // database engine's error codes.
    void errorsShownAreLogged()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("vorn.log"));
        // Logging is switched to a temporary file before the window exists and switched off again
        // after the window is destroyed, before the file is read.
        Log::setFile(log);
        TestDb db;
        // The recorder's shown list is what the checks below compare with the log, one entry per
        // message box.
        MessageService::Recorder rec;
        {
            // The scope makes sure the window is destroyed before the log is switched off and
            // read.
            TfmLogin login(db.settings());
            login.setProgramFile(binary());
            login.show();
            QVERIFY(rec.shown.isEmpty());
            login.findChild<QLineEdit *>(QStringLiteral("edtSearchName"))->setText(QStringLiteral("김민준"));
            login.findChild<QLineEdit *>(QStringLiteral("edtSearchBirth"))->setText(QStringLiteral("780412"));
            auto *year = login.findChild<QLineEdit *>(QStringLiteral("edtRegYear"));
            auto *button = login.findChild<QPushButton *>(QStringLiteral("btnLogin"));
            // The first click fails on the year, giving one message. The second click has a valid
            // year but the database file removed, giving the other message, so two messages in
            // total.
            year->setText(QStringLiteral("20x6")); // not a number
            QTest::mouseClick(button, Qt::LeftButton);
            year->setText(QStringLiteral("2026"));
            QVERIFY(QFile::remove(db.path())); // the database is gone
            QTest::mouseClick(button, Qt::LeftButton);
        }
        Log::setFile({});
        QCOMPARE(rec.shown.size(), 2);
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(f.readAll());
        for (const auto &shown : std::as_const(rec.shown))
            QVERIFY2(logged.contains(shown.text), qPrintable(shown.text));
        // The database error must appear in the log with the engine's name and error code in
        // parentheses, not only as the text the user saw.
        QVERIFY2(logged.contains(QStringLiteral("(Firebird 3355")), qPrintable(logged));
    }

    void windowsCarryTheProgramsIcon()
    {
        TestDb db;
        db.makeDefault();
        MessageService::Recorder rec;
        QList<QSize> sizes;
        QString desktopFile;
        // The callback runs once the login window is up. It samples the icon sizes and the desktop
        // file name, then closes the window, which is expected to end the run.
        whenLoginShows([&](TfmLogin *) {
            sizes = fmLogin->windowIcon().availableSizes();
            desktopFile = QGuiApplication::desktopFileName();
            fmLogin->close();
        });
        // The whole start-up runs inside this test process on the test's own application object. A
        // return value of 0 means the run ended normally.
        QCOMPARE(RunApplication(*qobject_cast<VornApplication *>(qApp), binary()), 0);
        // The window icon must offer each listed size as an exact square image.
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        // Desktops use the desktop file name to match the window to its launcher entry, so it must
        // be exactly this one.
        QCOMPARE(desktopFile, QStringLiteral("kr.vorn.VornOnline"));
    }
};

VORN_TEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
