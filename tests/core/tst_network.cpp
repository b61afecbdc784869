// The program's connection to the association's server over the network: the Firebird server on
// 127.0.0.1:3050 set up by the project's own command, reached with the client login as a
// deployment does. What that login may and may not do, how the link is encrypted, and what the
// program does when the server stops, freezes or drops the link.
#include "data/DbError.h"
#include "data/StoredProc.h"
#include "data/UDataModule1.h"
#include "support/CoreTestMain.h"
#include "support/DemoLogins.h"
#include "support/TestServer.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <firebird/Interface.h>
#include <ibase.h>

using namespace data;

namespace {

// Runs the director login lookup for the demo official of 2026, with the first six digits as the
// key, and returns the rows found: 1 when the login matches, 0 when it does not. Every input is
// set again on each call, so one StoredProc can be rerun after the server stopped or the link
// dropped.
int loginRows(StoredProc &p)
{
    p.setParam(QStringLiteral("RYEAR"), 2026);
    p.setParam(QStringLiteral("NAME"), QStringLiteral("김민준"));
    p.setParam(QStringLiteral("JUMIN"), QStringLiteral("780412"));
    p.requery();
    return p.recordCount();
}

// Opens a new entry list for competition 1, director 1 and school 3 under the connection's
// binding. With the approved demo binding the tests below expect 3 rows, so the count also shows
// that a reattached connection was bound again.
int entries(Connection &c)
{
    StoredProc list(&c, QStringLiteral("APPLIED_ATHLETE_SEL"));
    list.setParam(QStringLiteral("COMPET"), 1);
    list.setParam(QStringLiteral("DIRECTOR"), 1);
    list.setParam(QStringLiteral("SCHOOL"), 3);
    list.open();
    return list.recordCount();
}

// An attach with the client library's own defaults but the wire encryption switched off.
QString attachUnencrypted(const ConnectionSettings &s)
{
    using namespace Firebird;
    // Goes round the program's Connection, which asks for encryption itself, and attaches through
    // the Firebird client's own interfaces, so that only this one setting differs from a default
    // client.
    IMaster *master = fb_get_master_interface();
    // ThrowStatusWrapper turns any error status into an FbException, so the one catch below covers
    // building the parameter block, the attach and the detach.
    ThrowStatusWrapper st(master->getStatus());
    try {
        IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, s.user.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_password, s.password.toUtf8().constData());
        // isc_dpb_config carries configuration for this attachment alone; with WireCrypt disabled,
        // a server that requires wire encryption refuses the attach.
        dpb->insertString(&st, isc_dpb_config, "WireCrypt = Disabled");
        IProvider *provider = master->getDispatcher();
        IAttachment *att = provider->attachDatabase(&st, s.connectString().toUtf8().constData(),
                                                    dpb->getBufferLength(&st), dpb->getBuffer(&st));
        // An attach that succeeds is dropped at once. An empty return means the unencrypted link
        // was let in, and any text means it was refused.
        dpb->dispose();
        att->detach(&st);
        provider->release();
        return {};
    } catch (const FbException &e) {
        // formatStatus writes the status as text, cut to the buffer's 512 bytes; the caller only
        // looks for one word in it.
        char buf[512];
        master->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
        return QString::fromUtf8(buf);
    }
}

// The staff's publishing procedure (not in the client's catalogue).
const ProcDef &publishProc()
{
    return data::updatePublish();
}

void publish(Connection &c, const QString &version)
{
    // The six inputs follow UPDATE_PUBLISH's order, as in its isql row in the data table below.
    // Only the version differs between calls, and program 1 is the one VERSION_MANAGER_SEL is read
    // for afterwards.
    c.call(publishProc(),
           {1, version, QVariant(), QStringLiteral("1"), QByteArray("installer"), QStringLiteral("x")});
}

} // namespace

// Every test shares one server started in initTestCase. cleanup thaws it after each test, so a
// test that fails while the server is frozen does not leave the next test facing a frozen server.
class TestNetwork : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestServer> m_server;

private slots:
    void initTestCase() { VORN_START_TEST_SERVER(m_server); }
    void cleanup() { TestServer::thaw(); }

    void clientLoginMayOnlyCallTheProgramsProcedures_data()
    {
        // Each row pairs one statement with the text its refusal must contain, matched as a
        // substring of isql's output.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("read a table") << "SELECT COUNT(*) FROM APPLIED_ATHLETE;"
                                      << "no permission for SELECT access to TABLE APPLIED_ATHLETE";
        QTest::newRow("write a table") << "UPDATE APPLIED_ATHLETE SET A_PAYED = 1;"
                                       << "no permission for UPDATE access to TABLE APPLIED_ATHLETE";
        QTest::newRow("change the schema") << "CREATE TABLE STOLEN (X INTEGER);"
                                           << "There is no privilege for this operation";
        QTest::newRow("drop a procedure") << "DROP PROCEDURE APPLIED_ATHLETE_SEL;"
                                          << "no permission for DROP access to PROCEDURE";
        QTest::newRow("create a login") << "CREATE USER INTRUDER PASSWORD 'x';"
                                        << "no permission for INSERT";
        QTest::newRow("change its own password") << "ALTER CURRENT USER SET PASSWORD 'mine';"
                                                 << "only SYSDBA may change it";
        QTest::newRow("publish an update")
            << "EXECUTE PROCEDURE UPDATE_PUBLISH(1, '9.9', NULL, '1', NULL, 'x');"
            << "no permission for EXECUTE access to PROCEDURE UPDATE_PUBLISH";
        QTest::newRow("bind itself") << "EXECUTE PROCEDURE VORN_BIND 'D', 1, 2026;"
                                     << "no permission for EXECUTE access to PROCEDURE VORN_BIND";
    }
    void clientLoginMayOnlyCallTheProgramsProcedures()
    {
        QFETCH(QString, sql);
        QFETCH(QString, refusal);
        QString out;
        // The statement runs through isql as the client login, with the password taken from the
        // environment. isql has to report failure, and its output has to hold the expected
        // refusal.
        QVERIFY(!m_server->isql(QStringLiteral("VORN_CLIENT"), qEnvironmentVariable("VORN_CLIENT_PASSWORD"),
                                sql + QStringLiteral("\nCOMMIT;\n"), &out));
        QVERIFY2(out.contains(refusal), qPrintable(out));
        // What the program does call works with the same login.
        QVERIFY(m_server->isql(QStringLiteral("VORN_CLIENT"), qEnvironmentVariable("VORN_CLIENT_PASSWORD"),
                               QStringLiteral("SELECT COUNT(*) FROM COMPETITIONS_SEL_SHOW;\n"), &out));
        // A full select as well as the count, with isql's output shown if the procedure refuses
        // the client.
        QVERIFY2(m_server->isql(QStringLiteral("VORN_CLIENT"), qEnvironmentVariable("VORN_CLIENT_PASSWORD"),
                                QStringLiteral("SELECT * FROM COMPETITIONS_SEL_SHOW;\n"), &out),
                 qPrintable(out));
    }

    void staffLoginPublishesAndClientDoesNot()
    {
        Connection client;
        client.setSettings(m_server->directClient());
        try {
            publish(client, QStringLiteral("9.9.9.9"));
            QFAIL("the client login published");
        } catch (const DbError &e) {
            // A refusal by the server's permissions comes back as Kind::Refused with a Korean
            // message, not as a connection or server fault.
            QCOMPARE(e.kind(), DbError::Kind::Refused);
            QVERIFY(e.message().contains(QStringLiteral("권한이 없습니다")));
        }
        Connection staff;
        staff.setSettings(m_server->directStaff());
        publish(staff, QStringLiteral("9.9.9.8"));
        // The client login may still read the published version through its own procedure, on the
        // same connection that was just refused.
        StoredProc version(&client, QStringLiteral("VERSION_MANAGER_SEL"));
        version.setParam(QStringLiteral("PROGRAM_ID"), 1);
        version.open();
        QCOMPARE(version.fieldString(QStringLiteral("CURRENT_VERSION")), QStringLiteral("9.9.9.8"));
    }

    void linkMustBeEncrypted()
    {
        // An empty string, meaning the unencrypted attach was let in, fails this check, and so
        // does a refusal for another reason.
        QVERIFY(attachUnencrypted(m_server->directClient())
                    .contains(QStringLiteral("encrypt"), Qt::CaseInsensitive));
        Connection c; // the program requires it as well, and gets it
        c.setSettings(m_server->directClient());
        c.open();
        QVERIFY(c.isConnected());
    }

    void wrongPasswordIsRefusedWithoutShowingIt()
    {
        ConnectionSettings s = m_server->directClient();
        s.password = QStringLiteral("not-the-password");
        Connection c;
        c.setSettings(s);
        // The connection is never opened explicitly: opening the procedure attaches it, so the
        // refused login surfaces from p.open as a connection error.
        StoredProc p(&c, QStringLiteral("COMPETITIONS_SEL_SHOW"));
        try {
            p.open();
            QFAIL("a wrong password was accepted");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Connection);
            // The message names the server's address and must not hold the password that was
            // tried.
            QVERIFY(e.message().contains(QStringLiteral("127.0.0.1:3050")));
            QVERIFY(!e.message().contains(s.password));
        }
    }

    void missingPasswordIsSaidInKorean()
    {
        ConnectionSettings s = m_server->directClient();
        // With an empty password the connection fails at open with the program's own Korean
        // message, which points the user to the association office.
        s.password.clear();
        Connection c;
        c.setSettings(s);
        try {
            c.open();
            QFAIL("connected without a password");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Connection);
            QVERIFY2(e.message().contains(QStringLiteral("비밀번호가 설정되어 있지 않습니다")),
                     qPrintable(e.message()));
            QVERIFY(e.message().contains(QStringLiteral("협회 사무국")));
        }
    }

    void disconnectedModeDetachesAfterEachCall()
    {
        Connection c;
        c.setSettings(m_server->directClient());
        // In Disconnected mode the procedure keeps its rows after the call: M_NAME is read once
        // isConnected is already false.
        c.setMode(Connection::Mode::Disconnected);
        StoredProc p(&c, QStringLiteral("REGISTED_DIRECTOR_SEL_SEARCH2"));
        QCOMPARE(loginRows(p), 1);
        QVERIFY(!c.isConnected());
        QCOMPARE(p.fieldString(QStringLiteral("M_NAME")), QStringLiteral("김민준"));
    }

    void droppedLinkReconnectsAndBindsAgain()
    {
        TDataModule1 dm(m_server->directClient(), demo::binding(demo::kApproved));
        QCOMPARE(entries(*dm.UniConnection1), 3);
        // dropAttachments cuts the client login's attachments on the server side, so the kept
        // connection still believes it is attached.
        m_server->dropAttachments(QStringLiteral("VORN_CLIENT"));
        // The kept connection learns of the loss on its next call, then attaches and binds again.
        try {
            // The call right after the drop may fail or may already succeed; either is accepted. A
            // failure must be a Connection error whose message holds no raw English "Error" text.
            entries(*dm.UniConnection1);
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Connection);
            QVERIFY(!e.message().contains(QStringLiteral("Error")));
        }
        // Three rows again show that the connection attached anew and got the same binding, since
        // the list is read under it.
        QCOMPARE(entries(*dm.UniConnection1), 3);
    }

    void unitLosingItsLinkFailsAsAWhole()
    {
        Connection c;
        c.setSettings(m_server->directClient());
        c.setBinding(demo::binding(demo::kApproved));
        // Counted before the unit starts, to compare with once the unit is gone.
        const int before = entries(c);
        {
            UnitOfWork work(c);
            demo::insertEntry(c, QStringLiteral("20261213000000101"),
                              demo::validJumin(QStringLiteral("100101300101")));
            // Dropped after the first insert, so the unit holds one uncommitted insert when the
            // link goes.
            m_server->dropAttachments(QStringLiteral("VORN_CLIENT"));
            // Whoever catches the loss and goes on gets nowhere: no later call runs in a new
            // transaction, and the commit fails.
            QVERIFY_THROWS_EXCEPTION(DbError,
                                     demo::insertEntry(c, QStringLiteral("20261213000000102"),
                                                       demo::validJumin(QStringLiteral("100101300102"))));
            // The third insert must fail with Kind::Connection rather than attaching again and
            // running on its own, which would store an entry outside the unit.
            try {
                demo::insertEntry(c, QStringLiteral("20261213000000103"),
                                  demo::validJumin(QStringLiteral("100101300103")));
                QFAIL("a call ran after the unit lost its link");
            } catch (const DbError &e) {
                QCOMPARE(e.kind(), DbError::Kind::Connection);
            }
            // The commit fails too, since the transaction it would end went with the link.
            QVERIFY_THROWS_EXCEPTION(DbError, work.commit());
        }
        QCOMPARE(entries(c), before); // none of the three
    }

    void frozenServerEndsEachCallAtItsDeadline()
    {
        Connection c;
        ConnectionSettings s = m_server->directClient();
        // A 2-second deadline; each timed call below must end within it plus 5 seconds for the
        // cancel.
        s.timeoutSeconds = 2;
        c.setSettings(s);
        c.setBinding(demo::binding(demo::kApproved));
        QCOMPARE(entries(c), 3);
        // A second connection for the write. After its timed-out read, c attaches afresh on its
        // next call (as the end of this test shows), so a write on c would meet the frozen server
        // at attach and not in flight.
        Connection w;
        w.setSettings(s);
        w.setBinding(demo::binding(demo::kApproved));
        // Both connections are attached and bound before the freeze, so their calls reach the
        // frozen server as statements.
        QCOMPARE(entries(w), 3);

        TestServer::freeze();
        QElapsedTimer t;
        t.start();
        try {
            entries(c);
            QFAIL("a call answered from a frozen server");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Timeout);
            // The message states the 2-second deadline in Korean, and for a read it must not speak
            // of saving.
            QVERIFY2(e.message().contains(QStringLiteral("2초 안에 응답하지 않아")), qPrintable(e.message()));
            // A read saved nothing: the user is not sent to look for a half-done save.
            QVERIFY2(!e.message().contains(QStringLiteral("저장")), qPrintable(e.message()));
        }
        // 2000 ms of deadline plus 5000 ms for cancelling the call and reporting it.
        QVERIFY2(t.elapsed() < 2000 + 5000, qPrintable(QString::number(t.elapsed())));

        // A write may have been saved without its answer: the user is told to check the list.
        // (The server refuses this one once it runs again, so the list stays as it was.)
        t.restart();
        try {
            demo::insertEntry(w, QStringLiteral("20261213000000199"), QStringLiteral("12#4"));
            QFAIL("a write answered from a frozen server");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Timeout);
            QVERIFY2(e.message().contains(QStringLiteral("저장되었는지 목록에서 확인하세요")),
                     qPrintable(e.message()));
        }
        QVERIFY2(t.elapsed() < 2000 + 5000, qPrintable(QString::number(t.elapsed())));

        // A new connection gives up at the same deadline, in Korean.
        Connection fresh;
        fresh.setSettings(s);
        t.restart();
        try {
            fresh.open();
            QFAIL("attached to a frozen server");
        } catch (const DbError &e) {
            // Attaching to a frozen server may end as a timeout or as a connection failure; either
            // is accepted.
            QVERIFY(e.kind() == DbError::Kind::Timeout || e.kind() == DbError::Kind::Connection);
            // The server's own detail text, when there is any, must not appear in the user's
            // message.
            QVERIFY2(e.detail().isEmpty() || !e.message().contains(e.detail()), qPrintable(e.message()));
        }
        QVERIFY2(t.elapsed() < 2000 + 5000, qPrintable(QString::number(t.elapsed())));

        // Once the server runs again the same connection works: it attached afresh.
        TestServer::thaw();
        // After the thaw, c answers with its 3 rows again.
        QCOMPARE(entries(c), 3);
    }

    void callsWorkAgainAfterServerRestart()
    {
        Connection login;
        login.setSettings(m_server->directClient());
        // login detaches after every call while main stays attached, so the two meet the stop
        // differently.
        login.setMode(Connection::Mode::Disconnected);
        Connection main;
        main.setSettings(m_server->directClient());
        StoredProc loginProc(&login, QStringLiteral("REGISTED_DIRECTOR_SEL_SEARCH2"));
        StoredProc mainProc(&main, QStringLiteral("REGISTED_DIRECTOR_SEL_SEARCH2"));
        QCOMPARE(loginRows(loginProc), 1);
        QCOMPARE(loginRows(mainProc), 1);
        QVERIFY(main.isConnected());

        // Both the stop and the later start must succeed before the calls are judged.
        QVERIFY(TestServer::stop());
        try {
            // loginProc attaches for this call, so with the server stopped the attach itself
            // fails, and the message names the address.
            loginRows(loginProc);
            QFAIL("a call succeeded with the server stopped");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Connection);
            QVERIFY(e.message().contains(QStringLiteral("127.0.0.1:3050")));
        }
        QVERIFY(TestServer::start());

        // The login connection simply attaches again.
        QCOMPARE(loginRows(loginProc), 1);
        // The kept main connection learns of the loss on its next call, then reconnects.
        try {
            // main's first call after the restart may fail once with a Connection error or may
            // already succeed; the call after it must succeed.
            loginRows(mainProc);
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Connection);
        }
        QCOMPARE(loginRows(mainProc), 1);
    }

    void busyWritesHoldBackNoGarbageCollection()
    {
        // The writes' transaction commits each statement but keeps its number while open: on a
        // connection that never goes quiet it must still end now and then, or the server's
        // oldest active transaction stays at its start and no old record version is collected.
        Connection c;
        c.setSettings(m_server->directClient());
        c.setBinding(demo::binding(demo::kApproved));
        StoredProc list(&c, QStringLiteral("APPLIED_ATHLETE_SEL"));
        list.setParam(QStringLiteral("COMPET"), 1);
        list.setParam(QStringLiteral("DIRECTOR"), 1);
        list.setParam(QStringLiteral("SCHOOL"), 3);
        list.open();
        QVERIFY(list.recordCount() > 0);
        // The index is written back with its current value, so each write leaves the list as it
        // was and only the transaction's lifetime matters.
        const int id = list.fieldInt(QStringLiteral("ID"));
        const int idx = list.fieldInt(QStringLiteral("A_IDX"));
        StoredProc index(&c, QStringLiteral("APPLIED_ATHLETE_UPD_INDEX"));
        const auto write = [&] {
            index.setParam(QStringLiteral("ID"), id);
            index.setParam(QStringLiteral("A_IDX"), idx);
            index.execute();
        };
        // Reads MON$OLDEST_ACTIVE through isql as SYSDBA. If no line of the output is a bare
        // number, captured(1) is empty and the result is 0, which the first check rejects.
        const auto oldestActive = [this] {
            QString out;
            m_server->isql(QStringLiteral("SYSDBA"), qEnvironmentVariable("VORN_SYSDBA_PASSWORD"),
                           QStringLiteral("SELECT MON$OLDEST_ACTIVE FROM MON$DATABASE;\n"), &out);
            // MultilineOption lets ^ and $ match at each line, so isql's header lines are skipped
            // and the value line alone matches; being static, the pattern is compiled once.
            static const QRegularExpression number(QStringLiteral("^\\s*(\\d+)\\s*$"),
                                                   QRegularExpression::MultilineOption);
            return number.match(out).captured(1).toLongLong();
        };

        // One write before the first reading, so the writes' transaction is already open when the
        // oldest active number is taken.
        write();
        const qint64 atStart = oldestActive();
        QVERIFY(atStart > 0);
        QElapsedTimer busy;
        busy.start();
        // About 70 writes, one every 100 ms for 7 seconds, keep the connection busy with no quiet
        // gap; qWait runs the event loop between them.
        while (!busy.hasExpired(7000)) {
            write();
            QTest::qWait(100);
        }
        // A higher oldest active number means the writes' transaction was ended and replaced
        // during the busy spell.
        QVERIFY2(oldestActive() > atStart, "the busy connection's writes kept the oldest active transaction");
    }
};

VORN_CORE_TEST_MAIN(TestNetwork)
#include "tst_network.moc"
