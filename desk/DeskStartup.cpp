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
    return HandleProgramCommandLine(
        argc, argv, QStringLiteral("vorn-desk"),
        QStringLiteral(
            "협회 사무국: 임원 승인, 대회와 참가비, 접수 현황과 내보내기, 협회 정보, 업데이트 배포\n\n"
            "설정: /etc/xdg/vorn/vorn-desk.conf (이 컴퓨터), ~/.config/vorn/vorn-desk.conf (사용자)\n"
            "로그: ~/.local/state/vorn/vorn-desk/vorn-desk.log"));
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
    InstallTerminationHandler(app);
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
