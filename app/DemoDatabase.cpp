#include "app/DemoDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <optional>
#include <unistd.h>

namespace {

const char kScript[] = "create-db.sh";

bool hasScript(const QString &dir)
{
    return QFileInfo(QDir(dir).filePath(QLatin1String(kScript))).isFile();
}

} // namespace

QString DemoDatabase::FindServerDir()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    const QStringList candidates{
        QDir(appDir).filePath(QStringLiteral("../server")),
        QDir(appDir).filePath(QStringLiteral("../share/vorn-online/server")),
        QDir(QStringLiteral(VORN_SOURCE_DIR)).filePath(QStringLiteral("server")),
    };
    for (const QString &dir : candidates) {
        if (hasScript(dir))
            return QDir::cleanPath(dir);
    }
    return {};
}

namespace {

// What is left to do: nothing (empty program), or the script to run; *error when it cannot be.
struct Plan
{
    QString path;    // the database file
    QString partial; // the script writes here; renamed to path once complete
    QString script;
};

QString failure(const QString &path, const QString &why)
{
    return QStringLiteral("데모 데이터베이스를 만들 수 없습니다.\n파일: %1\n%2").arg(path, why);
}

std::optional<Plan> plan(const data::ConnectionSettings &settings, const QString &serverDir, QString *error)
{
    if (!settings.embedded() || QFileInfo::exists(settings.database))
        return std::nullopt;
    Plan p;
    p.path = QFileInfo(settings.database).absoluteFilePath();
    // A name of this process's own: two programs started at once each make their own file.
    p.partial = p.path + QStringLiteral(".making-%1").arg(QCoreApplication::applicationPid());
    if (serverDir.isEmpty() || !hasScript(serverDir)) {
        *error = failure(
            p.path, QStringLiteral("데이터베이스 생성 스크립트(server/create-db.sh)를 찾을 수 없습니다."));
        return std::nullopt;
    }
    if (!QDir().mkpath(QFileInfo(p.path).absolutePath())) {
        *error = failure(p.path, QStringLiteral("데이터베이스 폴더를 만들 수 없습니다."));
        return std::nullopt;
    }
    p.script = QDir(serverDir).filePath(QLatin1String(kScript));
    // What a program killed in the middle of its making left behind.
    const QFileInfo target(p.path);
    const QStringList partials =
        target.dir().entryList({target.fileName() + QStringLiteral(".making-*")}, QDir::Files);
    for (const QString &name : partials) {
        const qint64 pid = name.section(QLatin1Char('-'), -1).toLongLong();
        if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QFile::remove(target.dir().filePath(name));
    }
    return p;
}

void start(QProcess &process, const Plan &plan)
{
    // A file left by a making that was stopped is not a database.
    QFile::remove(plan.partial);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Its own process group, so that stopping it stops the engine tools it runs too.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(QStringLiteral("/bin/sh"), {plan.script, plan.partial, QStringLiteral("--demo")});
}

// The script's end: the made file takes its place, or the reason it did not.
QString finish(QProcess &process, const Plan &plan)
{
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
        QFileInfo::exists(plan.partial)) {
        // Another program that was started at the same time may have put its own in place first;
        // it is as good.
        if (QFile::rename(plan.partial, plan.path) || QFileInfo::exists(plan.path)) {
            QFile::remove(plan.partial);
            return {};
        }
    }
    QFile::remove(plan.partial);
    const QString out = QString::fromLocal8Bit(process.readAll()).trimmed();
    return failure(plan.path, QStringLiteral("데이터베이스 생성 스크립트가 실패했습니다.") +
                                  (out.isEmpty() ? QString() : QStringLiteral("\n") + out.right(600)));
}

void stop(QProcess &process, const Plan &plan)
{
    if (process.state() != QProcess::NotRunning) {
        // SIGTERM lets the database tools end cleanly: one killed outright can leave the engine's
        // shared lock files held, and every later use of the embedded engine on this machine
        // waits for ever.
        // The tools are never killed outright, even when slow to end: what is still running is
        // left to end by itself (its half-made file is removed at the next start).
        if (const qint64 pid = process.processId(); pid > 0) {
            ::kill(-pid_t(pid), SIGTERM);
            process.waitForFinished(5000);
        }
    }
    QFile::remove(plan.partial);
}

} // namespace

bool DemoDatabase::EnsureDemoDatabase(const data::ConnectionSettings &settings, QString *error,
                                      const QString &serverDir)
{
    QString why;
    const std::optional<Plan> p = plan(settings, serverDir, &why);
    if (!p) {
        if (error)
            *error = why;
        return why.isEmpty();
    }
    QProcess process;
    start(process, *p);
    QString result;
    if (!process.waitForStarted(10000))
        result = failure(p->path, QStringLiteral("데이터베이스 생성 스크립트를 실행할 수 없습니다."));
    else if (!process.waitForFinished(180000))
        result = failure(p->path, QStringLiteral("데이터베이스 생성이 제한 시간 안에 끝나지 않았습니다."));
    else
        result = finish(process, *p);
    if (!result.isEmpty())
        stop(process, *p);
    if (error)
        *error = result;
    return result.isEmpty();
}

struct DemoDatabase::Maker::Private
{
    Plan plan;
    QProcess process;
    QTimer limit;
    std::function<void(const QString &)> done;
    bool over = false;
};

DemoDatabase::Maker::Maker(const data::ConnectionSettings &settings,
                           std::function<void(const QString &)> done, QObject *parent,
                           const QString &serverDir)
    : QObject(parent), d(std::make_unique<Private>())
{
    d->done = std::move(done);
    QString why;
    const std::optional<Plan> p = plan(settings, serverDir, &why);
    if (!p) {
        QMetaObject::invokeMethod(
            this, [this, why] { end(why); }, Qt::QueuedConnection);
        return;
    }
    d->plan = *p;
    connect(&d->process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            end(failure(d->plan.path, QStringLiteral("데이터베이스 생성 스크립트를 실행할 수 없습니다.")));
    });
    connect(&d->process, &QProcess::finished, this, [this] { end(finish(d->process, d->plan)); });
    d->limit.setSingleShot(true);
    connect(&d->limit, &QTimer::timeout, this, [this] {
        d->process.disconnect(this);
        stop(d->process, d->plan);
        end(failure(d->plan.path, QStringLiteral("데이터베이스 생성이 제한 시간 안에 끝나지 않았습니다.")));
    });
    d->limit.start(180000);
    start(d->process, d->plan);
}

DemoDatabase::Maker::~Maker()
{
    // Stopped before the end (the program asked to end): nothing half-made is left behind.
    if (!d->over && !d->plan.partial.isEmpty()) {
        d->over = true;
        d->process.disconnect(this);
        stop(d->process, d->plan);
    }
}

void DemoDatabase::Maker::end(const QString &error)
{
    if (d->over)
        return;
    d->over = true;
    d->limit.stop();
    if (!error.isEmpty())
        stop(d->process, d->plan);
    d->done(error);
}
