/*
 * Finds the certificate that a configured fingerprint pins, for connect() to trust. pinnedTrust()
 * first looks in a process-wide cache keyed by address and fingerprint. On a miss it splits the
 * address, opens a TLS socket without verification, compares the SHA-256 digest of the leaf
 * certificate with the fingerprint and returns the leaf as PEM. When the leaf does not name the
 * host the way gRPC checks names, it also returns a name from the certificate for gRPC to check
 * against. The mutex guards only the lookup and the insert, so two threads may check the same
 * server at once.
 */
#include "data/RemoteTrust.h"

#include "common/Log.h"
#include "data/RemoteErrors.h"

#include <QCryptographicHash>
#include <QHash>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

#include <mutex>

namespace data::remote {

namespace {

// "host:port", "[v6]:port", or a host alone (port 443).
bool splitAddress(const QString &address, QString *host, quint16 *port)
{
    // "[::1]:50051" gives host ::1 and port 50051, and "host:8443" gives host and 8443. An address
    // without a port gets 443; a port of 0 or one that does not parse fails, and so does an empty
    // host.
    const QString a = address.trimmed();
    QString portText;
    if (a.startsWith(u'[')) {
        const qsizetype end = a.indexOf(u']');
        if (end < 0)
            return false;
        *host = a.mid(1, end - 1);
        const QString rest = a.mid(end + 1);
        if (rest.startsWith(u':'))
            portText = rest.mid(1);
        else if (!rest.isEmpty())
            return false;
    } else if (a.count(u':') == 1) {
        const qsizetype colon = a.indexOf(u':');
        *host = a.left(colon);
        portText = a.mid(colon + 1);
    } else {
        *host = a;
    }
    bool ok = true;
    *port = portText.isEmpty() ? 443 : portText.toUShort(&ok);
    return ok && *port != 0 && !host->isEmpty();
}

// Function-local statics, built on first use and shared by all sessions.
std::mutex &trustMutex()
{
    static std::mutex m;
    return m;
}

QHash<QString, Trust> &trustCache()
{
    static QHash<QString, Trust> cache;
    return cache;
}

// A wildcard covers one label only: "*.a.b" matches "x.a.b" but not "a.b" or "y.x.a.b".
bool nameMatches(const QString &pattern, const QString &host)
{
    if (pattern.compare(host, Qt::CaseInsensitive) == 0)
        return true;
    if (!pattern.startsWith(QLatin1String("*.")))
        return false;
    const qsizetype dot = host.indexOf(u'.');
    return dot > 0 && host.mid(dot).compare(pattern.mid(1), Qt::CaseInsensitive) == 0;
}

// Whether gRPC's own check of the host name will accept the certificate.
bool namesHost(const QSslCertificate &cert, const QString &host)
{
    // An IP host is matched only against IP entries. A DNS host is matched against DNS entries,
    // and against the common name only when there are no DNS entries.
    const auto alt = cert.subjectAlternativeNames();
    const QHostAddress ip(host);
    if (!ip.isNull()) {
        for (const QString &a : alt.values(QSsl::IpAddressEntry))
            if (QHostAddress(a).isEqual(ip))
                return true;
        return false;
    }
    const QStringList dns = alt.values(QSsl::DnsEntry);
    for (const QString &d : dns)
        if (nameMatches(d, host))
            return true;
    if (dns.isEmpty())
        for (const QString &cn : cert.subjectInfo(QSslCertificate::CommonName))
            if (nameMatches(cn, host))
                return true;
    return false;
}

// Returns the first DNS entry without a wildcard, else the first such common name, else empty.
QString firstName(const QSslCertificate &cert)
{
    for (const QString &d : cert.subjectAlternativeNames().values(QSsl::DnsEntry))
        if (!d.contains(u'*'))
            return d;
    for (const QString &cn : cert.subjectInfo(QSslCertificate::CommonName))
        if (!cn.contains(u'*'))
            return cn;
    return {};
}

} // namespace

Trust pinnedTrust(const ConnectionSettings &s, const QByteArray &fingerprint, int ms)
{
    // The same address with another fingerprint is a separate cache entry.
    const QString key = s.address.trimmed() + u'|' + QString::fromLatin1(fingerprint.toHex());
    {
        std::lock_guard lock(trustMutex());
        const auto it = trustCache().constFind(key);
        if (it != trustCache().constEnd())
            return *it;
    }
    QString host;
    quint16 port = 0;
    if (!splitAddress(s.address, &host, &port))
        throw connectionError(
            QStringLiteral("설정 파일의 [Server] Address 값(%1)은 호스트:포트 형식이 아닙니다. "
                           "설정 값을 협회 사무국에 확인하세요.")
                .arg(s.address.trimmed()));
    if (!QSslSocket::supportsSsl())
        throw connectionError(unreachableText(s), QStringLiteral("no TLS support for the certificate check"));
    QSslSocket socket;
    QSslConfiguration conf = socket.sslConfiguration();
    // No verification here: the digest comparison below is the check, so a self-signed certificate
    // passes when its digest matches.
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    conf.setAllowedNextProtocols({QByteArrayLiteral("h2")});
    socket.setSslConfiguration(conf);
    socket.connectToHostEncrypted(host, port);
    const bool encrypted = socket.waitForEncrypted(std::max(1, ms));
    const QList<QSslCertificate> chain = socket.peerCertificateChain();
    const QString why = socket.errorString();
    // The chain and the error text are taken before abort() closes the socket.
    socket.abort();
    if (!encrypted || chain.isEmpty())
        throw connectionError(unreachableText(s), QStringLiteral("certificate check: %1").arg(why));
    const QSslCertificate &leaf = chain.first();
    // The fingerprint is compared byte for byte with the raw SHA-256 digest of the leaf.
    const QByteArray seen = leaf.digest(QCryptographicHash::Sha256);
    if (seen != fingerprint)
        throw connectionError(
            QStringLiteral("협회 서버의 인증서가 설정된 지문과 다릅니다. 다른 서버에 연결되었을 수 "
                           "있어 연결하지 않았습니다. 설정 파일의 [Server] Certificate 값을 "
                           "협회 사무국에 확인하세요."),
            QStringLiteral("certificate fingerprint %1, expected %2")
                .arg(QString::fromLatin1(seen.toHex(':')), QString::fromLatin1(fingerprint.toHex(':'))));
    Trust t;
    t.pem = leaf.toPem().toStdString();
    // targetName stays empty when the leaf names the host, and then connect() sets no override.
    if (!namesHost(leaf, host))
        t.targetName = firstName(leaf).toStdString();
    Log::info(QStringLiteral("%1: certificate %2 matches the settings%3")
                  .arg(s.address.trimmed(), leaf.subjectDisplayName(),
                       t.targetName.empty()
                           ? QString()
                           : QStringLiteral(", checked as %1").arg(QString::fromStdString(t.targetName))));
    // Only a certificate that passed is cached; a failure is checked again on the next attempt.
    std::lock_guard lock(trustMutex());
    trustCache().insert(key, t);
    return t;
}

} // namespace data::remote
