#include "app/Updater.h"

#include "data/Connection.h"
#include "data/StoredProc.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <sodium.h>
#include <sys/types.h>
#include <unistd.h>

namespace Updater {

namespace {

// The association's update key (public half). Its secret half stays with the association's
// staff and never enters the source tree.
const char kBuiltInPublicKey[] = "HkAqJB+0oPulcM+DpMqpWgO7+0JilAvJbMZLj4B5g5E=";

const char kSignatureContext[] = "vorn-online-update/1";

const QString kRefusedFooter = QStringLiteral("협회 사무국에 문의하세요. 프로그램을 종료합니다.");

void initSodium()
{
    if (sodium_init() < 0)
        throw AppError(QStringLiteral("암호 라이브러리를 초기화할 수 없습니다."));
}

// Splits a dotted version into its numbers (leading zeros removed); false when the text is not
// dotted decimal numbers.
bool dottedParts(const QString &text, QStringList *parts)
{
    static const QRegularExpression dotted(QStringLiteral("^\\d+(\\.\\d+)*$"));
    const QString t = text.trimmed();
    if (!dotted.match(t).hasMatch())
        return false;
    *parts = t.split(QLatin1Char('.'));
    for (QString &p : *parts) {
        while (p.size() > 1 && p.startsWith(QLatin1Char('0')))
            p.remove(0, 1);
    }
    return true;
}

// Compares two decimal numbers given as text without leading zeros, of any length.
int compareNumbers(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

const data::ProcDef &signatureSel()
{
    static const data::ProcDef def{"UPDATE_FILE_SIGNATURE_SEL",
                                   data::ProcKind::Select,
                                   {{"FILE_ID", data::ParamType::VarChar, 17}},
                                   {{"SIGNATURE", data::ParamType::VarChar, 100}}};
    return def;
}

const data::ProcDef &publishProc()
{
    static const data::ProcDef def{"UPDATE_PUBLISH",
                                   data::ProcKind::Execute,
                                   {{"PROGRAM_ID", data::ParamType::Integer, 0},
                                    {"CURRENT_VERSION", data::ParamType::VarChar, 20},
                                    {"UPDATE_MESSAGE", data::ParamType::VarChar, 255},
                                    {"FILE_ID", data::ParamType::VarChar, 17},
                                    {"UPDATE_FILE", data::ParamType::Blob, 0},
                                    {"SIGNATURE", data::ParamType::VarChar, 100}},
                                   {}};
    return def;
}

Launcher &launcherSlot()
{
    static Launcher slot;
    return slot;
}

EndAction &endActionSlot()
{
    static EndAction slot;
    return slot;
}

bool defaultLauncher(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void defaultEndAction()
{
    // exit() leaves every running loop at once, the login window's modal one included; the
    // queued exit also ends a main loop that is started only after that.
    QCoreApplication::exit(0);
    if (auto *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

// The executable's path of a process; empty when it is gone or not ours to read.
QString executableOf(qint64 pid)
{
    const QString link = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (link.isEmpty())
        return {};
    static const QString deleted = QStringLiteral(" (deleted)");
    return link.endsWith(deleted) ? link.chopped(deleted.size()) : link;
}

// Running means present and not a zombie waiting to be reaped.
bool isRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    if (close < 0 || close + 2 >= text.size())
        return false;
    const char state = text.at(close + 2);
    return state != 'Z' && state != 'X';
}

bool waitForEnd(const QList<qint64> &pids, int msec)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        bool any = false;
        for (qint64 pid : pids)
            any = any || isRunning(pid);
        if (!any)
            return true;
        if (timer.elapsed() > msec)
            return false;
        QThread::msleep(20);
    }
}

} // namespace

bool IsNewer(const QString &server, const QString &local)
{
    if (server.trimmed().isEmpty())
        return false;
    QStringList s, l;
    if (dottedParts(server, &s) && dottedParts(local, &l)) {
        const int n = int(qMax(s.size(), l.size()));
        for (int i = 0; i < n; ++i) {
            const int c = compareNumbers(s.value(i, QStringLiteral("0")), l.value(i, QStringLiteral("0")));
            if (c != 0)
                return c > 0;
        }
        return false;
    }
    // Not dotted numbers (an empty local version among them): plain code-unit order.
    return QString::compare(server.trimmed(), local.trimmed(), Qt::CaseSensitive) > 0;
}

QString GetServerVersion(data::StoredProc &versionManagerSel)
{
    versionManagerSel.setParam(QStringLiteral("PROGRAM_ID"), kProgramId);
    if (versionManagerSel.isOpen())
        versionManagerSel.refresh();
    else
        versionManagerSel.open();
    if (versionManagerSel.recordCount() == 0)
        return {};
    versionManagerSel.first();
    return versionManagerSel.fieldString(QStringLiteral("CURRENT_VERSION")).trimmed();
}

KeyPair GenerateKeyPair()
{
    initSodium();
    KeyPair k;
    k.publicKey.resize(kPublicKeyBytes);
    k.secretKey.resize(kSecretKeyBytes);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(k.publicKey.data()),
                        reinterpret_cast<unsigned char *>(k.secretKey.data()));
    return k;
}

QByteArray SignedMessage(const QByteArray &installer, const QString &version)
{
    const QByteArray v = version.toUtf8();
    QByteArray m;
    m.reserve(qsizetype(sizeof kSignatureContext) + 4 + v.size() + installer.size());
    m.append(kSignatureContext, qsizetype(sizeof kSignatureContext)); // with its terminating zero
    const quint32 n = quint32(v.size());
    m.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    m.append(v);
    m.append(installer);
    return m;
}

QByteArray SignInstaller(const QByteArray &installer, const QString &version, const QByteArray &secretKey)
{
    initSodium();
    if (secretKey.size() != kSecretKeyBytes)
        throw AppError(QStringLiteral("서명 키가 올바르지 않습니다."));
    const QByteArray m = SignedMessage(installer, version);
    QByteArray sig(kSignatureBytes, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(m.constData()), quint64(m.size()),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return sig;
}

bool VerifyInstaller(const QByteArray &installer, const QString &version, const QByteArray &signature,
                     const QByteArray &publicKey)
{
    initSodium();
    if (signature.size() != kSignatureBytes || publicKey.size() != kPublicKeyBytes)
        return false;
    const QByteArray m = SignedMessage(installer, version);
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(m.constData()),
                                       quint64(m.size()),
                                       reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}

QByteArray BuiltInPublicKey()
{
    return FromText(QLatin1String(kBuiltInPublicKey), kPublicKeyBytes);
}

QByteArray TrustedPublicKey()
{
    QSettings ini;
    const QString key = QStringLiteral("Update/PublicKey");
    if (!ini.contains(key))
        return BuiltInPublicKey();
    return FromText(ini.value(key).toString(), kPublicKeyBytes);
}

QString ToText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray FromText(const QString &text, int expectedSize)
{
    const auto r =
        QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r || r.decoded.size() != expectedSize)
        return {};
    return r.decoded;
}

QByteArray GetInstallerSignature(data::Connection &connection, const QString &fileId)
{
    const auto rows = connection.call(signatureSel(), {fileId});
    if (rows.rows.isEmpty())
        return {};
    return FromText(rows.rows.first().value(0).toString(), kSignatureBytes);
}

void PublishUpdate(data::Connection &connection, const QString &version, const QByteArray &installer,
                   const QByteArray &signature, const QString &message)
{
    connection.call(publishProc(),
                    {kProgramId, version.trimmed(), message.isEmpty() ? QVariant() : QVariant(message),
                     kInstallerFileId, installer, ToText(signature)});
}

QByteArray FetchVerifiedInstaller(data::StoredProc &updateFileSel, const QString &version)
{
    updateFileSel.setParam(QStringLiteral("FILE_ID"), kInstallerFileId);
    if (updateFileSel.isOpen())
        updateFileSel.refresh();
    else
        updateFileSel.open();
    QByteArray installer;
    if (updateFileSel.recordCount() > 0)
        installer = updateFileSel.fieldBytes(QStringLiteral("UPDATE_FILE"));
    if (installer.isEmpty() || version.trimmed().isEmpty())
        throw Refused(QStringLiteral("서버에 업데이트 파일이 없어 업데이트를 확인할 수 없습니다.\n") +
                      kRefusedFooter);

    const QByteArray signature = GetInstallerSignature(*updateFileSel.connection());
    if (!VerifyInstaller(installer, version.trimmed(), signature, TrustedPublicKey()))
        throw Refused(QStringLiteral("업데이트 파일의 서명을 확인할 수 없어 설치하지 않았습니다.\n"
                                     "파일이 손상되었거나 변조되었을 수 있습니다.\n") +
                      kRefusedFooter);
    return installer;
}

QString SaveInstaller(const QString &folder, const QByteArray &installer)
{
    const QString dir = QDir::toNativeSeparators(QDir(folder).absolutePath());
    const QString path = QDir(folder).filePath(kInstallerFileName);
    const auto fail = [&dir] {
        return AppError(QStringLiteral("업데이트 파일을 프로그램 폴더에 저장할 수 없습니다.\n폴더: %1\n"
                                       "폴더에 쓰기 권한이 있는지 확인하거나 관리자에게 문의하세요.")
                            .arg(dir));
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw fail();
    if (file.write(installer) != installer.size() || !file.commit())
        throw fail();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther);
    return path;
}

Launcher setInstallerLauncher(Launcher launcher)
{
    Launcher previous = std::move(launcherSlot());
    launcherSlot() = std::move(launcher);
    return previous;
}

bool StartInstaller(const QString &path)
{
    const Launcher &l = launcherSlot();
    return l ? l(path) : defaultLauncher(path);
}

QList<qint64> FindRunningInstances(const QString &fileName)
{
    // ASCII-only upper-casing, as the file names of this program are ASCII.
    const auto upper = [](const QString &s) {
        QString u = s;
        for (QChar &c : u) {
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                c = QChar(c.unicode() - 'a' + 'A');
        }
        return u;
    };
    const QString wanted = upper(fileName);
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || pid <= 0)
            continue;
        const QString exe = executableOf(pid);
        if (exe.isEmpty() || !isRunning(pid))
            continue;
        if (upper(QFileInfo(exe).fileName()) == wanted || upper(exe) == wanted)
            found << pid;
    }
    return found;
}

bool TerminateRunningInstances(const QString &fileName)
{
    const qint64 self = qint64(::getpid());
    const QList<qint64> matches = FindRunningInstances(fileName);
    QList<qint64> others;
    bool result = false;
    for (qint64 pid : matches) {
        if (pid == self)
            continue;
        result = ::kill(pid_t(pid), SIGTERM) == 0;
        if (result)
            others << pid;
    }
    // A copy that ignores the request is forced, so no old copy keeps the files in use
    // while the installer runs.
    if (!waitForEnd(others, 5000)) {
        for (qint64 pid : others) {
            if (isRunning(pid))
                result = ::kill(pid_t(pid), SIGKILL) == 0;
        }
        waitForEnd(others, 2000);
    }
    if (matches.contains(self)) {
        result = true;
        EndThisProgram();
    }
    return result;
}

EndAction setEndProgramAction(EndAction action)
{
    EndAction previous = std::move(endActionSlot());
    endActionSlot() = std::move(action);
    return previous;
}

void EndThisProgram()
{
    const EndAction &a = endActionSlot();
    if (a)
        a();
    else
        defaultEndAction();
}

} // namespace Updater
