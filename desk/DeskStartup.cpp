#include "desk/DeskStartup.h"

#include "app/Application.h"
#include "app/Startup.h"
#include "common/AppError.h"
#include "common/FileVersion.h"
#include "common/Log.h"
#include "data/Connection.h"
#include "desk/UfmDeskMain.h"
#include "widgets/MessageService.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QTextStream>

std::optional<int> HandleDeskCommandLine(int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "협회 사무국: 임원 승인, 대회와 참가비, 접수 현황과 내보내기, 협회 정보, 업데이트 배포\n\n"
        "설정: /etc/xdg/vorn/vorn-desk.conf (이 컴퓨터), ~/.config/vorn/vorn-desk.conf (사용자)\n"
        "로그: ~/.local/state/vorn/vorn-desk/vorn-desk.log"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("이 도움말을 출력하고 끝냅니다."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("프로그램 버전을 출력하고 끝냅니다."));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("로그를 기본 위치 대신 이 파일에 씁니다."),
                                 QStringLiteral("파일"));
    p.addOption(help);
    p.addOption(version);
    p.addOption(log);
    for (const char *name : {"platform", "style", "display", "qwindowgeometry"}) {
        QCommandLineOption o(QString::fromLatin1(name), QStringLiteral("-"), QStringLiteral("value"));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        p.addOption(o);
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!p.parse(args) || !p.positionalArguments().isEmpty()) {
        err << (p.errorText().isEmpty() ? QStringLiteral("알 수 없는 인수입니다: %1")
                                              .arg(p.positionalArguments().join(QLatin1Char(' ')))
                                        : p.errorText())
            << QStringLiteral("\n도움말: vorn-desk --help\n");
        return 2;
    }
    if (p.isSet(help)) {
        out << p.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("vorn-desk"));
        return 0;
    }
    if (p.isSet(version)) {
        out << QStringLiteral("vorn-desk %1\n")
                   .arg(GetFileVersionText(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()));
        return 0;
    }
    if (p.isSet(log))
        Log::setFile(QFileInfo(p.value(log)).absoluteFilePath());
    return std::nullopt;
}

data::ConnectionSettings DeskConnectionSettings()
{
    data::ConnectionSettings s = data::ConnectionSettings::load();
    const QString key = QStringLiteral("Database/User");
    QSettings system(QSettings::SystemScope, QCoreApplication::organizationName(),
                     QCoreApplication::applicationName());
    QSettings user(QSettings::UserScope, QCoreApplication::organizationName(),
                   QCoreApplication::applicationName());
    user.setFallbacksEnabled(false);
    if (user.value(key).toString().trimmed().isEmpty() && system.value(key).toString().trimmed().isEmpty())
        s.user = QStringLiteral("VORN_STAFF");
    return s;
}

int RunDesk(VornApplication &app)
{
    app.setWindowIcon(ApplicationIcon());
    const data::ConnectionSettings settings = DeskConnectionSettings();
    Log::info(QStringLiteral("사무국 시작: %1, %2").arg(settings.displayAddress(), settings.user));
    if (settings.embedded()) {
        const QString text =
            QStringLiteral("협회 서버가 설정되어 있지 않습니다.\n설정 파일 %1 의 [Database] 항목에 Server, "
                           "Database, Password 를 넣어야 합니다.")
                .arg(data::ConnectionSettings::systemSettingsFile());
        Log::error(text);
        MessageService::error(nullptr, text);
        return 1;
    }
    data::Connection connection;
    connection.setSettings(settings);
    try {
        connection.open();
    } catch (const AppError &e) {
        Log::error(QStringLiteral("사무국 접속 실패: ") + e.message());
        MessageService::error(nullptr, e.message());
        return 1;
    }
    TfmDeskMain main(&connection);
    main.show();
    return app.exec();
}
