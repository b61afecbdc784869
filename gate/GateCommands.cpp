/*
 * Runs the gate service's command line: either a staff account command that makes one
 * stored-procedure call and exits, or a TLS gRPC server that runs until SIGTERM or SIGINT.
 * runCommandLine parses the flags, starts libsodium, loads the settings and builds one Service.
 * Both staffCommand and serve make their database calls through that Service's runLocal. The
 * signal handler only sets g_stop, which the serving loop polls every 100 ms while it runs hourly
 * housekeeping. The database client library is shut down only after the Service has been
 * destroyed.
 */
#include "gate/GateCommands.h"

#include "data/DbError.h"
#include "data/Session.h"
#include "gate/GateConfig.h"
#include "gate/GateLog.h"
#include "gate/GateProcs.h"
#include "gate/Service.h"

#include <QDate>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <grpcpp/grpcpp.h>
#include <grpcpp/health_check_service_interface.h>
#include <grpcpp/resource_quota.h>
#include <grpcpp/security/server_credentials.h>
#include <iostream>
#include <sodium.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace gate {

namespace {

// Atomic because it is written from a signal handler and read by the loop in serve.
std::atomic<bool> g_stop{false};

void onSignal(int)
{
    g_stop = true;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: vorn-gate [--config FILE] [--listen ADDR:PORT]\n"
                 "       vorn-gate [--config FILE] staff add NAME | staff disable NAME | staff list\n");
    // Exit code 2 marks a command-line error, unlike 1 for a failed operation.
    return 2;
}

// Returns empty bytes on failure with the reason in *error; on success *error is left as it was,
// so callers start with it empty.
QByteArray readFile(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return {};
    }
    return f.readAll();
}

// A password from standard input: asked twice on a terminal, one line otherwise.
std::string readPassword()
{
    // Prompts and echo control apply only to a terminal; piped input is read as one line with no
    // prompt.
    const bool tty = ::isatty(STDIN_FILENO);
    termios old{};
    auto ask = [&](const char *prompt) {
        std::string line;
        if (tty) {
            std::fprintf(stderr, "%s", prompt);
            ::tcgetattr(STDIN_FILENO, &old);
            // Echo is switched off only for the read, and the saved settings are restored
            // afterwards.
            termios quiet = old;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        }
        std::getline(std::cin, line);
        if (tty) {
            ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
            std::fprintf(stderr, "\n");
        }
        return line;
    };
    const std::string first = ask("Password: ");
    // A mismatch returns an empty string, which the caller's length check then refuses.
    if (tty && ask("Again: ") != first)
        return {};
    return first;
}

int staffCommand(Service &service, const QStringList &args)
{
    // args no longer holds "staff"; missing entries read as empty strings.
    const QString verb = args.value(0);
    const QString name = args.value(1).trimmed();
    try {
        if (verb == QLatin1String("list") && args.size() == 1) {
            data::Connection::Rows rows;
            service.runLocal([&](data::Session &s) {
                rows = s.call(gateProc("GATE_STAFF_LIST"), {}, data::Session::Tra::Read);
            });
            // Prints columns 1 to 3 of each row, separated by tabs: the name, "disabled" when
            // column 2 is non-zero, and column 3 as an ISO date; column 0 is not printed.
            for (const auto &r : rows.rows)
                std::printf("%s\t%s\t%s\n", r.value(1).toString().toUtf8().constData(),
                            r.value(2).toInt() ? "disabled" : "active",
                            r.value(3).toDate().toString(Qt::ISODate).toUtf8().constData());
            return 0;
        }
        // add and disable need exactly a verb and a name of 1 to 30 characters after trimming;
        // list with extra arguments also ends in usage.
        if (name.isEmpty() || name.size() > 30 || args.size() != 2)
            return usage();
        if (verb == QLatin1String("add")) {
            const std::string password = readPassword();
            // Also rejects a mismatch on a terminal, which arrives here as an empty password.
            if (password.size() < 10) {
                std::fprintf(stderr,
                             "vorn-gate: the password must have at least 10 characters (and match)\n");
                return 1;
            }
            // crypto_pwhash_str writes a NUL-terminated ASCII string that fits in
            // crypto_pwhash_STRBYTES bytes, so fromLatin1 carries it unchanged.
            char hash[crypto_pwhash_STRBYTES];
            if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                  crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
                std::fprintf(stderr, "vorn-gate: out of memory while hashing the password\n");
                return 1;
            }
            service.runLocal([&](data::Session &s) {
                s.call(gateProc("GATE_STAFF_SET"), {name, QString::fromLatin1(hash)},
                       data::Session::Tra::Write);
            });
            std::printf("staff account %s is ready\n", name.toUtf8().constData());
            return 0;
        }
        if (verb == QLatin1String("disable")) {
            service.runLocal([&](data::Session &s) {
                s.call(gateProc("GATE_STAFF_DISABLE"), {name}, data::Session::Tra::Write);
            });
            std::printf("staff account %s is disabled and its sessions ended\n", name.toUtf8().constData());
            return 0;
        }
    } catch (const data::DbError &e) {
        // VORN_NOT_FOUND from the server becomes a readable message; other errors show the detail
        // when there is one, otherwise the message.
        std::fprintf(stderr, "vorn-gate: %s\n",
                     (e.serverException() == QLatin1String("VORN_NOT_FOUND")
                          ? QStringLiteral("no such staff account")
                      : e.detail().isEmpty() ? e.message()
                                             : e.detail())
                         .toUtf8()
                         .constData());
        return 1;
    }
    // Any other verb is a usage error.
    return usage();
}

void purgeLoginFailures(Service &service)
{
    try {
        int purged = 0;
        service.runLocal([&purged](data::Session &s) {
            const auto rows = s.call(gateProc("VORN_LOGIN_PURGE"), {}, data::Session::Tra::Write);
            // The count comes from the first column of the first row; no rows counts as zero.
            purged = rows.rows.isEmpty() ? 0 : rows.rows[0].value(0).toInt();
        });
        if (purged > 0)
            gateLog(QStringLiteral("housekeeping: %1 old failed logins forgotten").arg(purged));
    } catch (const data::DbError &e) {
        gateLog(
            QStringLiteral("housekeeping failed: %1").arg(e.detail().isEmpty() ? e.message() : e.detail()));
    }
}

int serve(Service &service, const GateConfig &config)
{
    QString error;
    const QByteArray cert = readFile(config.certificateFile, &error);
    // The key is read only when the certificate was, so error holds the first failure.
    const QByteArray key = error.isEmpty() ? readFile(config.keyFile, &error) : QByteArray();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "vorn-gate: %s\n", error.toUtf8().constData());
        return 1;
    }
    // The database must answer before clubs are let in.
    try {
        service.runLocal([](data::Session &s) {
            // A read-only call whose result is ignored; only whether it throws matters.
            s.call(gateProc("GATE_ADDR_FAILURES"), {QStringLiteral("-"), 1}, data::Session::Tra::Read);
        });
    } catch (const data::DbError &e) {
        std::fprintf(stderr, "vorn-gate: the database does not answer: %s\n",
                     (e.detail().isEmpty() ? e.message() : e.detail()).toUtf8().constData());
        return 1;
    }

    grpc::EnableDefaultHealthCheckService(true);
    grpc::SslServerCredentialsOptions tls;
    // The PEM key and certificate are passed as text, not as file names.
    tls.pem_key_cert_pairs.push_back({key.toStdString(), cert.toStdString()});
    grpc::ServerBuilder builder;
    int port = 0;
    builder.AddListeningPort(config.listen.toStdString(), grpc::SslServerCredentials(tls), &port);
    builder.RegisterService(&service);
    // A second service on the same port must fail, not share it silently.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    // Accepts messages up to 8 MiB (8 << 20 = 8,388,608 bytes) and sends up to 16 MiB.
    builder.SetMaxReceiveMessageSize(8 << 20);
    builder.SetMaxSendMessageSize(16 << 20);
    // Pings every 30 s and allows 10 s for the answer, even on idle connections; client pings
    // without data are accepted down to 30 s apart.
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIME_MS, 30000);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 10000);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS, 30000);
    // At most 16 calls run at once on one connection.
    builder.AddChannelArgument(GRPC_ARG_MAX_CONCURRENT_STREAMS, 16);
    // Handler threads are bounded; calls beyond them are refused at once and the programs retry.
    grpc::ResourceQuota quota("vorn-gate");
    quota.SetMaxThreads(1024);
    builder.SetResourceQuota(quota);
    std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
    // A zero port means the listening address was not bound.
    if (!server || port == 0) {
        std::fprintf(stderr, "vorn-gate: cannot listen on %s\n", config.listen.toUtf8().constData());
        return 1;
    }
    gateLog(
        QStringLiteral("serving on %1 (database %2)").arg(config.listen, config.database.displayAddress()));
    // From here on, SIGTERM and SIGINT only set g_stop.
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    // Housekeeping, never inside a login: failed logins older than a day are forgotten.
    auto nextHousekeeping = std::chrono::steady_clock::now();
    while (!g_stop) {
        if (std::chrono::steady_clock::now() >= nextHousekeeping) {
            nextHousekeeping = std::chrono::steady_clock::now() + std::chrono::hours(1);
            purgeLoginFailures(service);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    gateLog(QStringLiteral("stopping"));
    // Calls still running get up to 5 seconds to finish before they are cancelled.
    server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(5));
    return 0;
}

} // namespace

int runCommandLine(const QStringList &arguments)
{
    QString configFile = GateConfig::defaultFile();
    QString listen;
    QStringList rest;
    // Index 0 is the program name. A flag with no following value, or any other --option, is a
    // usage error, and every other argument is collected as the command.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--config") && i + 1 < arguments.size())
            configFile = arguments[++i];
        else if (a == QLatin1String("--listen") && i + 1 < arguments.size())
            listen = arguments[++i];
        else if (a.startsWith(QLatin1String("--")))
            return usage();
        else
            rest << a;
    }
    // libsodium must be initialised before staffCommand hashes a password.
    if (sodium_init() < 0) {
        std::fprintf(stderr, "vorn-gate: libsodium could not start\n");
        return 1;
    }
    QString error;
    GateConfig config = GateConfig::load(configFile, &error);
    // Staff commands go on despite a load error as long as a database password was read, so a file
    // without the TLS entries still serves them; serving needs a fully valid file.
    if (!error.isEmpty() &&
        !(rest.value(0) == QLatin1String("staff") && !config.database.password.isEmpty())) {
        std::fprintf(stderr, "vorn-gate: %s\n", error.toUtf8().constData());
        return 1;
    }
    // --listen overrides the file's Gate/Listen.
    if (!listen.isEmpty())
        config.listen = listen;
    int code;
    {
        // The Service is destroyed at the end of this block, before the client library is shut
        // down.
        Service service(config);
        if (rest.value(0) == QLatin1String("staff"))
            code = staffCommand(service, rest.mid(1));
        else if (rest.isEmpty())
            code = serve(service, config);
        else
            code = usage();
    }
    data::shutdownClientLibrary();
    return code;
}

} // namespace gate
