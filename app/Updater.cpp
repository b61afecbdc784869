/*
 * Carries the login-time self-update and its publishing side. Version comparison decides whether
 * an update is due, and Ed25519 signatures from libsodium bind an installer to its version text.
 * The download path fetches the installer, verifies it against the trusted key, saves it through a
 * temporary file and runs it. Publishing signs with a secret key and checks the signature against
 * both the key's own public half and the key the clients trust. Running copies of the program
 * under the same real user are found through /proc and asked to end, then forced; this process
 * ends last, through a replaceable end action.
 */
#include "app/Updater.h"

#include "common/Log.h"
#include "data/Connection.h"
#include "data/StoredProc.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QThread>

#include <csignal>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace Updater {

namespace {

// The association's update key (public half). Its secret half stays with the association's
// staff and never enters the source tree.
const char kBuiltInPublicKey[] = "HkAqJB+0oPulcM+DpMqpWgO7+0JilAvJbMZLj4B5g5E=";

// Fixed prefix of every signed message; changing it makes every signature already published fail
// to verify.
const char kSignatureContext[] = "vorn-online-update/1";

// Appended to each Refused message: it tells the user whom to ask and that the program now ends.
const QString kRefusedFooter = QStringLiteral("협회 사무국에 문의하세요. 프로그램을 종료합니다.");

void initSodium()
{
    // sodium_init returns 1 when already initialized, so only a negative result is an error and
    // every signing or verifying call may call it again.
    if (sodium_init() < 0)
        throw AppError(QStringLiteral("암호 라이브러리를 초기화할 수 없습니다."));
}

// Splits a dotted version into its numbers (leading zeros removed); false when the text is not
// dotted decimal numbers.
bool dottedParts(const QString &text, QStringList *parts)
{
    // The anchored pattern rejects empty text, signs, letters, a leading or trailing dot and a
    // double dot; for example, "1.2." fails.
    static const QRegularExpression dotted(QStringLiteral("^\\d+(\\.\\d+)*$"));
    const QString t = text.trimmed();
    if (!dotted.match(t).hasMatch())
        return false;
    *parts = t.split(QLatin1Char('.'));
    for (QString &p : *parts) {
        // Strips leading zeros but keeps one digit: "007" gives "7" and "000" gives "0", so
        // compareNumbers can rank numbers by length first.
        while (p.size() > 1 && p.startsWith(QLatin1Char('0')))
            p.remove(0, 1);
    }
    return true;
}

// Compares two decimal numbers given as text without leading zeros, of any length.
int compareNumbers(const QString &a, const QString &b)
{
    // Without leading zeros the longer text is the larger number, so "10" beats "9" although '1' <
    // '9', and numbers beyond 64 bits still compare.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // For equal lengths, digit order equals numeric order; callers use only the sign of the
    // result.
    return a.compare(b);
}

const data::ProcDef &signatureSel()
{
    return data::updateSignatureSel();
}

const data::ProcDef &publishProc()
{
    return data::updatePublish();
}

EndAction &endActionSlot()
{
    // Constructed on first use and empty until setEndProgramAction fills it.
    static EndAction slot;
    return slot;
}

void defaultEndAction()
{
    // exit() leaves every running loop at once, the login window's modal one included; the
    // queued exit also ends a main loop that is started only after that.
    QCoreApplication::exit(0);
    // With no application object, only the immediate exit call above runs.
    if (auto *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

// The executable's path of a process; empty when it is gone or not ours to read. A file
// replaced or removed since the process started reads "<path> (deleted)"; the path is kept.
QString executableOf(qint64 pid)
{
    // Empty when the process has exited or its link is not readable for this user.
    const QString link = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (link.isEmpty())
        return {};
    static const QString deleted = QStringLiteral(" (deleted)");
    // For example, "/a/prog (deleted)" gives "/a/prog".
    return link.endsWith(deleted) ? link.chopped(deleted.size()) : link;
}

// The real user id of a process, from its status; -1 when it cannot be read.
qint64 realUserOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (;;) {
        const QByteArray line = status.readLine();
        // readLine gives empty bytes at the end of the file, so a status without a Uid line gives
        // -1.
        if (line.isEmpty())
            return -1;
        if (line.startsWith("Uid:")) {
            bool ok = false;
            // The Uid line lists real, effective, saved and filesystem ids; the first is the real
            // one. "Uid:\t1000\t1000\t1000\t1000" gives 1000.
            const qint64 uid = line.mid(4).simplified().split(' ').value(0).toLongLong(&ok);
            return ok ? uid : -1;
        }
    }
}

// Whether two paths name the same file (device and inode). For /proc/PID/exe that is the file
// the process runs, which stays the same file when an update has since renamed a new one over
// its path.
bool sameFile(const QString &a, const QString &b)
{
    struct stat sa, sb;
    const QByteArray pa = QFile::encodeName(a), pb = QFile::encodeName(b);
    // stat follows the /proc link to the file the process actually runs, not to whatever now sits
    // at its old path.
    return ::stat(pa.constData(), &sa) == 0 && ::stat(pb.constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Running means present and not a zombie waiting to be reaped.
bool isRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The process name in parentheses may itself contain ')' or spaces, so the state is looked for
    // after the last ')'.
    const int close = text.lastIndexOf(')');
    // The state letter sits two bytes after ')', past one space; shorter text counts as not
    // running.
    if (close < 0 || close + 2 >= text.size())
        return false;
    const char state = text.at(close + 2);
    return state != 'Z' && state != 'X';
}

bool waitForEnd(const QList<qint64> &pids, int msec)
{
    // Polls every 20 ms until no listed process runs (true) or msec has passed (false). An empty
    // list returns true at once.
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
    // Nothing published is never newer, even against an empty local version.
    if (server.trimmed().isEmpty())
        return false;
    QStringList s, l;
    if (dottedParts(server, &s) && dottedParts(local, &l)) {
        // The shorter version is padded with "0": "1.2" against "1.2.0" is equal, so not newer.
        // "1.10" against "1.9" compares "10" with "9" and is newer.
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
    // The parameter is set before open or refresh so a reused component queries again with it.
    versionManagerSel.setParam(QStringLiteral("PROGRAM_ID"), kProgramId);
    if (versionManagerSel.isOpen())
        versionManagerSel.refresh();
    else
        versionManagerSel.open();
    // No row gives empty text, which IsNewer never counts as newer.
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
    // Fills both buffers, already sized to match libsodium's crypto_sign sizes.
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(k.publicKey.data()),
                        reinterpret_cast<unsigned char *>(k.secretKey.data()));
    return k;
}

QByteArray SignedMessage(const QByteArray &installer, const QString &version)
{
    const QByteArray v = version.toUtf8();
    QByteArray m;
    // Room for the context with its zero, four length bytes, the version and the installer.
    m.reserve(qsizetype(sizeof kSignatureContext) + 4 + v.size() + installer.size());
    m.append(kSignatureContext, qsizetype(sizeof kSignatureContext)); // with its terminating zero
    const quint32 n = quint32(v.size());
    // Big-endian 32-bit byte length of the version. For "1.2", 00 00 00 03 precedes the version
    // bytes, so installer bytes cannot be read as part of the version.
    m.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    m.append(v);
    m.append(installer);
    return m;
}

QByteArray SignInstaller(const QByteArray &installer, const QString &version, const QByteArray &secretKey)
{
    initSodium();
    // Checked before libsodium reads a fixed 64 bytes from the key.
    if (secretKey.size() != kSecretKeyBytes)
        throw AppError(QStringLiteral("서명 키가 올바르지 않습니다."));
    const QByteArray m = SignedMessage(installer, version);
    QByteArray sig(kSignatureBytes, '\0');
    // The signature length output is not needed, because a detached signature is always
    // kSignatureBytes long.
    crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(m.constData()), quint64(m.size()),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return sig;
}

bool VerifyInstaller(const QByteArray &installer, const QString &version, const QByteArray &signature,
                     const QByteArray &publicKey)
{
    initSodium();
    // Empty bytes from FromText fail here, so an unreadable key or signature verifies nothing.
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
    // A present but invalid setting does not fall back to the built-in key; it yields empty bytes,
    // and every update is then refused.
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
    // Trimming accepts a trailing newline from a key file; with AbortOnBase64DecodingErrors any
    // invalid character fails the decode instead of being skipped.
    const auto r =
        QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // A failed decode and a wrong size both give empty bytes.
    if (!r || r.decoded.size() != expectedSize)
        return {};
    return r.decoded;
}

QByteArray GetInstallerSignature(data::Connection &connection, const QString &fileId)
{
    // The lookup takes the file id as its only argument; the first column of the first row holds
    // the base64 signature.
    const auto rows = connection.call(signatureSel(), {fileId});
    if (rows.rows.isEmpty())
        return {};
    return FromText(rows.rows.first().value(0).toString(), kSignatureBytes);
}

void PublishUpdate(data::Connection &connection, const QString &version, const QByteArray &installer,
                   const QByteArray &signature, const QString &message)
{
    // The argument order must match the procedure's parameters. An empty message goes as null. The
    // version is trimmed, like the text the clients verify against in FetchVerifiedInstaller.
    connection.call(publishProc(),
                    {kProgramId, version.trimmed(), message.isEmpty() ? QVariant() : QVariant(message),
                     kInstallerFileId, installer, ToText(signature)});
}

QByteArray ReadSecretKeyFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("파일을 읽을 수 없습니다: %1").arg(path));
    // The whole file is read as Latin-1 base64 text and must decode to exactly kSecretKeyBytes.
    const QByteArray key = FromText(QString::fromLatin1(f.readAll()), kSecretKeyBytes);
    if (key.isEmpty())
        throw AppError(QStringLiteral("서명 키 파일이 아닙니다: %1").arg(path));
    return key;
}

QString CheckedPublishVersion(const QString &text, bool *notDotted)
{
    const QString v = text.trimmed();
    // Length counts UTF-16 code units after trimming.
    if (v.isEmpty() || v.size() > 20)
        throw AppError(QStringLiteral("버전은 1자 이상 20자 이하로 입력하세요."));
    QStringList parts;
    // The dotted check only reports; text that is not dotted numbers is still returned.
    if (notDotted)
        *notDotted = !dottedParts(v, &parts);
    return v;
}

SignedInstaller SignForPublishing(const QByteArray &installer, const QString &version,
                                  const QByteArray &secretKey)
{
    if (installer.isEmpty())
        throw AppError(QStringLiteral("설치 파일이 비어 있습니다."));
    SignedInstaller s;
    s.signature = SignInstaller(installer, version, secretKey);
    // libsodium keeps the public half in the last bytes of the secret key.
    s.publicKey = secretKey.right(kPublicKeyBytes);
    // Fails when the secret key's bytes do not form a working pair, for example a damaged file of
    // the right size.
    if (!VerifyInstaller(installer, version, s.signature, s.publicKey))
        throw AppError(QStringLiteral("서명을 검증할 수 없습니다. 키 파일을 확인하세요."));
    // Recorded, not enforced; RequireTrustedByClients refuses an untrusted result.
    s.trusted = VerifyInstaller(installer, version, s.signature, TrustedPublicKey());
    return s;
}

QString UntrustedKeyText(const QByteArray &publicKey)
{
    // Empty bytes here mean the Update/PublicKey setting is present but not a key, and the message
    // says so.
    const QByteArray trusted = TrustedPublicKey();
    return QStringLiteral(
               "이 키는 프로그램이 신뢰하는 업데이트 키가 아니어서 사용자 PC에서 설치되지 않습니다.\n"
               "서명한 키의 공개키: %1\n프로그램이 신뢰하는 공개키: %2\n"
               "(프로그램에 내장된 키, 또는 설정 Update/PublicKey의 키)")
        .arg(ToText(publicKey), trusted.isEmpty()
                                    ? QStringLiteral("(설정 Update/PublicKey가 올바른 키가 아님)")
                                    : ToText(trusted));
}

void RequireTrustedByClients(const SignedInstaller &signedInstaller)
{
    if (!signedInstaller.trusted)
        throw AppError(QStringLiteral("배포하지 않았습니다. ") + UntrustedKeyText(signedInstaller.publicKey));
}

QByteArray FetchVerifiedInstaller(data::StoredProc &updateFileSel, const QString &version)
{
    updateFileSel.setParam(QStringLiteral("FILE_ID"), kInstallerFileId);
    if (updateFileSel.isOpen())
        updateFileSel.refresh();
    else
        updateFileSel.open();
    QByteArray installer;
    // A missing row leaves the installer empty, so the refusal below covers both cases.
    if (updateFileSel.recordCount() > 0)
        installer = updateFileSel.fieldBytes(QStringLiteral("UPDATE_FILE"));
    // An empty version is refused too, because the signature covers the version text.
    if (installer.isEmpty() || version.trimmed().isEmpty())
        throw Refused(QStringLiteral("서버에 업데이트 파일이 없어 업데이트를 확인할 수 없습니다.\n") +
                      kRefusedFooter);

    // Looks up the signature on the same connection, for the default installer id.
    const QByteArray signature = GetInstallerSignature(*updateFileSel.connection());
    // The version is trimmed exactly as PublishUpdate stores it; a missing signature fails the
    // size check in VerifyInstaller.
    if (!VerifyInstaller(installer, version.trimmed(), signature, TrustedPublicKey()))
        throw Refused(QStringLiteral("업데이트 파일의 서명을 확인할 수 없어 설치하지 않았습니다.\n"
                                     "파일이 손상되었거나 변조되었을 수 있습니다.\n") +
                      kRefusedFooter);
    return installer;
}

QString SaveInstaller(const QString &folder, const QByteArray &installer)
{
    // Used only in the error message, in native separators.
    const QString dir = QDir::toNativeSeparators(QDir(folder).absolutePath());
    const QString path = QDir(folder).filePath(kInstallerFileName);
    const auto fail = [&dir] {
        return AppError(QStringLiteral("업데이트 파일을 프로그램 폴더에 저장할 수 없습니다.\n폴더: %1\n"
                                       "폴더에 쓰기 권한이 있는지 확인하거나 관리자에게 문의하세요.")
                            .arg(dir));
    };
    // QSaveFile writes to a temporary file and renames it only on commit; a QSaveFile destroyed
    // without a commit discards the temporary file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw fail();
    // Executable from the moment it carries the installer's name, by its owner alone.
    if (file.write(installer) != installer.size() ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) ||
        !file.commit())
        throw fail();
    return path;
}

#if defined(Q_OS_LINUX)

void StartInstaller(const QString &installerPath, const QString &appFolder)
{
    // The installation's folder: the program lives in its bin/ folder.
    QDir folder(appFolder);
    // For example, a program folder ".../app/bin" gives the prefix ".../app"; any other folder is
    // used as it is.
    if (folder.dirName() == QLatin1String("bin"))
        folder.cdUp();
    const QString prefix = folder.absolutePath();
    const QString path = QFileInfo(installerPath).absoluteFilePath();
    const QString tail = QStringLiteral("\n파일: %1\n다시 시도하거나 협회 사무국에 문의하세요.")
                             .arg(QDir::toNativeSeparators(path));

    QProcess installer;
    installer.setProgram(path);
    // --wait-pid passes this process's id, so the installer's second part waits for this process
    // to end before replacing the program.
    installer.setArguments({QStringLiteral("--prefix"), prefix, QStringLiteral("--wait-pid"),
                            QString::number(QCoreApplication::applicationPid()), QStringLiteral("--start")});
    // With stdin on the null device, the installer cannot block waiting for input.
    installer.setStandardInputFile(QProcess::nullDevice());
    Log::info(QStringLiteral("업데이트 프로그램 시작: %1 --prefix %2").arg(path, prefix));
    installer.start();
    // Up to 30 s to start; a file that cannot be executed fails here.
    if (!installer.waitForStarted(30000)) {
        Log::error(QStringLiteral("업데이트 프로그램을 실행할 수 없습니다: %1: %2")
                       .arg(path, installer.errorString()));
        throw InstallerNotStarted(
            QStringLiteral("업데이트 프로그램을 실행할 수 없습니다.\n"
                           "프로그램 폴더에서 실행이 허용되지 않거나 파일이 올바른 설치 파일이 아닙니다.") +
            tail);
    }
    // The first part only checks and unpacks.
    if (!installer.waitForFinished(180000)) {
        // Kills the installer, then waits up to 5 s so the killed process is reaped before the
        // error is thrown.
        installer.kill();
        installer.waitForFinished(5000);
        Log::error(QStringLiteral("업데이트 프로그램이 제한 시간 안에 끝나지 않았습니다: %1").arg(path));
        throw InstallerNotStarted(QStringLiteral("업데이트 프로그램이 응답하지 않습니다.") + tail);
    }
    // Only standard error is kept; the installer explains a refusal there.
    const QString said = QString::fromUtf8(installer.readAllStandardError()).trimmed();
    // A crash and a nonzero exit code are treated alike: the job was not taken.
    if (installer.exitStatus() != QProcess::NormalExit || installer.exitCode() != 0) {
        Log::error(QStringLiteral("업데이트 프로그램이 설치를 거부했습니다 (종료 코드 %1): %2")
                       .arg(installer.exitCode())
                       .arg(said));
        // Keeps only the last 500 characters of the installer's output for the dialog.
        throw InstallerNotStarted(QStringLiteral("업데이트 프로그램이 설치를 시작하지 못했습니다.") +
                                  (said.isEmpty() ? QString() : QStringLiteral("\n") + said.right(500)) +
                                  tail);
    }
}

#else
#error "StartInstaller: the Windows branch (the shell's \"open\" of vorn_online_update.exe) is not written"
#endif

QList<qint64> FindRunningInstances(const QString &programFile)
{
    // Absolute, to match /proc exe links, which are absolute paths.
    const QString program = QFileInfo(programFile).absoluteFilePath();
    // The real user id, compared with the first Uid field that realUserOf reads.
    const qint64 me = qint64(::getuid());
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        // Non-numeric entries such as "self" are skipped, and so are other users' processes,
        // before any link is read.
        if (!ok || pid <= 0 || realUserOf(pid) != me)
            continue;
        const QString exe = executableOf(pid);
        if (exe.isEmpty() || !isRunning(pid))
            continue;
        // Matching by path first, then by device and inode, finds copies whose file was renamed or
        // replaced after they started.
        if (exe == program || sameFile(QStringLiteral("/proc/%1/exe").arg(pid), program))
            found << pid;
    }
    return found;
}

bool TerminateRunningInstances(const QString &programFile)
{
    const qint64 self = qint64(::getpid());
    const QList<qint64> matches = FindRunningInstances(programFile);
    QList<qint64> others;
    bool result = false;
    for (qint64 pid : matches) {
        if (pid == self)
            continue;
        // Each successful request overwrites result, so result reflects the last request made.
        result = ::kill(pid_t(pid), SIGTERM) == 0;
        if (result)
            others << pid;
    }
    // A copy that ignores the request is forced, so no old copy keeps working with the
    // replaced program.
    if (!waitForEnd(others, 5000)) {
        // Only copies still running after 5 s get SIGKILL; they then get 2 s more, and that second
        // wait's outcome is not checked.
        for (qint64 pid : others) {
            if (isRunning(pid))
                result = ::kill(pid_t(pid), SIGKILL) == 0;
        }
        waitForEnd(others, 2000);
    }
    if (!others.isEmpty())
        Log::info(QStringLiteral("업데이트: 실행 중인 다른 복사본 %1개를 종료했습니다").arg(others.size()));
    // This process comes last, so the other copies are already handled when it ends.
    if (matches.contains(self)) {
        result = true;
        EndThisProgram();
    }
    return result;
}

EndAction setEndProgramAction(EndAction action)
{
    // Moves the current action out first, then installs the new one; passing an empty function
    // restores defaultEndAction.
    EndAction previous = std::move(endActionSlot());
    endActionSlot() = std::move(action);
    return previous;
}

void EndThisProgram()
{
    // An empty action means no replacement is set.
    const EndAction &a = endActionSlot();
    if (a)
        a();
    else
        defaultEndAction();
}

} // namespace Updater
