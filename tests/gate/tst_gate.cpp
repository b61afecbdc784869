// The association's service as a club, a stranger or an attacker meets it: a real vorn-gate with
// TLS on 127.0.0.1 and the local Firebird server behind it, both set up by setup-server.sh. The
// calls go through the raw protocol, as any client could send them.
#include "support/TestServer.h"

#include "data/Connection.h"
#include "data/DeskCatalogue.h"
#include "data/GateWire.h"
#include "gate/vorn_gate.grpc.pb.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QTest>

#include <grpcpp/grpcpp.h>
#include <thread>

namespace v1 = vorn::gate::v1;

namespace {

// Collects everything that one streamed call brings back. A procedure can be refused in two ways:
// by the transport status, or by a failure record carried inside a stream whose status is still
// OK, as the own-club test expects for another club's entries. ok() demands that both are clean,
// and why() puts all of these parts on one line for QVERIFY2.
struct Answer
{
    grpc::Status status;
    QStringList columns;
    QVector<QVector<QVariant>> rows;
    v1::Failure failure;
    std::string token;

    bool ok() const { return status.ok() && !data::wire::failed(failure); }
    QString why() const
    {
        return QStringLiteral("status %1 %2, failure %3 %4 %5")
            .arg(int(status.error_code()))
            .arg(QString::fromStdString(status.error_message()))
            .arg(int(failure.kind()))
            .arg(QString::fromStdString(failure.exception()), QString::fromStdString(failure.message()));
    }
};

// Looks a procedure up with data::findProc first, then in the desk catalogue by exact C-string
// name. It returns nullptr when neither knows the name; callers then send the inputs as VarChar
// and decode the rows with no output columns.
const data::ProcDef *defOf(const char *name)
{
    if (const data::ProcDef *d = data::findProc(QLatin1String(name)))
        return d;
    for (const data::ProcDef &d : desk::deskCatalogue())
        if (qstrcmp(d.name, name) == 0)
            return &d;
    return nullptr;
}

class Client
{
public:
    explicit Client(const QString &address = QStringLiteral("127.0.0.1:8443"))
    {
        // Only the certificate file left by setup-server.sh is given as the PEM root, so TLS is
        // checked against that one certificate. 64 << 20 raises the receive limit to 64 MiB.
        QFile f(TestServer::gateCertificate());
        f.open(QIODevice::ReadOnly);
        grpc::SslCredentialsOptions tls;
        tls.pem_root_certs = f.readAll().toStdString();
        grpc::ChannelArguments args;
        args.SetMaxReceiveMessageSize(64 << 20);
        m_channel = grpc::CreateCustomChannel(address.toStdString(), grpc::SslCredentials(tls), args);
        m_stub = v1::Gate::NewStub(m_channel);
    }

    // Builds a call without sending it, so a test can alter it first or pack it into a unit. Each
    // input is encoded with the type of its parameter in the definition. An input past the
    // definition's count, or any input of an unknown procedure, goes as VarChar.
    static v1::Call call(const char *name, const QVector<QVariant> &inputs)
    {
        v1::Call c;
        c.set_procedure(name);
        const data::ProcDef *def = defOf(name);
        for (int i = 0; i < inputs.size(); ++i)
            data::wire::put(c.add_inputs(), inputs[i],
                            def && std::size_t(i) < def->inputs.size() ? def->inputs[std::size_t(i)].type
                                                                       : data::ParamType::VarChar);
        return c;
    }

    // cancelAfterMs: the client gives up on the call that long after sending it.
    Answer run(const v1::Call &call, const std::string &token = {}, int deadlineMs = 10000,
               int cancelAfterMs = -1)
    {
        // Sends one call and drains its stream. Columns and rows add up over all parts, while the
        // failure and the session token keep the last ones seen.
        Answer a;
        grpc::ClientContext ctx;
        ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(deadlineMs));
        // The call waits for the channel to become ready instead of failing at once, so a call to
        // a gate process that was just started has until the deadline to find it listening.
        ctx.set_wait_for_ready(true);
        if (!token.empty())
            ctx.AddMetadata(data::wire::kTokenKey, token);
        std::thread canceller;
        // The thread holds ctx by reference. It is joined only after Finish, and before ctx goes
        // out of scope at return.
        if (cancelAfterMs >= 0)
            canceller = std::thread([&ctx, cancelAfterMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(cancelAfterMs));
                ctx.TryCancel();
            });
        auto reader = m_stub->Run(&ctx, call);
        v1::Part part;
        const data::ProcDef *def = defOf(call.procedure().c_str());
        while (reader->Read(&part)) {
            for (const auto &c : part.columns())
                a.columns << QString::fromStdString(c);
            for (const auto &r : part.rows())
                a.rows << data::wire::takeRow(r, def ? def->outputs : std::vector<data::ColumnDef>{});
            if (part.has_failure())
                a.failure = part.failure();
            if (!part.session_token().empty())
                a.token = part.session_token();
        }
        // Finish gives the final status: CANCELLED when the canceller fired first,
        // DEADLINE_EXCEEDED when the deadline did.
        a.status = reader->Finish();
        if (canceller.joinable())
            canceller.join();
        return a;
    }

    Answer run(const char *name, const QVector<QVariant> &inputs, const std::string &token = {})
    {
        return run(call(name, inputs), token);
    }

    grpc::Status runUnit(const QVector<v1::Call> &calls, const std::string &token)
    {
        // Unlike run, this has a fixed ten-second deadline and does not wait for readiness. Only
        // the status comes back; the unit's result is dropped.
        grpc::ClientContext ctx;
        ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        if (!token.empty())
            ctx.AddMetadata(data::wire::kTokenKey, token);
        v1::Unit unit;
        for (const v1::Call &call : calls)
            *unit.add_calls() = call;
        v1::UnitResult result;
        return m_stub->RunUnit(&ctx, unit, &result);
    }

    std::string loginCenter(const QString &head, const QString &password)
    {
        // Returns an empty string when the login failed or found no row, even if a token came with
        // the answer.
        const Answer a = run("REGISTED_CENTER_SEL_SEARCH", {head, password});
        return a.ok() && !a.rows.isEmpty() ? a.token : std::string();
    }

private:
    std::shared_ptr<grpc::Channel> m_channel;
    std::unique_ptr<v1::Gate::Stub> m_stub;
};

QString sql(TestServer &server, const QString &statement)
{
    QString out;
    // Runs the statement through isql as SYSDBA, with the password taken from
    // VORN_SYSDBA_PASSWORD, and returns whatever isql printed. The result of isql itself is not
    // looked at.
    server.isql(QStringLiteral("SYSDBA"), qEnvironmentVariable("VORN_SYSDBA_PASSWORD"), statement, &out);
    return out;
}

} // namespace

class tst_gate : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestServer> server;

private slots:
    void initTestCase()
    {
        VORN_START_TEST_SERVER(server);
        QVERIFY2(QFile::exists(TestServer::gateCertificate()), "setup-server.sh made no certificate");
    }

    void firebirdListensOnLoopbackOnly()
    {
        QProcess ss;
        ss.start(QStringLiteral("ss"), {QStringLiteral("-Hltn"), QStringLiteral("sport = :3050")});
        QVERIFY(ss.waitForFinished(10000));
        const QStringList lines =
            QString::fromUtf8(ss.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(!lines.isEmpty(), "Firebird does not listen at all");
        for (const QString &line : lines) {
            const QString local = line.simplified().split(u' ').value(3);
            QVERIFY2(local.startsWith(QLatin1String("127.0.0.1:")), qPrintable(line));
        }
    }

    void withoutSessionOnlyPublicLookups_data()
    {
        // Each row gives a procedure, its inputs and the status expected with no token. The two
        // public lookups answer, club data asks for a session, and desk, engine and service
        // procedures are denied outright.
        QTest::addColumn<QByteArray>("procedure");
        QTest::addColumn<QVariantList>("inputs");
        QTest::addColumn<int>("status");
        QTest::newRow("competitions")
            << QByteArray("COMPETITIONS_SEL_SHOW") << QVariantList{} << int(grpc::OK);
        QTest::newRow("version") << QByteArray("VERSION_MANAGER_SEL") << QVariantList{1} << int(grpc::OK);
        QTest::newRow("a club's entries")
            << QByteArray("APPLIED_ATHLETE2_SEL") << QVariantList{1, 1} << int(grpc::UNAUTHENTICATED);
        QTest::newRow("an official's record")
            << QByteArray("REGISTED_DIRECTOR_LOOK") << QVariantList{1} << int(grpc::UNAUTHENTICATED);
        QTest::newRow("the desk") << QByteArray("DESK_OFFICIAL_SEL") << QVariantList{2026, -1, 0}
                                  << int(grpc::PERMISSION_DENIED);
        QTest::newRow("the engine's own")
            << QByteArray("RDB$SET_CONTEXT") << QVariantList{} << int(grpc::PERMISSION_DENIED);
        QTest::newRow("the service's own")
            << QByteArray("GATE_STAFF_LIST") << QVariantList{} << int(grpc::PERMISSION_DENIED);
    }

    void withoutSessionOnlyPublicLookups()
    {
        QFETCH(QByteArray, procedure);
        QFETCH(QVariantList, inputs);
        QFETCH(int, status);
        Client c;
        const Answer a = c.run(procedure.constData(), QVector<QVariant>(inputs.begin(), inputs.end()));
        QCOMPARE(int(a.status.error_code()), status);
        if (status == grpc::OK)
            QVERIFY2(a.ok() && !a.rows.isEmpty(), qPrintable(a.why()));
    }

    void sessionReachesOnlyItsOwnClub()
    {
        Client c;
        const std::string token = c.loginCenter(QStringLiteral("박지훈"), QStringLiteral("760215"));
        QVERIFY2(!token.empty(), "the demo dojang could not log in");
        // The demo club is number 1. The same call with 2 as the second input reaches for another
        // club, and it is answered inside an OK stream with a VORN_NOT_ALLOWED failure and a
        // message.
        const Answer own = c.run("APPLIED_ATHLETE2_SEL", {1, 1}, token);
        QVERIFY2(own.ok(), qPrintable(own.why()));
        const Answer other = c.run("APPLIED_ATHLETE2_SEL", {1, 2}, token);
        QVERIFY(other.status.ok());
        QCOMPARE(QString::fromStdString(other.failure.exception()), QStringLiteral("VORN_NOT_ALLOWED"));
        QVERIFY(!QString::fromStdString(other.failure.message()).isEmpty());
        // A club's session is no staff session.
        QCOMPARE(int(c.run("DESK_COMPET_SEL", {}, token).status.error_code()), int(grpc::PERMISSION_DENIED));
    }

    void wrongGuessCountsEvenWhenTheClientDrops()
    {
        // The real password of the demo dojang 청솔, guessed wrong with the client hanging up
        // each time: the server counts every guess it saw.
        Client c;
        const QString name = QStringLiteral("최유진");
        // Counts the failed club logins recorded for this name. The isql output is searched for
        // the "N=" marker, and the number after it is read up to the line end. -1 means no marker
        // was found, which keeps the loop going.
        const auto failures = [&] {
            const QString out =
                sql(*server, QStringLiteral("SELECT 'N=' || COUNT(*) FROM LOGIN_FAILURE WHERE "
                                            "LOGIN_KIND = 'C' AND LOGIN_NAME = '최유진';"));
            const int at = out.indexOf(QLatin1String("N="));
            return at < 0 ? -1 : out.mid(at + 2).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
        };
        int dropped = 0;
        // Each guess is a different wrong password, 100000 plus the attempt number. The client
        // cancels each call 1 to 7 ms after sending it, since bounded(1, 8) excludes 8. The loop
        // ends once five failures are recorded, or after 60 attempts.
        for (int attempt = 0; attempt < 60 && failures() < 5; ++attempt) {
            const Answer a = c.run(Client::call("REGISTED_CENTER_SEL_SEARCH",
                                                {name, QStringLiteral("%1").arg(100000 + attempt)}),
                                   {}, 10000, QRandomGenerator::global()->bounded(1, 8));
            if (a.status.error_code() == grpc::CANCELLED)
                ++dropped;
        }
        // A guess cancelled in flight may be recorded late, so the count is polled for up to ten
        // seconds and must settle at exactly five.
        QTRY_COMPARE_WITH_TIMEOUT(failures(), 5, 10000);
        QVERIFY2(dropped > 0, "no call was dropped by the client");
        // With five failures on record, even the right password gets no rows and no token, only
        // VORN_LOCKED_OUT.
        const Answer right = c.run("REGISTED_CENTER_SEL_SEARCH", {name, QStringLiteral("820707")});
        QVERIFY(right.rows.isEmpty());
        QVERIFY(right.token.empty());
        QCOMPARE(QString::fromStdString(right.failure.exception()), QStringLiteral("VORN_LOCKED_OUT"));
        // Clears both failure tables so that later tests can still log in.
        sql(*server, QStringLiteral("DELETE FROM LOGIN_FAILURE; DELETE FROM GATE_ADDR_FAILURE; COMMIT;"));
    }

    void entryExistsLookupsAreLimited()
    {
        Client c;
        // Without a token, this lookup asks for a session.
        QCOMPARE(
            int(c.run("SP_GET_ATHLETE2_EXIST", {1, QStringLiteral("1203183417076"), 1}).status.error_code()),
            int(grpc::UNAUTHENTICATED));
        const std::string token = c.loginCenter(QStringLiteral("박지훈"), QStringLiteral("760215"));
        QVERIFY(!token.empty());
        int answered = 0;
        Answer a;
        for (int i = 0; i < 70; ++i) {
            // The id strings end in 00 through 69, so every lookup asks for a different number.
            // The loop stops at the first refused call and leaves that answer in a.
            a = c.run("SP_GET_ATHLETE2_EXIST",
                      {1, QStringLiteral("12031834170%1").arg(i % 100, 2, 10, QLatin1Char('0')), 1}, token);
            if (!a.status.ok())
                break;
            ++answered;
        }
        // The budget is 60 answers: the 61st call is refused with RESOURCE_EXHAUSTED and a
        // message.
        QCOMPARE(answered, 60);
        QCOMPARE(int(a.status.error_code()), int(grpc::RESOURCE_EXHAUSTED));
        QVERIFY(!QString::fromStdString(a.status.error_message()).isEmpty());
        // Neither a new login nor a unit of many lookups starts a new budget.
        const std::string again = c.loginCenter(QStringLiteral("박지훈"), QStringLiteral("760215"));
        QVERIFY(!again.empty());
        QCOMPARE(int(c.run("SP_GET_ATHLETE2_EXIST", {1, QStringLiteral("1203183417076"), 1}, again)
                         .status.error_code()),
                 int(grpc::RESOURCE_EXHAUSTED));
        // A unit of two such lookups is refused as a whole with PERMISSION_DENIED.
        QCOMPARE(
            int(c.runUnit({Client::call("SP_GET_ATHLETE2_EXIST", {1, QStringLiteral("1203183417076"), 1}),
                           Client::call("SP_GET_ATHLETE2_EXIST", {1, QStringLiteral("1203183417077"), 1})},
                          again)
                    .error_code()),
            int(grpc::PERMISSION_DENIED));
    }

    void refusesOversizedAndMalformedCalls()
    {
        Client c;
        const std::string token = c.loginCenter(QStringLiteral("박지훈"), QStringLiteral("760215"));
        QVERIFY(!token.empty());
        // Nine megabytes of "picture".
        const Answer big = c.run("REGISTED_CENTER_PICTURE_IU", {0, 1, QByteArray(9 << 20, 'x')}, token);
        QCOMPARE(int(big.status.error_code()), int(grpc::RESOURCE_EXHAUSTED));
        const Answer longText =
            c.run("REGISTED_CENTER_SEL_SEARCH", {QString(40, u'가'), QStringLiteral("1")});
        QCOMPARE(int(longText.status.error_code()), int(grpc::INVALID_ARGUMENT));
        // A whole number past its column's range is refused, not wrapped round to another club's.
        QCOMPARE(int(c.run("APPLIED_ATHLETE2_SEL", {1, 4294967297LL}, token).status.error_code()),
                 int(grpc::INVALID_ARGUMENT));
        // COMPETITIONS_SEL_SHOW takes no inputs. One integer is appended by hand, past what
        // Client::call would build.
        v1::Call tooMany = Client::call("COMPETITIONS_SEL_SHOW", {});
        tooMany.add_inputs()->set_integer(1);
        QCOMPARE(int(c.run(tooMany).status.error_code()), int(grpc::INVALID_ARGUMENT));
    }

    // A picture is decoded before it is stored: one that only begins like an image is refused
    // with the program's own message; a real one is stored.
    void picturesAreDecodedBeforeTheyAreStored()
    {
        Client c;
        const std::string token = c.loginCenter(QStringLiteral("박지훈"), QStringLiteral("760215"));
        QVERIFY(!token.empty());
        // The bytes begin with BM, as a BMP file does, but they are not an image. The call's
        // status stays OK, and the refusal comes as a VORN_INVALID failure.
        const QByteArray script = QByteArrayLiteral("BM\n#!/bin/sh\nrm -rf ~\n");
        const Answer fake = c.run("REGISTED_CENTER_PICTURE_IU", {0, 1, script}, token);
        QVERIFY(fake.status.ok());
        QCOMPARE(QString::fromStdString(fake.failure.exception()), QStringLiteral("VORN_INVALID"));
        QVERIFY(QString::fromStdString(fake.failure.message()).contains(QStringLiteral("그림 파일")));
        // A 20 by 10 picture is encoded as PNG in memory. The bytes read back from the third
        // column of the first row must match it exactly.
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
        const Answer real = c.run("REGISTED_CENTER_PICTURE_IU", {0, 1, png}, token);
        QVERIFY2(real.ok(), qPrintable(real.why()));
        const Answer stored = c.run("REGISTED_CENTER_PICTURE_SEL", {1}, token);
        QVERIFY2(stored.ok() && !stored.rows.isEmpty(), qPrintable(stored.why()));
        QCOMPARE(stored.rows[0].value(2).toByteArray(), png);
    }

    void forgedAndExpiredTokensAreRefused()
    {
        Client c;
        // Sixty-four 'a' characters make a token that no login issued.
        const std::string forged(64, 'a');
        QCOMPARE(int(c.run("APPLIED_ATHLETE2_SEL", {1, 1}, forged).status.error_code()),
                 int(grpc::UNAUTHENTICATED));
        const std::string token = c.loginCenter(QStringLiteral("박지훈"), QStringLiteral("760215"));
        QVERIFY(!token.empty());
        // Idle for nine hours: a second service, with nothing cached, asks the database.
        sql(*server,
            QStringLiteral(
                "UPDATE GATE_SESSION SET LAST_SEEN = DATEADD(-9 HOUR TO CURRENT_TIMESTAMP); COMMIT;"));
        // The second gate uses the same configuration on a port of its own. Because run waits for
        // readiness, the call can go out before the process is listening.
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(TestServer::gateProgram(),
                     {QStringLiteral("--config"), TestServer::gateConfig(), QStringLiteral("--listen"),
                      QStringLiteral("127.0.0.1:18444")});
        QVERIFY(second.waitForStarted());
        Client other(QStringLiteral("127.0.0.1:18444"));
        QCOMPARE(int(other.run("APPLIED_ATHLETE2_SEL", {1, 1}, token).status.error_code()),
                 int(grpc::UNAUTHENTICATED));
        // The second gate must stop within 15 seconds so that its port is free again.
        second.terminate();
        QVERIFY(second.waitForFinished(15000));
    }

    void secondServiceServesTheSameSession()
    {
        // A token issued by the first service is accepted by a second process started with the
        // same configuration. The session is therefore found outside the process that made it.
        Client first;
        const std::string token = first.loginCenter(QStringLiteral("박지훈"), QStringLiteral("760215"));
        QVERIFY(!token.empty());
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(TestServer::gateProgram(),
                     {QStringLiteral("--config"), TestServer::gateConfig(), QStringLiteral("--listen"),
                      QStringLiteral("127.0.0.1:18445")});
        QVERIFY(second.waitForStarted());
        Client other(QStringLiteral("127.0.0.1:18445"));
        const Answer a = other.run("APPLIED_ATHLETE2_SEL", {1, 1}, token);
        QVERIFY2(a.ok(), qPrintable(a.why()));
        // A service on a port already served does not start.
        QProcess third;
        // No channels are forwarded here. Because 18445 is taken, the process must exit on its own
        // within 20 seconds with a non-zero code.
        third.start(TestServer::gateProgram(),
                    {QStringLiteral("--config"), TestServer::gateConfig(), QStringLiteral("--listen"),
                     QStringLiteral("127.0.0.1:18445")});
        QVERIFY(third.waitForFinished(20000));
        QVERIFY(third.exitCode() != 0);
        second.terminate();
        QVERIFY(second.waitForFinished(15000));
    }

    // The program's own link: the certificate pinned by its fingerprint or its file; another one
    // is refused in Korean before anything is sent.
    void programTrustsOnlyThePinnedCertificate_data()
    {
        // Each row gives the pin put into the connection settings and whether a call should get
        // through.
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("connects");
        QFile f(TestServer::gateCertificate());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QSslCertificate cert(f.readAll());
        // The certificate's SHA-256 digest, as hex pairs joined by colons.
        const QString fingerprint = QString::fromLatin1(cert.digest(QCryptographicHash::Sha256).toHex(':'));
        QTest::newRow("fingerprint") << fingerprint << true;
        QTest::newRow("certificate file") << TestServer::gateCertificate() << true;
        // The first hex pair becomes 11 if it began with 0, and 00 otherwise, so the pin always
        // differs from the real fingerprint; for example "A3:..." becomes "00:...".
        QTest::newRow("another fingerprint")
            << QString(fingerprint)
                   .replace(0, 2, fingerprint.startsWith(u'0') ? QStringLiteral("11") : QStringLiteral("00"))
            << false;
        // An empty pin leaves only the system's authorities, and the call is expected to be
        // refused.
        QTest::newRow("the system's authorities") << QString() << false;
    }

    void programTrustsOnlyThePinnedCertificate()
    {
        QFETCH(QString, pin);
        QFETCH(bool, connects);
        // Uses the program's own data::Connection with the test server's client settings; only the
        // pin and a ten-second timeout are changed.
        data::ConnectionSettings s = server->client();
        s.certificate = pin;
        s.timeoutSeconds = 10;
        data::Connection c;
        c.setSettings(s);
        // A call that gets through must have been expected to, and must return rows. A refusal
        // must be a Connection DbError whose message mentions the certificate (인증서) or says that
        // it cannot connect.
        try {
            const auto rows = c.call(*data::findProc(QStringLiteral("COMPETITIONS_SEL_SHOW")), {});
            QVERIFY2(connects, "connected to a certificate it should not trust");
            QVERIFY(!rows.rows.isEmpty());
        } catch (const data::DbError &e) {
            QVERIFY2(!connects, qPrintable(e.message()));
            QCOMPARE(e.kind(), data::DbError::Kind::Connection);
            QVERIFY2(e.message().contains(QStringLiteral("인증서")) ||
                         e.message().contains(QStringLiteral("연결할 수 없습니다")),
                     qPrintable(e.message()));
        }
    }

    void deadlineCancelsTheStatementInTheServer()
    {
        Client c;
        const std::string token = c.loginCenter(QStringLiteral("박지훈"), QStringLiteral("760215"));
        QVERIFY(!token.empty());
        // The administrator holds the dojang's row: the club's update waits for it.
        QProcess holder;
        holder.setProcessChannelMode(QProcess::MergedChannels);
        // isql reads ISC_USER and ISC_PASSWORD from the environment, so the holder connects as
        // SYSDBA with no password on its command line.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
        env.insert(QStringLiteral("ISC_PASSWORD"), qEnvironmentVariable("VORN_SYSDBA_PASSWORD"));
        holder.setProcessEnvironment(env);
        holder.start(QStringLiteral("isql-fb"),
                     {QStringLiteral("-q"), QStringLiteral("127.0.0.1/3050:") + server->path()});
        QVERIFY(holder.waitForStarted());
        // The update is left uncommitted, so the holder keeps row ID 1 locked. The 1.5-second wait
        // gives it time to take the lock before the club's update starts.
        holder.write("SET TRANSACTION WAIT;\nUPDATE REGISTED_CENTER SET BIGO = BIGO WHERE ID = 1;\n");
        QTest::qWait(1500);
        QElapsedTimer clock;
        clock.start();
        // The deadline is 1200 ms, and the call must come back as DEADLINE_EXCEEDED well within
        // five seconds instead of waiting for the lock.
        const Answer a = c.run(
            Client::call("REGISTED_CENTER_UPD",
                         {1, QStringLiteral("박지훈"), QStringLiteral("7602151987976"),
                          QStringLiteral("한마음태권도장"), QStringLiteral("주소"), QStringLiteral("강서구"),
                          QStringLiteral("010-2345-6789"), QStringLiteral("02-123-4567"),
                          QStringLiteral("a@example.com"), QStringLiteral("메모")}),
            token, 1200);
        QCOMPARE(int(a.status.error_code()), int(grpc::DEADLINE_EXCEEDED));
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        // The service stopped the statement while the row is still held.
        QTRY_VERIFY_WITH_TIMEOUT(
            sql(*server,
                QStringLiteral("SELECT 'ACTIVE=' || COUNT(*) FROM MON$STATEMENTS S JOIN MON$ATTACHMENTS A ON "
                               "A.MON$ATTACHMENT_ID = S.MON$ATTACHMENT_ID WHERE A.MON$USER = 'VORN_GATE' "
                               "AND S.MON$STATE = 1 AND S.MON$SQL_TEXT CONTAINING 'REGISTED_CENTER_UPD';"))
                .contains(QLatin1String("ACTIVE=0")),
            5000);
        // Only now is the lock released. The following lookup shows that the club's session still
        // works after the cancelled call.
        holder.write("ROLLBACK;\nQUIT;\n");
        QVERIFY(holder.waitForFinished(10000));
        const Answer after = c.run("REGISTED_CENTER_PICTURE_SEL", {1}, token);
        QVERIFY2(after.ok(), qPrintable(after.why()));
    }
};

QTEST_GUILESS_MAIN(tst_gate)
#include "tst_gate.moc"
