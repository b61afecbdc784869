// The publishing tool: key pair, signature, and a publication the client accepts.

#include "app/Updater.h"
#include "data/Connection.h"
#include "data/StoredProc.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

class TestUpdatePublish : public QObject
{
    Q_OBJECT

    struct Run
    {
        int code = -1;
        QString out;
        QString err;
    };

    QString tool() const
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/vorn-publish");
    }

    Run run(const QStringList &args)
    {
        QProcess p;
        p.start(tool(), args);
        Run r;
        if (!p.waitForFinished(60000))
            return r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // A settings file of its own: test programs run in parallel and share the default one.
        QCoreApplication::setApplicationName(QStringLiteral("vorn-online-") +
                                             QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        QVERIFY2(QFileInfo(tool()).isExecutable(), qPrintable(tool()));
        QVERIFY(m_dir.isValid());
    }

    void cleanup() { QSettings().remove(QStringLiteral("Update/PublicKey")); }

    void trustedKeyIsBuiltInUnlessSet()
    {
        QCOMPARE(Updater::BuiltInPublicKey().size(), Updater::kPublicKeyBytes);
        QCOMPARE(Updater::TrustedPublicKey(), Updater::BuiltInPublicKey());
        const Updater::KeyPair own = Updater::GenerateKeyPair();
        QSettings().setValue(QStringLiteral("Update/PublicKey"), Updater::ToText(own.publicKey));
        QCOMPARE(Updater::TrustedPublicKey(), own.publicKey);
        // A setting that is not a key trusts nothing, rather than falling back.
        QSettings().setValue(QStringLiteral("Update/PublicKey"), QStringLiteral("not a key"));
        QVERIFY(Updater::TrustedPublicKey().isEmpty());
        const QByteArray sig = Updater::SignInstaller("abc", QStringLiteral("1.0"), own.secretKey);
        QVERIFY(!Updater::VerifyInstaller("abc", QStringLiteral("1.0"), sig, Updater::TrustedPublicKey()));
    }

    void keygenWritesASecretAndAPublicKey()
    {
        const QString key = m_dir.filePath(QStringLiteral("k1.key"));
        const Run r = run({QStringLiteral("keygen"), key});
        QCOMPARE(r.code, 0);
        QFile sf(key), pf(key + QStringLiteral(".pub"));
        QVERIFY(sf.open(QIODevice::ReadOnly) && pf.open(QIODevice::ReadOnly));
        const QByteArray sk = Updater::FromText(QString::fromLatin1(sf.readAll()), Updater::kSecretKeyBytes);
        const QByteArray pk = Updater::FromText(QString::fromLatin1(pf.readAll()), Updater::kPublicKeyBytes);
        QCOMPARE(sk.size(), Updater::kSecretKeyBytes);
        QCOMPARE(pk.size(), Updater::kPublicKeyBytes);
        QCOMPARE(QFileInfo(key).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        // A key pair: what the secret signs, the public key verifies.
        const QByteArray sig = Updater::SignInstaller("abc", QStringLiteral("1.0"), sk);
        QVERIFY(Updater::VerifyInstaller("abc", QStringLiteral("1.0"), sig, pk));
        QVERIFY(r.out.contains(Updater::ToText(pk)));
        QVERIFY(!r.out.contains(Updater::ToText(sk)));

        // An existing key is never overwritten.
        const Run again = run({QStringLiteral("keygen"), key});
        QCOMPARE(again.code, 1);
        sf.seek(0);
        QCOMPARE(Updater::FromText(QString::fromLatin1(sf.readAll()), Updater::kSecretKeyBytes), sk);
    }

    void publishedVersionIsOfferedAndVerifies()
    {
        const QString key = m_dir.filePath(QStringLiteral("k2.key"));
        QCOMPARE(run({QStringLiteral("keygen"), key}).code, 0);
        QFile pf(key + QStringLiteral(".pub"));
        QVERIFY(pf.open(QIODevice::ReadOnly));
        const QString publicText = QString::fromLatin1(pf.readAll()).trimmed();

        QByteArray installer(200000, '\0');
        for (char &c : installer)
            c = char(QRandomGenerator::global()->bounded(256));
        const QString installerPath = m_dir.filePath(QStringLiteral("setup.exe"));
        QFile f(installerPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(installer);
        f.close();

        TestDb db(false);
        const Run r =
            run({QStringLiteral("publish"), QStringLiteral("--key"), key, QStringLiteral("--version"),
                 QStringLiteral("1.0.0.10"), QStringLiteral("--db"), db.path(), installerPath});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.err.contains(publicText)); // warns that the key is not the built-in one

        data::Connection conn;
        conn.setSettings(db.settings());
        conn.setMode(data::Connection::Mode::Disconnected);
        data::StoredProc versionSel(&conn, QStringLiteral("VERSION_MANAGER_SEL"));
        data::StoredProc fileSel(&conn, QStringLiteral("UPDATE_FILE_SEL"));
        const QString version = Updater::GetServerVersion(versionSel);
        QCOMPARE(version, QStringLiteral("1.0.0.10"));
        QVERIFY(Updater::IsNewer(version, QStringLiteral("1.0.0.9")));

        // Signed with a key the program does not know: refused until the deployment sets it.
        QVERIFY_THROWS_EXCEPTION(Updater::Refused, Updater::FetchVerifiedInstaller(fileSel, version));
        QSettings().setValue(QStringLiteral("Update/PublicKey"), publicText);
        QCOMPARE(Updater::FetchVerifiedInstaller(fileSel, version), installer);

        // The signature printed by "sign" is the one that was published.
        const Run s = run({QStringLiteral("sign"), QStringLiteral("--key"), key, QStringLiteral("--version"),
                           QStringLiteral("1.0.0.10"), installerPath});
        QCOMPARE(s.code, 0);
        QCOMPARE(Updater::FromText(s.out.trimmed(), Updater::kSignatureBytes),
                 Updater::GetInstallerSignature(conn));
    }

    void refusesBadInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        const QString key = m_dir.filePath(QStringLiteral("k3.key"));
        const QString setup = m_dir.filePath(QStringLiteral("small.exe"));
        const QString empty = m_dir.filePath(QStringLiteral("empty.exe"));
        const QString missingDb = m_dir.filePath(QStringLiteral("none.fdb"));
        QTest::newRow("missing database") << QStringList{QStringLiteral("publish"),
                                                         QStringLiteral("--key"),
                                                         key,
                                                         QStringLiteral("--version"),
                                                         QStringLiteral("1.0.0.2"),
                                                         QStringLiteral("--db"),
                                                         missingDb,
                                                         setup}
                                          << QStringLiteral("데이터베이스 파일이 없습니다");
        QTest::newRow("empty installer")
            << QStringList{QStringLiteral("sign"),      QStringLiteral("--key"),   key,
                           QStringLiteral("--version"), QStringLiteral("1.0.0.2"), empty}
            << QStringLiteral("설치 파일이 비어 있습니다");
        QTest::newRow("version too long") << QStringList{QStringLiteral("sign"),
                                                         QStringLiteral("--key"),
                                                         key,
                                                         QStringLiteral("--version"),
                                                         QStringLiteral("1.0.0.2222222222222222222"),
                                                         setup}
                                          << QStringLiteral("20자 이하");
        QTest::newRow("not a key")
            << QStringList{QStringLiteral("sign"),      QStringLiteral("--key"),   setup,
                           QStringLiteral("--version"), QStringLiteral("1.0.0.2"), setup}
            << QStringLiteral("서명 키 파일이 아닙니다");
    }

    void refusesBadInput()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const QString key = m_dir.filePath(QStringLiteral("k3.key"));
        if (!QFile::exists(key))
            QCOMPARE(run({QStringLiteral("keygen"), key}).code, 0);
        QFile small(m_dir.filePath(QStringLiteral("small.exe")));
        QVERIFY(small.open(QIODevice::WriteOnly));
        small.write("#!/bin/sh\n");
        small.close();
        QFile empty(m_dir.filePath(QStringLiteral("empty.exe")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();

        const Run r = run(args);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }
};

VORN_TEST_MAIN(TestUpdatePublish)
#include "tst_update_publish.moc"
