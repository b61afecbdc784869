/*
 * Loads ConnectionSettings from system-scope and user-scope QSettings files kept in temporary
 * directories, and checks which link it picks, the address, the pinned fingerprint, the timeout
 * and the message for an old server setting. load_data describes each deployment as two maps of
 * keys plus the expected results. load writes both maps, calls ConnectionSettings::load() and
 * compares each result. For the old-server rows it also opens a Connection and expects it to
 * refuse with that same message. serverSettingsInCode covers settings built in code rather than
 * read from files.
 */
#include "data/Connection.h"
#include "data/ConnectionSettings.h"
#include "data/DbError.h"
#include "support/CoreTestMain.h"

#include <QCryptographicHash>
#include <QSettings>
#include <QTemporaryDir>

using data::ConnectionSettings;

namespace {

// A digest to pin, and the ways a deployment may write it.
QByteArray digest()
{
    // The hashed text only has to give a fixed 32-byte value; each row compares the parsed
    // fingerprint against these same bytes.
    return QCryptographicHash::hash("the service's certificate", QCryptographicHash::Sha256);
}

QString colons(const QByteArray &d)
{
    // Upper-case hex with a colon between bytes: the bytes 0xab 0x01 give "AB:01", and a 32-byte
    // digest gives 64 digits plus 31 colons, 95 characters.
    return QString::fromLatin1(d.toHex(':')).toUpper();
}

QString spaced(const QByteArray &d)
{
    // Lower-case hex with a space between bytes, e.g. "ab 01", so the rows show that neither the
    // separator nor the case matters.
    return QString::fromLatin1(d.toHex(' '));
}

void write(QSettings::Scope scope, const QVariantMap &values)
{
    // Opened with the application's organisation and name; the QSettings object is destroyed when
    // the function returns, which writes the values to the file before load() reads them.
    QSettings s(scope, QCoreApplication::organizationName(), QCoreApplication::applicationName());
    for (auto it = values.begin(); it != values.end(); ++it)
        s.setValue(it.key(), it.value());
}

QString fileOf(QSettings::Scope scope)
{
    // Path of the native file for that scope under the directory given to setPath; the old-server
    // message must name this file.
    return QSettings(scope, QCoreApplication::organizationName(), QCoreApplication::applicationName())
        .fileName();
}

} // namespace

class TestRemoteSettings : public QObject
{
    Q_OBJECT
private slots:
    // The deployment's files → which link the program takes and what it says is missing.
    void load_data()
    {
        // The two maps hold the keys written to the system file and to the user's file, either of
        // which may be empty.
        QTest::addColumn<QVariantMap>("system");
        QTest::addColumn<QVariantMap>("user");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("fingerprint");
        QTest::addColumn<int>("timeout");
        // "" : nothing missing; "system"/"user": the old-server sentence naming that file.
        QTest::addColumn<QString>("legacyFile");

        const QString gate = "gate.association.kr:8443";
        // With neither file written the expected result is the embedded demo, not remote, with a
        // 15-second timeout; every row expects 15 unless it writes a timeout key.
        QTest::newRow("nothing anywhere: the demo")
            << QVariantMap{} << QVariantMap{} << false << true << "" << QByteArray() << 15 << "";
        QTest::newRow("service with a fingerprint, no password needed")
            << QVariantMap{{"Server/Address", gate}, {"Server/Certificate", colons(digest())}}
            << QVariantMap{} << true << false << gate << digest() << 15 << "";
        QTest::newRow("fingerprint with spaces, lower case")
            << QVariantMap{{"Server/Address", gate}, {"Server/Certificate", spaced(digest())}}
            << QVariantMap{} << true << false << gate << digest() << 15 << "";
        QTest::newRow("certificate file: no fingerprint")
            << QVariantMap{{"Server/Address", gate}, {"Server/Certificate", "/etc/vorn/gate.pem"}}
            << QVariantMap{} << true << false << gate << QByteArray() << 15 << "";
        // chopped(1) drops the last hex digit, leaving 94 characters, and the expected fingerprint
        // is then empty, as it is for a file path.
        QTest::newRow("one hex digit short: not a fingerprint")
            << QVariantMap{{"Server/Address", gate}, {"Server/Certificate", colons(digest()).chopped(1)}}
            << QVariantMap{} << true << false << gate << QByteArray() << 15 << "";
        // The user's address is written with surrounding blanks and expected back trimmed, and it
        // overrides the system's address.
        QTest::newRow("user's address wins")
            << QVariantMap{{"Server/Address", gate}} << QVariantMap{{"Server/Address", " 10.0.0.5:9000 "}}
            << true << false << "10.0.0.5:9000" << QByteArray() << 15 << "";
        // An empty user address counts as unset, so the system address still applies.
        QTest::newRow("empty user address keeps the system's service")
            << QVariantMap{{"Server/Address", gate}} << QVariantMap{{"Server/Address", ""}} << true << false
            << gate << QByteArray() << 15 << "";
        QTest::newRow("service in the user's file only")
            << QVariantMap{} << QVariantMap{{"Server/Address", gate}} << true << false << gate << QByteArray()
            << 15 << "";
        // Database keys next to Server/Address neither mark the deployment as old nor keep the
        // password; load checks the password is empty for every remote row.
        QTest::newRow("service next to an old server and password")
            << QVariantMap{{"Server/Address", gate},
                           {"Database/Server", "db.association.kr"},
                           {"Database/Password", "old-secret"}}
            << QVariantMap{} << true << false << gate << QByteArray() << 15 << "";
        // Only Database keys and no address: neither remote nor embedded, and legacyFile names the
        // scope whose file the message must cite.
        QTest::newRow("old server in the system file")
            << QVariantMap{{"Database/Server", "db.association.kr"}, {"Database/Password", "old-secret"}}
            << QVariantMap{} << false << false << "" << QByteArray() << 15 << "system";
        QTest::newRow("old server in the user's file")
            << QVariantMap{} << QVariantMap{{"Database/Server", "db.association.kr"}} << false << false << ""
            << QByteArray() << 15 << "user";
        // An address in the user's file lifts the old-server state that the system file's Database
        // key would otherwise cause.
        QTest::newRow("old server, service added by the user")
            << QVariantMap{{"Database/Server", "db.association.kr"}} << QVariantMap{{"Server/Address", gate}}
            << true << false << gate << QByteArray() << 15 << "";
        // Server/Timeout takes precedence over Database/Timeout, so 40 is expected rather than 20.
        QTest::newRow("timeout of the service")
            << QVariantMap{{"Server/Address", gate}, {"Server/Timeout", 40}, {"Database/Timeout", 20}}
            << QVariantMap{} << true << false << gate << QByteArray() << 40 << "";
        // Without Server/Timeout, Database/Timeout 20 replaces the default of 15.
        QTest::newRow("database timeout still read")
            << QVariantMap{{"Server/Address", gate}, {"Database/Timeout", 20}} << QVariantMap{} << true
            << false << gate << QByteArray() << 20 << "";
    }
    void load()
    {
        QFETCH(QVariantMap, system);
        QFETCH(QVariantMap, user);
        QFETCH(bool, remote);
        QFETCH(bool, embedded);
        QFETCH(QString, address);
        QFETCH(QByteArray, fingerprint);
        QFETCH(int, timeout);
        QFETCH(QString, legacyFile);

        // Both temporary directories are removed at the end of each row, so every row starts from
        // empty files; setPath has to come before the writes and the load so that both use these
        // directories.
        QTemporaryDir systemDir, userDir;
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, systemDir.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userDir.path());
        write(QSettings::SystemScope, system);
        write(QSettings::UserScope, user);

        const ConnectionSettings s = ConnectionSettings::load();
        QCOMPARE(s.remote(), remote);
        QCOMPARE(s.embedded(), embedded);
        QCOMPARE(s.address, address);
        QCOMPARE(s.certificateFingerprint(), fingerprint);
        QCOMPARE(s.timeoutSeconds, timeout);
        QCOMPARE(s.legacyServer, !legacyFile.isEmpty());
        if (remote) {
            QCOMPARE(s.displayAddress(), address);
            QVERIFY(s.password.isEmpty()); // the database login is the service's alone
            // The expected certificate is the text exactly as written, the system value if present
            // and otherwise the user's, whether or not it parses as a fingerprint.
            const QString written =
                system.value("Server/Certificate", user.value("Server/Certificate")).toString();
            QCOMPARE(s.certificate, written);
        }

        const QString missing = s.missingSetting();
        if (legacyFile.isEmpty()) {
            QVERIFY2(missing.isEmpty(), qPrintable(missing));
            return;
        }
        // The message must name the file of the scope that holds the old setting, show a [Server]
        // section with Address and Certificate keys, and never ask for a password.
        const QString file = fileOf(legacyFile == "system" ? QSettings::SystemScope : QSettings::UserScope);
        QVERIFY2(missing.contains(file), qPrintable(missing));
        QVERIFY2(missing.contains("[Server]") && missing.contains("Address=호스트:포트") &&
                     missing.contains("Certificate="),
                 qPrintable(missing));
        QVERIFY2(!missing.contains("Password"), qPrintable(missing));
        // The program says so instead of trying the old server.
        data::Connection connection;
        // open() is expected to throw a Connection-kind DbError whose message equals
        // missingSetting() and to leave the connection closed; reaching QFAIL means it tried to
        // connect.
        connection.setSettings(s);
        try {
            connection.open();
            QFAIL("an old server setting was tried");
        } catch (const data::DbError &e) {
            QCOMPARE(e.kind(), data::DbError::Kind::Connection);
            QCOMPARE(e.message(), missing);
        }
        QVERIFY(!connection.isConnected());
    }

    // Settings made in code for a Firebird server (the service's own, the direct tests) are not
    // old deployments: they still need just a password.
    void serverSettingsInCode()
    {
        // A default-built settings object with only server set is a direct server link: not
        // remote, not embedded and not legacy, and its display address adds port 3050.
        ConnectionSettings s;
        s.server = "127.0.0.1";
        QVERIFY(!s.remote());
        QVERIFY(!s.embedded());
        QVERIFY(!s.legacyServer);
        QCOMPARE(s.displayAddress(), QString("127.0.0.1:3050"));
        // Here the missing setting is the password; once the password is set, nothing is missing.
        QVERIFY(s.missingSetting().contains("Password"));
        s.password = "set";
        QVERIFY(s.missingSetting().isEmpty());
        // Setting address makes the link remote, and the display address becomes that address
        // unchanged, port included.
        s.address = "127.0.0.1:8443";
        QVERIFY(s.remote());
        QCOMPARE(s.displayAddress(), QString("127.0.0.1:8443"));
    }
};

VORN_CORE_TEST_MAIN(TestRemoteSettings)
#include "tst_remote_settings.moc"
