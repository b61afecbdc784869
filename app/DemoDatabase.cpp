#include "app/DemoDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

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

bool DemoDatabase::EnsureDemoDatabase(const data::ConnectionSettings &settings, QString *error,
                                      const QString &serverDir)
{
    if (!settings.embedded() || QFileInfo::exists(settings.database))
        return true;
    const QString path = QFileInfo(settings.database).absoluteFilePath();
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("데모 데이터베이스를 만들 수 없습니다.\n파일: %1\n%2").arg(path, why);
        return false;
    };
    if (serverDir.isEmpty() || !hasScript(serverDir))
        return fail(QStringLiteral("데이터베이스 생성 스크립트(server/create-db.sh)를 찾을 수 없습니다."));
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(QStringLiteral("데이터베이스 폴더를 만들 수 없습니다."));

    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/bin/sh"),
            {QDir(serverDir).filePath(QLatin1String(kScript)), path, QStringLiteral("--demo")});
    if (!p.waitForStarted(10000))
        return fail(QStringLiteral("데이터베이스 생성 스크립트를 실행할 수 없습니다."));
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished(5000);
        return fail(QStringLiteral("데이터베이스 생성이 제한 시간 안에 끝나지 않았습니다."));
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !QFileInfo::exists(path)) {
        const QString out = QString::fromLocal8Bit(p.readAll()).trimmed();
        return fail(QStringLiteral("데이터베이스 생성 스크립트가 실패했습니다.") +
                    (out.isEmpty() ? QString() : QStringLiteral("\n") + out.right(600)));
    }
    return true;
}
