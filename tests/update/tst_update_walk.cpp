// The process walk that ends every running copy of the program after the installer started.

#include "app/Updater.h"
#include "support/TestMain.h"

#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

const char kSecondCopyVar[] = "VORN_WALK_SECOND_COPY";

qint64 selfPid()
{
    return qint64(::getpid());
}

} // namespace

class TestUpdateWalk : public QObject
{
    Q_OBJECT
public:
    TestUpdateWalk()
    {
        // Started as the second copy: announce and wait to be ended (give up after a while so
        // a broken walk cannot leave it behind).
        if (qEnvironmentVariableIsSet(kSecondCopyVar)) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
            for (int i = 0; i < 600; ++i)
                QThread::msleep(100);
            std::_Exit(3);
        }
    }

private:
    QString ownName() const { return QFileInfo(QCoreApplication::applicationFilePath()).fileName(); }

    // Starts a second copy of this test program and waits until it runs.
    void startSecondCopy(QProcess &copy)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kSecondCopyVar), QStringLiteral("1"));
        copy.setProcessEnvironment(env);
        copy.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(copy.waitForStarted(10000));
        QVERIFY(copy.waitForReadyRead(30000));
        QCOMPARE(copy.readLine().trimmed(), QByteArray("ready"));
    }

private slots:
    void cleanup() { Updater::setEndProgramAction({}); }

    void findsThisProgramAndItsSecondCopy()
    {
        QProcess copy;
        startSecondCopy(copy);
        // The name is compared without regard to case, as the whole path is too.
        QString mixed = ownName();
        mixed[0] = mixed[0].isUpper() ? mixed[0].toLower() : mixed[0].toUpper();
        for (const QString &name : {ownName(), mixed, QCoreApplication::applicationFilePath()}) {
            const QList<qint64> found = Updater::FindRunningInstances(name);
            QVERIFY2(found.contains(selfPid()), qPrintable(name));
            QVERIFY2(found.contains(copy.processId()), qPrintable(name));
        }
        QVERIFY(!Updater::FindRunningInstances(QStringLiteral("no-such-program-%1").arg(selfPid()))
                     .contains(copy.processId()));
        copy.kill();
        copy.waitForFinished();
    }

    void endsTheSecondCopyThenThisProgram()
    {
        QProcess copy;
        startSecondCopy(copy);
        QStringList order;
        Updater::setEndProgramAction([&] {
            // By the time this program is ended, the other copy is gone.
            order << (Updater::FindRunningInstances(ownName()).contains(copy.processId())
                          ? QStringLiteral("copy alive")
                          : QStringLiteral("self"));
        });
        QVERIFY(Updater::TerminateRunningInstances(ownName()));
        QVERIFY(copy.waitForFinished(10000));
        QCOMPARE(copy.exitStatus(), QProcess::CrashExit); // ended by the signal, not by giving up
        QCOMPARE(order, QStringList{QStringLiteral("self")});
    }

    void leavesOtherProgramsAlone()
    {
        QProcess copy;
        startSecondCopy(copy);
        int ended = 0;
        Updater::setEndProgramAction([&] { ++ended; });
        QVERIFY(!Updater::TerminateRunningInstances(QStringLiteral("vorn-not-running-%1").arg(selfPid())));
        QCOMPARE(ended, 0);
        QVERIFY(!copy.waitForFinished(300));
        QCOMPARE(copy.state(), QProcess::Running);
        copy.kill();
        copy.waitForFinished();
    }
};

VORN_TEST_MAIN(TestUpdateWalk)
#include "tst_update_walk.moc"
