/*
 * Starts the desk program: it reads the command line, loads the connection settings, rejects
 * settings that name no server, then runs the staff login dialog and the main window in one event
 * loop. DeskStaffLogin is the check the login dialog calls. It shows its own messages and leaves
 * the dialog open on failure.
 */
#include "desk/DeskStartup.h"

#include "app/Application.h"
#include "app/Startup.h"
#include "common/AppError.h"
#include "common/FileVersion.h"
#include "common/Log.h"
#include "data/Connection.h"
#include "data/StaffLogin.h"
#include "desk/UfmDeskLogin.h"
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
    // Hands the argument parsing to the shared handler, giving it the desk's program name and its
    // help text.
    return HandleProgramCommandLine(
        argc, argv, QStringLiteral("vorn-desk"),
        QStringLiteral(
            "협회 사무국: 임원 승인, 대회와 참가비, 접수 현황과 내보내기, 협회 정보, 업데이트 배포\n\n"
            "설정: /etc/xdg/vorn/vorn-desk.conf (이 컴퓨터), ~/.config/vorn/vorn-desk.conf (사용자)\n"
            "로그: ~/.local/state/vorn/vorn-desk/vorn-desk.log"));
}

data::ConnectionSettings DeskConnectionSettings()
{
    return data::ConnectionSettings::load();
}

// A wrong name or password is shown as a refusal, and the result of that refusal is returned. An
// AppError from the login is logged, shown, and gives false.
bool DeskStaffLogin(data::Connection &connection, const QString &name, const QString &password,
                    QWidget *parent)
{
    try {
        if (!data::loginStaff(connection, name, password))
            return MessageService::refuse(parent, QStringLiteral("이름 또는 비밀번호가 맞지 않습니다."));
    } catch (const AppError &e) {
        Log::error(QStringLiteral("사무국 로그인 실패: ") + e.message());
        MessageService::error(parent, e.message());
        return false;
    }
    Log::info(QStringLiteral("사무국 로그인: %1").arg(name));
    return true;
}

int RunDesk(VornApplication &app)
{
    InstallTerminationHandler(app);
    app.setWindowIcon(ApplicationIcon());
    const data::ConnectionSettings settings = DeskConnectionSettings();
    Log::info(QStringLiteral("사무국 시작: %1").arg(settings.displayAddress()));
    // Settings that are complete but not remote also count as missing, because the desk only works
    // against the association's server.
    QString missing = settings.missingSetting();
    if (missing.isEmpty() && !settings.remote())
        missing =
            QStringLiteral(
                "협회 서버가 설정되어 있지 않습니다.\n설정 파일 %1 의 [Server] 항목에 Address=호스트:포트 "
                "와 Certificate= (인증서 지문) 를 넣어야 합니다.")
                .arg(data::ConnectionSettings::systemSettingsFile());
    if (!missing.isEmpty()) {
        Log::error(missing);
        MessageService::error(nullptr, missing);
        return 1;
    }
    data::Connection connection;
    connection.setSettings(settings);
    // The login and the main window run from the one event loop, so the termination signal ends
    // the program at either.
    std::unique_ptr<TfmDeskMain> main;
    TfmDeskLogin login([&connection, &login](const QString &name, const QString &password) {
        return DeskStaffLogin(connection, name, password, &login);
    });
    // Between the login dialog closing and the main window appearing there is no visible window.
    // With quit-on-last-window left on, the loop could end there, so it stays off until the main
    // window is shown. The old setting is restored on the way out.
    const bool quitOnLastWindow = app.quitOnLastWindowClosed();
    app.setQuitOnLastWindowClosed(false);
    // A rejected login ends the loop with code 1. An accepted one creates the main window on the
    // same connection, and from then on closing the last window ends the program.
    QObject::connect(&login, &QDialog::finished, &app, [&](int result) {
        if (result != QDialog::Accepted) {
            QCoreApplication::exit(1);
            return;
        }
        main = std::make_unique<TfmDeskMain>(&connection);
        main->show();
        app.setQuitOnLastWindowClosed(true);
    });
    // open() does not block, so the login runs inside app.exec() like the main window.
    login.open();
    const int code = app.exec();
    // The main window is destroyed here, before connection and login go out of scope.
    main.reset();
    app.setQuitOnLastWindowClosed(quitOnLastWindow);
    return code;
}
