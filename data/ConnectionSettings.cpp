/*
 * Builds the connection settings from the system-wide and the user's settings files and derives
 * from them the strings other code needs: the client library's connect text, the address shown in
 * errors, the certificate digest and the sentence about a missing or outdated setting. Only load()
 * reads files. The other instance methods work on the fields alone, so settings built in code
 * behave the same as loaded ones.
 */
#include "data/ConnectionSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace data {

QByteArray ConnectionSettings::certificateFingerprint() const
{
    QString hex = certificate;
    // Colons and spaces are removed first. "AB:CD:…", 32 pairs with 31 colons, becomes 64 digits.
    hex.remove(u':').remove(u' ');
    // A PEM file's path almost never has exactly 64 characters, and one that does still fails the
    // hex test below, so empty means "not a fingerprint".
    if (hex.size() != 64)
        return {};
    for (QChar c : hex) {
        // Lowered, so upper-case digits A–F are accepted too.
        const char16_t u = c.toLower().unicode();
        if (!(u >= u'0' && u <= u'9') && !(u >= u'a' && u <= u'f'))
            return {};
    }
    // 64 hex digits give the 32 bytes of a SHA-256 digest.
    return QByteArray::fromHex(hex.toLatin1());
}

QString ConnectionSettings::connectString() const
{
    if (embedded())
        return database;
    // The server's name is trimmed, so server " host ", port 3050 and database "/d/x.fdb" give
    // "host/3050:/d/x.fdb".
    return QStringLiteral("%1/%2:%3").arg(server.trimmed()).arg(port).arg(database);
}

QString ConnectionSettings::displayAddress() const
{
    // The service's address comes first, then the embedded file, then server:port.
    if (remote())
        return address.trimmed();
    if (embedded())
        return database;
    return QStringLiteral("%1:%2").arg(server.trimmed()).arg(port);
}

QString ConnectionSettings::missingSetting() const
{
    // An old server setting is reported before anything else, whatever else the settings hold.
    if (legacyServer)
        return QStringLiteral(
                   "설정 파일 %1 의 [Database] Server 설정은 더 이상 쓰지 않습니다.\n"
                   "협회 서비스의 주소를 [Server] 항목의 Address=호스트:포트 로 넣고, 인증서 지문은 "
                   "Certificate= 로 넣으세요.\n"
                   "설정 값은 협회 사무국에 문의하세요.")
            .arg(legacyServerFile);
    // A message about a missing password applies only to a direct server link with no password.
    if (embedded() || remote() || !password.isEmpty())
        return {};
    return QStringLiteral("협회 서버(%1)에 접속할 비밀번호가 설정되어 있지 않습니다.\n"
                          "설정 파일 %2 의 [Database] 항목에 Password 를 넣어야 합니다.\n"
                          "비밀번호는 협회 사무국에 문의하세요.")
        .arg(displayAddress(), systemSettingsFile());
}

QString ConnectionSettings::embeddedDemoPath()
{
    // The user's own writable data folder for this application.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(dir).filePath(QStringLiteral("vornmain.fdb"));
}

QString ConnectionSettings::systemSettingsFile()
{
    QSettings system(QSettings::SystemScope, QCoreApplication::organizationName(),
                     QCoreApplication::applicationName());
    // The path Qt uses for the system scope, returned whether or not the file exists.
    return system.fileName();
}

ConnectionSettings ConnectionSettings::load()
{
    ConnectionSettings s;
    const QString org = QCoreApplication::organizationName();
    const QString app = QCoreApplication::applicationName();
    QSettings system(QSettings::SystemScope, org, app);
    QSettings user(QSettings::UserScope, org, app);
    // Without this, the user object would itself fall back to system values, and value() could not
    // tell which file a value came from.
    user.setFallbacksEnabled(false);
    // The user's file wins value by value; an empty value there does not undo the system's.
    auto value = [&](const QString &group, const QString &key, const QVariant &fallback) {
        const QString path = group + u'/' + key;
        const QVariant v = user.value(path);
        // A blank value in the user's file is ignored. "Address=" there leaves the system's
        // service address in force.
        if (v.isValid() && !v.toString().trimmed().isEmpty())
            return v;
        return system.value(path, fallback);
    };
    const QString db = QStringLiteral("Database");
    const QString service = QStringLiteral("Server");
    s.address = value(service, QStringLiteral("Address"), QString()).toString().trimmed();
    s.certificate = value(service, QStringLiteral("Certificate"), QString()).toString().trimmed();
    s.provider = value(db, QStringLiteral("Provider"), s.provider).toString();
    s.server = value(db, QStringLiteral("Server"), QString()).toString().trimmed();
    s.port = value(db, QStringLiteral("Port"), s.port).toInt();
    s.user = value(db, QStringLiteral("User"), s.user).toString().trimmed();
    // The service holds the only database login: a password left in an old file stays unread.
    if (!s.remote())
        s.password = value(db, QStringLiteral("Password"), QString()).toString();
    // Server/Timeout wins, then Database/Timeout, then the default of 15 seconds.
    const int timeout =
        value(service, QStringLiteral("Timeout"), value(db, QStringLiteral("Timeout"), s.timeoutSeconds))
            .toInt();
    // Zero, a negative number or a non-number, which toInt() reads as 0, keeps the default.
    if (timeout > 0)
        s.timeoutSeconds = timeout;
    // The database setting depends on the mode, so it is read only after server and address are
    // known.
    if (s.embedded())
        s.database = value(db, QStringLiteral("EmbeddedPath"), embeddedDemoPath()).toString();
    else
        s.database = value(db, QStringLiteral("Database"), s.database).toString();
    // Programs no longer reach Firebird themselves; a file written for that says so instead of
    // trying a login it no longer has.
    if (!s.remote() && !s.server.isEmpty()) {
        // Direct Firebird settings in a file mark an old deployment. missingSetting() then reports
        // it.
        s.legacyServer = true;
        const QString key = QStringLiteral("Database/Server");
        // The file named in the message is the system file when it holds a non-blank Server value.
        // Otherwise it is the user's file.
        s.legacyServerFile =
            system.value(key).toString().trimmed().isEmpty() ? user.fileName() : system.fileName();
    }
    return s;
}

} // namespace data
