/*
 * Reads the command line before the application object exists, turns SIGTERM and SIGINT into an
 * exit of the event loop through a socket pair, and runs the start-up chain. RunApplication queues
 * each step on the one loop: the demo database maker, then the login dialog, then on acceptance
 * the data module and the main window. Quitting when the last window closes stays off until the
 * main window is shown, and the earlier rule is restored on return.
 */
#include "app/Startup.h"

#include "app/Application.h"
#include "app/DemoDatabase.h"
#include "app/GlobalVars.h"
#include "app/UfmCompetMain.h"
#include "app/WorkWindows.h"
#include "app/uLogin.h"
#include "common/AppError.h"
#include "common/FileVersion.h"
#include "common/Log.h"
#include "data/Connection.h"
#include "data/UDataModule1.h"
#include "widgets/MessageService.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A connected socket pair: the signal handler writes to end 0 and the notifier in the event loop
// reads end 1; -1 means not yet made.
int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    // Only write() is used inside the handler; the reader ignores the byte's value.
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[0], &c, 1);
}

// The desktop entry the windows belong to (its file name without ".desktop").
const char kDesktopFileName[] = "kr.vorn.VornOnline";

QString runningProgramFile()
{
    // Read from the system, since the application object may not exist yet.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    // /proc/self/exe resolves to the running binary; when it cannot be read, Qt's own idea of the
    // program path is used.
    return self.isEmpty() ? QCoreApplication::applicationFilePath() : self;
}

} // namespace

void CatchTerminationSignals()
{
    // Runs once: a later call finds the pair already made. If socketpair fails the signals keep
    // their default action.
    if (g_signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    struct sigaction sa = {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

void InstallTerminationHandler(VornApplication &app)
{
    CatchTerminationSignals();
    // Static, so a second call finds the notifier and adds no other; QPointer turns null if the
    // application deletes it.
    static QPointer<QSocketNotifier> notifier;
    if (notifier || g_signalPipe[1] < 0)
        return;
    notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char c;
        // Reading the byte empties the socket, so the notifier does not fire again for the same
        // signal.
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[1], &c, 1);
        Log::info(QStringLiteral("종료 신호를 받아 프로그램을 끝냅니다."));
        // A call waiting on the network returns at once, so the loops below it unwind now.
        data::endAllCalls();
        QCoreApplication::exit(0);
    });
}

std::optional<int> HandleProgramCommandLine(int argc, char *argv[], const QString &program,
                                            const QString &description)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser p;
    p.setApplicationDescription(description);
    // Single-dash words such as -platform are read as one long option, the way Qt's own options
    // are written.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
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
    // Qt's own options, read by the application object.
    for (const char *name : {"platform", "platformpluginpath", "platformtheme", "plugin", "display", "style",
                             "stylesheet", "qwindowgeometry", "qwindowtitle", "qwindowicon", "session"}) {
        // Registered but hidden so the parser accepts them and their values instead of reporting
        // them as unknown; the application object reads them from argv later.
        QCommandLineOption o(QString::fromLatin1(name), QStringLiteral("-"), QStringLiteral("value"));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        p.addOption(o);
    }
    for (const char *name : {"reverse", "nograb", "dograb", "sync", "widgetcount"}) {
        QCommandLineOption o(QString::fromLatin1(name), QStringLiteral("-"));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        p.addOption(o);
    }

    QTextStream out(stdout);
    QTextStream err(stderr);
    // A positional argument is an error as well: "vorn-online foo" prints the unknown-argument
    // message naming "foo" plus the help hint, and returns 2.
    if (!p.parse(args) || !p.positionalArguments().isEmpty()) {
        err << (p.errorText().isEmpty() ? QStringLiteral("알 수 없는 인수입니다: %1")
                                              .arg(p.positionalArguments().join(QLatin1Char(' ')))
                                        : p.errorText())
            << QStringLiteral("\n도움말: %1 --help\n").arg(program);
        return 2;
    }
    if (p.isSet(help)) {
        // Any "<executable_name>" in the help text becomes the given program name.
        out << p.helpText().replace(QStringLiteral("<executable_name>"), program);
        return 0;
    }
    if (p.isSet(version)) {
        out << program << QLatin1Char(' ') << GetFileVersionText(runningProgramFile()) << QLatin1Char('\n');
        return 0;
    }
    // A relative log path is made absolute against the current folder at start.
    if (p.isSet(log))
        Log::setFile(QFileInfo(p.value(log)).absoluteFilePath());
    // No exit code: the caller goes on to start the program.
    return std::nullopt;
}

std::optional<int> HandleCommandLine(int argc, char *argv[])
{
    return HandleProgramCommandLine(
        argc, argv, QStringLiteral("vorn-online"),
        QStringLiteral(
            "온라인 임원 및 대회접수: 협회 태권도 대회의 임원 등록과 선수 참가 접수\n\n"
            "설정: ~/.config/vorn/vorn-online.conf (사용자), /etc/xdg/vorn/vorn-online.conf (이 컴퓨터)\n"
            "로그: ~/.local/state/vorn/vorn-online/vorn-online.log"));
}

QIcon ApplicationIcon()
{
    Q_INIT_RESOURCE(appicon);
    QIcon icon;
    // Each size is added as its own file so the platform can choose the nearest size for each
    // place it shows the icon.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/vorn-online-%1.png").arg(size), QSize(size, size));
    return icon;
}

int RunApplication(VornApplication &app, const QString &programFile)
{
    InstallTerminationHandler(app);
    RegisterWorkWindows();
    app.setWindowIcon(ApplicationIcon());
    QGuiApplication::setDesktopFileName(QLatin1String(kDesktopFileName));

    const data::ConnectionSettings settings = data::ConnectionSettings::load();
    const QString program = programFile.isEmpty() ? runningProgramFile() : programFile;
    Log::info(QStringLiteral("시작: %1 버전 %2, %3 %4")
                  .arg(program, GetFileVersionText(program),
                       settings.embedded() ? QStringLiteral("데모 데이터베이스") : QStringLiteral("서버"),
                       settings.displayAddress()));
    // Hiding the login window must not end the program; the main window's closing does.
    struct QuitRule
    {
        VornApplication &app;
        // Taken before the rule is turned off below; the destructor puts it back on every return
        // path.
        const bool quitOnLastWindow = app.quitOnLastWindowClosed();
        ~QuitRule() { app.setQuitOnLastWindowClosed(quitOnLastWindow); }
    } quitRule{app};
    app.setQuitOnLastWindowClosed(false);

    // Every step runs from the one event loop below, so the termination signal ends the program
    // at any of them. What is queued for the loop goes with scope, even when the loop ended
    // first. The login window lives, hidden, until the program ends; the main window goes first.
    QObject scope;
    std::unique_ptr<TfmLogin> login;
    std::unique_ptr<TDataModule1> dataModule;
    std::unique_ptr<TfmCompetMain> mainWindow;
    // Logs, shows the message with no parent window, and ends the loop with exit code 1.
    const auto failed = [](const QString &message) {
        Log::error(message);
        MessageService::error(nullptr, message);
        QCoreApplication::exit(1);
    };
    const auto loggedIn = [&] {
        try {
            dataModule =
                std::make_unique<TDataModule1>(settings, GlobalVars::SessionBinding(), login->connection());
            mainWindow = std::make_unique<TfmCompetMain>();
        } catch (const AppError &e) {
            // When a termination signal has ended all calls, the failure is not reported; the loop
            // is already ending with code 0.
            if (!data::allCallsEnded())
                failed(QStringLiteral("로그인 후 시작 실패: ") + e.message());
            // Main window before data module, the same order as after the loop.
            mainWindow.reset();
            dataModule.reset();
            return;
        }
        mainWindow->show();
        // The login's attachment (when the data module did not go on with it) is not needed until
        // the school search; it goes back to the server once the main window is up, so the user
        // does not wait for its commit and detach.
        QTimer::singleShot(0, login.get(), [connection = login->connection()] { connection->close(); });
        // From here closing the main window, the last one shown, ends the loop.
        app.setQuitOnLastWindowClosed(true);
    };
    const auto showLogin = [&] {
        // A termination signal that came first stops the chain here.
        if (data::allCallsEnded())
            return;
        login = std::make_unique<TfmLogin>(settings);
        if (!programFile.isEmpty())
            login->setProgramFile(programFile);
        // With scope as context, the handler is cut off once scope is destroyed at return.
        QObject::connect(login.get(), &QDialog::finished, &scope, [&](int result) {
            if (result == QDialog::Accepted)
                loggedIn();
            else
                QCoreApplication::exit(0);
        });
        // open() returns at once without a nested loop, so the outer loop keeps running and a
        // termination signal can still end it.
        login->open();
    };
    std::unique_ptr<DemoDatabase::Maker> demo;
    // Deferred to the loop so a signal at any step is handled there; with scope as context it is
    // dropped if the loop ends before it runs.
    QTimer::singleShot(0, &scope, [&] {
        if (data::allCallsEnded())
            return;
        // The maker calls back from the loop; an empty error means the file exists or none was
        // needed, so the login follows.
        demo = std::make_unique<DemoDatabase::Maker>(settings, [&](const QString &error) {
            if (error.isEmpty())
                showLogin();
            else
                failed(error);
        });
    });
    const int code = app.exec();
    // The data module was built from the login's connection, so it and the main window go before
    // the login.
    mainWindow.reset();
    dataModule.reset();
    login.reset();
    return code;
}
